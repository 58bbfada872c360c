// Placeholder until the client lands; every exchange fails.
#include "platform/HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}
HttpClient::~HttpClient() = default;

HttpStream::~HttpStream() = default;
