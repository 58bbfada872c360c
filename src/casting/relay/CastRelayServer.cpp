#include "casting/relay/CastRelayServer.h"

#include "platform/AppException.h"

CastRelayServer::CastRelayServer(HttpClient& http, QObject* parent)
    : QObject(parent)
    , m_http(http)
{
}

CastRelayServer::~CastRelayServer() = default;

QCoro::Task<QString> CastRelayServer::expose(QString, qint64)
{
    throw AppException(QStringLiteral("No LAN address found — is Wi-Fi connected?"));
    co_return QString();
}

QString relayContentType(const QString&)
{
    return QStringLiteral("video/mp4");
}

QCoro::Task<std::optional<qint64>> probeContentLength(HttpClient&, QString)
{
    co_return std::nullopt;
}
