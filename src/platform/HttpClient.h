#pragma once

#include "platform/AppException.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

class HttpClient;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QUrl url {};
    QByteArray method = "GET";
    HttpHeaders headers {};
    QByteArray body {};
    // Limit for the whole exchange, from sending to the last byte of the body (not only inactivity).
    // Streams (HttpClient::openStream) do not use it: a download may run for hours.
    std::chrono::milliseconds timeout { 30000 };
    // Redirects followed before giving up; 0 returns the 3xx answer itself. Following never goes from https
    // to http.
    int maxRedirects = 5;
    // A body longer than this fails the exchange with HttpError::Kind::tooLarge (0 = no limit), checked against
    // the announced Content-Length before any of the body is read and again as the body arrives; keeps a
    // hostile or endless peer from filling memory.
    qint64 maxBodyBytes = 0;
};

struct HttpResponse
{
    int status = 0;
    QUrl url {}; // after redirects
    HttpHeaders headers {};
    QByteArray body {};

    // Case-insensitive lookup of a response header; empty when missing.
    QByteArray header(const QByteArray& name) const;
    // The body as text, decoded by the Content-Type's charset (see HttpClient::decodeBody).
    QString text() const;
};

// A failed exchange (no usable HTTP answer), or a body that does not decode in its charset. The message is
// built from the kind and the error code only: it never contains the URL (which may hold credentials).
class HttpError : public AppException
{
public:
    // tooLarge: the body passed HttpRequest::maxBodyBytes ("Response too large").
    enum class Kind { timeout, connection, tls, cancelled, decoding, tooLarge, other };
    HttpError(Kind kind, QString message, int status = 0)
        : AppException(std::move(message))
        , m_kind(kind)
        , m_status(status)
    {
    }
    Kind kind() const { return m_kind; }
    // The HTTP status of the answer when its status line had arrived before the exchange failed (a connection
    // dropped or timed out in the middle of the body); 0 when no answer had begun.
    int status() const { return m_status; }

private:
    Kind m_kind;
    int m_status;
};

// A response whose body is read as it arrives (downloads, relays). Emits headersReceived once, then
// readyRead as bytes come, then finished. error() is set when the exchange failed; an HTTP status of any
// kind is an answer, not an error.
class HttpStream : public QObject
{
    Q_OBJECT
public:
    // Use HttpClient::openStream.
    HttpStream(
        HttpClient* client, HttpRequest request, std::chrono::milliseconds headerTimeout, QObject* parent = nullptr);
    ~HttpStream() override;

    int status() const;
    QUrl url() const;
    HttpHeaders headers() const;
    QByteArray header(const QByteArray& name) const;
    // The announced Content-Length; -1 when the answer names none.
    qint64 contentLength() const;
    bool headersAvailable() const { return m_headersAvailable; }
    bool isFinished() const { return m_finished; }
    qint64 bytesAvailable() const;
    QByteArray read(qint64 maxBytes);
    QByteArray readAll();
    // Aborts the exchange; finished follows with a cancelled error (unless it had already finished).
    void abort();
    const std::optional<HttpError>& error() const { return m_error; }

    // Waits for the headers; throws HttpError when the exchange fails first.
    QCoro::Task<> waitForHeaders();
    // Waits until more bytes are readable or the body ended; returns false at the end of the body and throws
    // HttpError when the exchange failed (once the bytes that did arrive have been read).
    QCoro::Task<bool> waitForData();

Q_SIGNALS:
    void headersReceived();
    void readyRead();
    void finished();

private:
    // Suspends a waiting coroutine until the stream's state next changes.
    struct ChangeAwaiter
    {
        HttpStream* stream;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { stream->m_waiters.push_back(handle); }
        void await_resume() const noexcept { }
    };

    void attach(QNetworkReply* reply);
    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    // True when the answer was a redirect that is being followed (or that failed the stream).
    bool handleRedirect();
    void fail(HttpError error);
    void markHeadersAvailable();
    void wakeWaiters();

    QPointer<HttpClient> m_client;
    HttpRequest m_request; // the current hop's
    int m_redirects = 0;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_headerTimer = nullptr;
    bool m_headersAvailable = false;
    bool m_finished = false;
    bool m_timedOut = false;
    bool m_cancelled = false;
    std::optional<HttpError> m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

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

    // Decodes a body by the charset of its Content-Type: the named charset when known (Latin-1 when unknown);
    // without one, UTF-8 when the body is valid UTF-8, else Latin-1. A UTF-8 byte-order mark is dropped. Throws
    // HttpError (decoding) when the body is not valid in a charset that was named.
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
