#pragma once

#include "platform/http/HttpError.h"
#include "platform/http/HttpMessages.h"
#include "platform/http/HttpStream.h"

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
//
// Threads: every call is made on the event loop and every task resumes there; Qt's network thread does the
// transfer. Failures are HttpError only, whose message never holds the address.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Any HTTP status (4xx and 5xx included) is returned as a response, never thrown. Throws HttpError when no
    // complete answer arrived: an invalid address, a connection, TLS or proxy failure, the time-out of the whole
    // exchange, too many or insecure redirects, a body over maxBodyBytes, or the client destroyed meanwhile.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    // send() of a GET with these headers and time-out.
    QCoro::Task<HttpResponse> get(const QUrl& url, HttpHeaders headers = {},
        std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

    // Starts a streamed exchange; headerTimeout limits the wait for the headers (0 = none). request.timeout
    // is not applied to streams. Never throws: an invalid address or any later failure is reported through the
    // stream (error(), finished), from the event loop.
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

    // For a process that ends right after its services, without their teardown: the client leaves its parent, so
    // destroying the parent no longer destroys it, and the exchanges still in flight (the pictures of the last
    // screen, mostly) are stilled where they are: their tasks never resume. Destroying the client would abort
    // each of them, wait for Qt's network thread to close their connections and then resume every waiting task
    // with a cancellation, all on the way out and for nothing the user keeps.
    void leaveToProcessEnd();

private:
    friend class HttpStream;

    QNetworkReply* start(const HttpRequest& request);
    // One hop: no redirect is followed. limit bounds this hop; reportedLimit is the caller's whole limit.
    QCoro::Task<HttpResponse> exchange(
        const HttpRequest& request, std::chrono::milliseconds limit, std::chrono::milliseconds reportedLimit);

    QNetworkAccessManager* m_manager;
};
