/*
 * Runs one streamed exchange across its redirect hops and reports it through signals and awaitable
 * waits. Once a hop's status is known, onMetaDataChanged follows a redirect, hands the exchange to
 * the plain reader or announces the headers. m_plain, once set, replaces m_reply as the source of
 * status, headers and bytes. onFinished, onPlainFinished and fail end the stream, and each checks
 * and sets m_finished, so finished is emitted once. Coroutines wait in m_waiters and test the
 * state again after a wake.
 */
#include "platform/http/HttpStream.h"

#include "platform/http/HttpClient.h"
#include "platform/http/HttpErrorMapping.h"
#include "platform/http/HttpRedirects.h"
#include "platform/http/HttpReply.h"
#include "platform/http/PlainHttpReader.h"

#include <QMetaObject>
#include <QTimer>

namespace {

// Bytes a stream buffers ahead of its reader before the transfer pauses, so a slow consumer (a relay to a
// slow renderer) does not make the process hold a whole film in memory.
constexpr qint64 streamReadBufferBytes = 4 * 1024 * 1024;

} // namespace

HttpStream::HttpStream(
    HttpClient* client, HttpRequest request, std::chrono::milliseconds headerTimeout, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_request(std::move(request))
{
    if (headerTimeout.count() > 0) {
        m_headerTimer = new QTimer(this);
        m_headerTimer->setSingleShot(true);
        connect(m_headerTimer, &QTimer::timeout, this, [this, headerTimeout] {
            // With no source attached there is nothing to abort: after an invalid address, the
            // queued fail() reports the outcome.
            if (m_headersAvailable || m_finished || (!m_reply && !m_plain)) {
                return;
            }
            // Set before the abort, because the abort leads straight into onFinished or
            // onPlainFinished, which sees the flag and keeps this error instead of reporting a
            // cancellation.
            m_timedOut = true;
            m_error = httpTimeoutError(headerTimeout);
            if (m_plain) {
                m_plain->abort();
            } else {
                m_reply->abort();
            }
        });
        m_headerTimer->start(headerTimeout);
    }
    try {
        checkHttpAddress(m_request.url);
    } catch (const HttpError& error) {
        // Reported from the event loop, like every other failure, so callers can connect first.
        QMetaObject::invokeMethod(
            this, [this, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    attach(client->start(m_request));
}

// Called for the first hop and again for each redirect. It leaves the header timer alone, so all
// redirect hops share one header limit.
void HttpStream::attach(QNetworkReply* reply)
{
    m_reply = reply;
    reply->setReadBufferSize(streamReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpStream::onMetaDataChanged);
    connect(reply, &QNetworkReply::readyRead, this, &HttpStream::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpStream::onFinished);
    // Only a reply destroyed behind our back (its manager went away) gets here: ours are disconnected first.
    connect(reply, &QObject::destroyed, this, [this] { fail(httpCancelledError()); });
}

// A running reply is disconnected and aborted here, so it cannot call back into a destroyed
// stream. m_plain and the timer go as children.
HttpStream::~HttpStream()
{
    if (m_reply) {
        ReplyDeleter()(m_reply.data());
    }
}

int HttpStream::status() const
{
    if (m_plain) {
        return m_plain->status();
    }
    return m_reply ? replyStatus(m_reply) : 0;
}

QUrl HttpStream::url() const
{
    if (m_plain) {
        // The plain reader follows no redirect, so the current hop's address is the final one.
        return m_request.url;
    }
    return m_reply ? m_reply->url() : QUrl();
}

HttpHeaders HttpStream::headers() const
{
    if (m_plain) {
        return m_plain->headers();
    }
    return m_reply ? m_reply->rawHeaderPairs() : HttpHeaders();
}

QByteArray HttpStream::header(const QByteArray& name) const
{
    return findHttpHeader(headers(), name);
}

qint64 HttpStream::contentLength() const
{
    // "1024" yields 1024; a missing, unparsable or negative value yields -1, which keeps an
    // unknown length distinct from an empty body.
    bool ok = false;
    const qint64 length = header("Content-Length").trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

qint64 HttpStream::bytesAvailable() const
{
    if (m_plain) {
        return m_plain->bytesAvailable();
    }
    return m_reply ? m_reply->bytesAvailable() : 0;
}

QByteArray HttpStream::read(qint64 maxBytes)
{
    if (m_plain) {
        return m_plain->read(maxBytes);
    }
    return m_reply ? m_reply->read(maxBytes) : QByteArray();
}

QByteArray HttpStream::readAll()
{
    if (m_plain) {
        return m_plain->read(m_plain->bytesAvailable());
    }
    return m_reply ? m_reply->readAll() : QByteArray();
}

void HttpStream::abort()
{
    if (m_finished || (!m_reply && !m_plain)) {
        return;
    }
    // Set first: the abort ends in onFinished or onPlainFinished, which then report a cancellation
    // whatever error the source carries.
    m_cancelled = true;
    if (m_plain) {
        m_plain->abort();
    } else {
        m_reply->abort();
    }
}

QCoro::Task<> HttpStream::waitForHeaders()
{
    // A wake only says that something changed, so the condition is tested again and the coroutine
    // suspends anew while it does not hold.
    while (!m_headersAvailable && !m_finished) {
        ChangeAwaiter change { this };
        co_await change;
    }
    // Headers that arrived before a failure still count as success here; the failure then shows in
    // waitForData().
    if (!m_headersAvailable) {
        throw m_error.value_or(HttpError(HttpError::Kind::other, QStringLiteral("No HTTP answer")));
    }
}

QCoro::Task<bool> HttpStream::waitForData()
{
    while (bytesAvailable() == 0 && !m_finished) {
        ChangeAwaiter change { this };
        co_await change;
    }
    if (bytesAvailable() > 0) {
        co_return true;
    }
    if (m_error) {
        throw *m_error;
    }
    co_return false;
}

void HttpStream::onMetaDataChanged()
{
    if (m_headersAvailable || !m_reply) {
        return;
    }
    const int status = replyStatus(m_reply);
    // Without a status there is no answer to judge yet; a later signal leads back here.
    if (status == 0) {
        return;
    }
    // Both calls replace or drop the reply when they return true, so the headers of an answer the
    // caller will not read are not announced.
    if (handleRedirect() || handOverToPlainReader()) {
        return;
    }
    markHeadersAvailable();
}

void HttpStream::onReadyRead()
{
    if (!m_headersAvailable) {
        onMetaDataChanged();
    }
    Q_EMIT readyRead();
    wakeWaiters();
}

void HttpStream::onFinished()
{
    if (m_finished || !m_reply) {
        return;
    }
    // A redirect not handled earlier is followed now, but not after a time-out or abort(), or the
    // ended exchange would start again.
    if (!m_headersAvailable && !m_timedOut && !m_cancelled && handleRedirect()) {
        return;
    }
    m_finished = true;
    if (m_headerTimer) {
        m_headerTimer->stop();
    }
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = replyStatus(m_reply);
    // A 404 comes with error 203 and a status, so m_error stays empty and the answer stands. A
    // connection closed after a 200 status has code 2, a transport error, and sets it.
    if (m_timedOut) {
        // m_error was set when the timer fired.
    } else if (m_cancelled) {
        m_error = httpCancelledError();
    } else if (error != QNetworkReply::NoError && (status == 0 || isHttpTransportError(error))) {
        m_error = httpErrorFor(error);
    }
    // Makes headersReceived precede finished when the answer's headers had not been announced yet.
    if (!m_headersAvailable && !m_error && status != 0) {
        markHeadersAvailable();
    }
    Q_EMIT finished();
    wakeWaiters();
}

bool HttpStream::handOverToPlainReader()
{
    // Limited to a GET without a body, since the request is sent a second time. An answer with a
    // length, a range or chunked coding marks its own end and stays with Qt.
    if (!m_request.cleanCloseEndsBody || !m_reply || m_request.method.toUpper() != "GET" || !m_request.body.isEmpty()
        || m_request.url.scheme() != QStringLiteral("http") || replyStatus(m_reply) != 200) {
        return false;
    }
    const HttpHeaders answer = m_reply->rawHeaderPairs();
    if (hasHttpHeader(answer, "Content-Length") || hasHttpHeader(answer, "Content-Range")
        || findHttpHeader(answer, "Transfer-Encoding").toLower().contains("chunked")) {
        return false;
    }
    // Only the connection's end can end this body, and Qt cannot tell an orderly close from a reset: the
    // exchange starts again through a reader that can. The bytes Qt already took are dropped with its reply.
    ReplyDeleter()(m_reply.data());
    // deleteLater keeps the old reply alive for a while, so the QPointer would not be null yet.
    m_reply = nullptr;
    m_plain = new PlainHttpReader(m_request.url, m_request.headers, this);
    connect(m_plain, &PlainHttpReader::headersReceived, this, &HttpStream::markHeadersAvailable);
    connect(m_plain, &PlainHttpReader::readyRead, this, [this] {
        Q_EMIT readyRead();
        wakeWaiters();
    });
    connect(m_plain, &PlainHttpReader::finished, this, &HttpStream::onPlainFinished);
    if (m_headerTimer) {
        m_headerTimer->start(); // the second exchange gets the whole limit for its headers
    }
    return true;
}

void HttpStream::onPlainFinished()
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (m_headerTimer) {
        m_headerTimer->stop();
    }
    if (m_timedOut) {
        // m_error was set when the timer fired.
    } else if (m_cancelled) {
        m_error = httpCancelledError();
    } else {
        // Empty after an orderly end; otherwise the reader's failure.
        m_error = m_plain->error();
    }
    Q_EMIT finished();
    wakeWaiters();
}

bool HttpStream::handleRedirect()
{
    // With maxRedirects at 0, a 3xx answer goes to the caller like any other.
    if (m_request.maxRedirects <= 0 || !m_reply) {
        return false;
    }
    std::optional<HttpRequest> next;
    try {
        next = redirectRequest(m_request, replyStatus(m_reply), m_reply->rawHeader("Location"));
        // With maxRedirects at 5, five hops are followed; the sixth redirect finds m_redirects at
        // 5 and throws.
        if (next && m_redirects >= m_request.maxRedirects) {
            throw httpErrorFor(QNetworkReply::TooManyRedirectsError);
        }
        if (next && !m_client) {
            throw httpCancelledError();
        }
    } catch (const HttpError& error) {
        // The exception ends the stream here, and true tells the calling slot to stop, as the
        // reply is gone.
        fail(error);
        return true;
    }
    if (!next) {
        return false;
    }
    // The deleter disconnects before it aborts, so the old hop's finished signal cannot end the
    // stream.
    ReplyDeleter()(m_reply.data());
    m_request = std::move(*next);
    ++m_redirects;
    attach(m_client->start(m_request));
    return true;
}

void HttpStream::fail(HttpError error)
{
    if (m_finished) {
        return;
    }
    m_error = std::move(error);
    m_finished = true;
    if (m_headerTimer) {
        m_headerTimer->stop();
    }
    // Already null when the reply itself was destroyed, since Qt clears a QPointer before emitting
    // destroyed; nothing is deleted twice.
    if (m_reply) {
        QNetworkReply* reply = m_reply.data();
        m_reply = nullptr;
        ReplyDeleter()(reply);
    }
    if (m_plain) {
        m_plain->disconnect(this);
        m_plain->abort();
    }
    Q_EMIT finished();
    wakeWaiters();
}

void HttpStream::markHeadersAvailable()
{
    m_headersAvailable = true;
    if (m_headerTimer) {
        // The limit covers only the wait for headers; the body may take longer.
        m_headerTimer->stop();
    }
    Q_EMIT headersReceived();
    wakeWaiters();
}

// Takes the whole list at once, so two changes before the event loop runs cannot resume one handle
// twice. A coroutine that must wait longer registers itself again.
void HttpStream::wakeWaiters()
{
    // Resumed from the event loop, not from inside the reply's signal, so a waiter may delete this stream.
    for (const std::coroutine_handle<> handle : std::exchange(m_waiters, {})) {
        QMetaObject::invokeMethod(
            this, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
}
