#pragma once

#include "platform/HttpError.h"
#include "platform/HttpMessages.h"
#include "platform/HttpStream.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The app's one HTTP client, over one QNetworkAccessManager. TLS certificates are verified and SSL errors are
// never ignored.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Any HTTP status is returned as a response; throws HttpError only when no complete answer arrived.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(const QUrl& url, HttpHeaders headers = {},
        std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

    // Starts a streamed exchange; headerTimeout limits the wait for the headers (0 = none). request.timeout
    // is not applied to streams.
    std::unique_ptr<HttpStream> openStream(
        const HttpRequest& request, std::chrono::milliseconds headerTimeout = std::chrono::milliseconds(0));

    // The User-Agent sent when a request names none: the runtime's name and version ("Qt/6.4.2").
    static QByteArray defaultUserAgent();

    // Decodes a body by the charset of its Content-Type: the named charset when known, UTF-8 for JSON
    // (application/json, text/json, */*+json) without a charset, Latin-1 otherwise (no Content-Type, another
    // type, an unknown charset). A UTF-8 byte-order mark is dropped. Throws HttpError (decoding) when the body
    // is not valid in the charset it is decoded with.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

    QNetworkAccessManager* networkAccessManager() const { return m_manager; }

private:
    friend class HttpStream;

    QNetworkReply* start(const HttpRequest& request);
    // One hop: no redirect is followed. limit bounds this hop; reportedLimit is the caller's whole limit.
    QCoro::Task<HttpResponse> exchange(
        const HttpRequest& request, std::chrono::milliseconds limit, std::chrono::milliseconds reportedLimit);

    QNetworkAccessManager* m_manager;
};
