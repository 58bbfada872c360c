#pragma once

#include "platform/AppException.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QUrl url;
    QByteArray method = "GET";
    HttpHeaders headers;
    QByteArray body;
    // Limit for the whole exchange, from sending to the last byte of the body (not only inactivity).
    std::chrono::milliseconds timeout{30000};
    // Redirects followed before giving up; 0 returns the 3xx answer itself.
    int maxRedirects = 5;
};

struct HttpResponse
{
    int status = 0;
    QUrl url; // after redirects
    HttpHeaders headers;
    QByteArray body;

    // Case-insensitive lookup of a response header; empty when missing.
    QByteArray header(const QByteArray& name) const;
    // The body as text, decoded by the Content-Type's charset (see HttpClient::decodeBody).
    QString text() const;
};

// A failed exchange (no HTTP answer at all). The message never contains the URL.
class HttpError : public AppException
{
public:
    enum class Kind { timeout, connection, tls, cancelled, other };
    HttpError(Kind kind, QString message)
        : AppException(std::move(message))
        , m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A response whose body is read as it arrives (downloads, relays). Emits headersReceived once, then
// readyRead as bytes come, then finished. error() is set when the exchange failed.
class HttpStream : public QObject
{
    Q_OBJECT
public:
    explicit HttpStream(QNetworkReply* reply, std::chrono::milliseconds headerTimeout, QObject* parent = nullptr);
    ~HttpStream() override;

    int status() const;
    QUrl url() const;
    HttpHeaders headers() const;
    QByteArray header(const QByteArray& name) const;
    bool headersAvailable() const { return m_headersAvailable; }
    bool isFinished() const { return m_finished; }
    qint64 bytesAvailable() const;
    QByteArray read(qint64 maxBytes);
    QByteArray readAll();
    // Aborts the exchange; finished follows with a cancelled error.
    void abort();
    const std::optional<HttpError>& error() const { return m_error; }

    // Waits for the headers; throws HttpError when the exchange fails first.
    QCoro::Task<> waitForHeaders();
    // Waits until more bytes are readable or the body ended; returns false at the end of the body.
    QCoro::Task<bool> waitForData();

Q_SIGNALS:
    void headersReceived();
    void readyRead();
    void finished();

private:
    void onFinished();

    QNetworkReply* m_reply;
    bool m_headersAvailable = false;
    bool m_finished = false;
    std::optional<HttpError> m_error;
    friend class HttpClient;
};

// The app's one HTTP client, over one QNetworkAccessManager. TLS certificates are verified.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Any HTTP status is returned as a response; throws HttpError only when no answer arrived.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(const QUrl& url, HttpHeaders headers = {},
                                  std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

    // Starts a streamed exchange; headerTimeout limits the wait for the headers (0 = none).
    std::unique_ptr<HttpStream> openStream(const HttpRequest& request,
                                           std::chrono::milliseconds headerTimeout = std::chrono::milliseconds(0));

    // The User-Agent sent when a request names none.
    static QByteArray defaultUserAgent();

    // Decodes a body by the charset of its Content-Type: the named charset when known, UTF-8 for JSON without
    // a charset, Latin-1 otherwise.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

    QNetworkAccessManager* networkAccessManager() const { return m_manager; }

private:
    QNetworkAccessManager* m_manager;
};
