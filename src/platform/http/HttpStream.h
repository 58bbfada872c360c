#pragma once

#include "platform/http/HttpError.h"
#include "platform/http/HttpMessages.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <optional>
#include <vector>

class HttpClient;
class PlainHttpReader;
class QNetworkReply;
class QTimer;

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
    // True when the answer's end cannot be told through Qt and the plain reader now reads it instead.
    bool handOverToPlainReader();
    void onPlainFinished();
    // True when the answer was a redirect that is being followed (or that failed the stream).
    bool handleRedirect();
    void fail(HttpError error);
    void markHeadersAvailable();
    void wakeWaiters();

    QPointer<HttpClient> m_client;
    HttpRequest m_request; // the current hop's
    int m_redirects = 0;
    QPointer<QNetworkReply> m_reply;
    PlainHttpReader* m_plain = nullptr; // owned (a child) once the exchange was handed over
    QTimer* m_headerTimer = nullptr;
    bool m_headersAvailable = false;
    bool m_finished = false;
    bool m_timedOut = false;
    bool m_cancelled = false;
    std::optional<HttpError> m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};
