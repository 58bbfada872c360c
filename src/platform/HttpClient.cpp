#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

namespace {

// Bytes a stream buffers ahead of its reader before the transfer pauses, so a slow consumer (a relay to a
// slow renderer) does not make the process hold a whole film in memory.
constexpr qint64 streamReadBufferBytes = 4 * 1024 * 1024;

// The most a whole-body request takes over from Qt's network thread at a time.
constexpr qint64 bodyPieceBytes = 256 * 1024;

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Codes below 200 are connection, TLS and proxy failures; the protocol codes below are malformed answers.
    // Every other code Qt reports comes with an HTTP status, which is an answer the caller wants to see.
    const int code = int(error);
    return (code > 0 && code < 200) || error == QNetworkReply::ProtocolUnknownError
        || error == QNetworkReply::ProtocolFailure;
}

// Never built from QNetworkReply::errorString(): Qt's texts contain the whole URL, credentials included.
HttpError errorFor(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    using K = HttpError::Kind;
    switch (error) {
    case E::ConnectionRefusedError:
        return { K::connection, QStringLiteral("Connection refused") };
    case E::RemoteHostClosedError:
        return { K::connection, QStringLiteral("Connection closed by the server") };
    case E::HostNotFoundError:
        return { K::connection, QStringLiteral("Host not found") };
    case E::TimeoutError:
        return { K::timeout, QStringLiteral("Connection timed out") };
    case E::OperationCanceledError:
        return { K::cancelled, QStringLiteral("Request cancelled") };
    case E::SslHandshakeFailedError:
        return { K::tls, QStringLiteral("Secure connection failed (certificate or TLS handshake)") };
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return { K::connection, QStringLiteral("Network unavailable") };
    case E::TooManyRedirectsError:
        return { K::other, QStringLiteral("Too many redirects") };
    case E::InsecureRedirectError:
        return { K::other, QStringLiteral("Redirect to an insecure address refused") };
    case E::ProtocolUnknownError:
        return { K::other, QStringLiteral("Unsupported address scheme") };
    case E::ProtocolFailure:
        return { K::other, QStringLiteral("Malformed HTTP answer") };
    default:
        break;
    }
    const int code = int(error);
    if (code >= 101 && code < 200) {
        return { K::connection, QStringLiteral("Proxy error (code %1)").arg(code) };
    }
    if (code > 0 && code < 100) {
        return { K::connection, QStringLiteral("Network error (code %1)").arg(code) };
    }
    return { K::other, QStringLiteral("HTTP exchange failed (code %1)").arg(code) };
}

HttpError timeoutError(std::chrono::milliseconds limit)
{
    return { HttpError::Kind::timeout, QStringLiteral("Request timed out after %1 ms").arg(limit.count()) };
}

HttpError tooLargeError(int status)
{
    return { HttpError::Kind::tooLarge, QStringLiteral("Response too large"), status };
}

HttpError withStatus(const HttpError& error, int status)
{
    return { error.kind(), error.message(), status };
}

QByteArray findHeader(const HttpHeaders& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool hasHeader(const HttpHeaders& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

int statusOf(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct ContentType
{
    QByteArray mediaType; // lower case, without parameters
    QByteArray charset; // as named, quotes removed; empty when missing
};

ContentType parseContentType(const QByteArray& value)
{
    ContentType result;
    const QList<QByteArray> parts = value.split(';');
    result.mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray name = part.mid(equals + 1).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) {
            name = name.mid(1, name.size() - 2).trimmed();
        }
        result.charset = name;
        break;
    }
    return result;
}

QString decodeStrictly(QStringDecoder& decoder, QByteArray body)
{
    const bool utf8 = decoder.name() && qstricmp(decoder.name(), "UTF-8") == 0;
    if (utf8 && body.startsWith("\xEF\xBB\xBF")) {
        body.remove(0, 3);
    }
    // Qt's UTF-16 and UTF-32 decoders drop a cut-off last unit without reporting it.
    const QByteArray name = QByteArray(decoder.name()).toUpper();
    const bool truncatedUnit
        = (name.startsWith("UTF-16") && body.size() % 2 != 0) || (name.startsWith("UTF-32") && body.size() % 4 != 0);
    QString text = decoder.decode(body);
    if (decoder.hasError() || truncatedUnit) {
        throw HttpError(HttpError::Kind::decoding,
            QStringLiteral("Response body is not valid %1").arg(QString::fromLatin1(decoder.name())));
    }
    return text;
}

// Deletes a reply that may still be running without letting its late signals reach a finished coroutine.
struct ReplyDeleter
{
    void operator()(QNetworkReply* reply) const
    {
        reply->disconnect();
        if (!reply->isFinished()) {
            reply->abort();
        }
        reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// Resumes when the reply finished or was destroyed (its manager went away): awaiting the finished signal alone
// would leave the caller suspended forever in the second case. Resumption goes through the event loop, never
// from inside the reply's own signal.
struct ReplyEnd
{
    QNetworkReply* reply;

    bool await_ready() const { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        auto resumed = std::make_shared<bool>(false);
        const auto resume = [handle, resumed] {
            if (!std::exchange(*resumed, true)) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
            }
        };
        QObject::connect(reply, &QNetworkReply::finished, resume);
        QObject::connect(reply, &QObject::destroyed, resume);
    }
    void await_resume() const noexcept { }
};

void checkAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw HttpError(HttpError::Kind::other, QStringLiteral("Invalid request address"));
    }
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const auto defaultPort
        = [](const QUrl& url) { return url.scheme().toLower() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// The request that follows a redirect answer, or nullopt when the answer is not a redirect to follow. Like
// browsers: 303 (and 301/302 after a POST) continue with GET and no body; never from https down to http; the
// headers that carry credentials stay behind when the redirect leaves the origin.
std::optional<HttpRequest> redirectRequest(const HttpRequest& current, int status, const QByteArray& location)
{
    if (!isRedirectStatus(status) || location.isEmpty()) {
        return std::nullopt;
    }
    HttpRequest next = current;
    next.url = current.url.resolved(QUrl::fromEncoded(location.trimmed()));
    checkAddress(next.url);
    if (current.url.scheme().toLower() == QLatin1String("https")
        && next.url.scheme().toLower() != QLatin1String("https")) {
        throw errorFor(QNetworkReply::InsecureRedirectError);
    }
    const QByteArray method = current.method.toUpper();
    if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
        next.method = "GET";
        next.body.clear();
        next.headers.removeIf([](const auto& header) {
            return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0
                || header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        });
    }
    if (!sameOrigin(current.url, next.url)) {
        next.headers.removeIf([](const auto& header) {
            return header.first.compare("Authorization", Qt::CaseInsensitive) == 0
                || header.first.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0
                || header.first.compare("Cookie", Qt::CaseInsensitive) == 0;
        });
    }
    return next;
}

} // namespace

QByteArray HttpResponse::header(const QByteArray& name) const
{
    return findHeader(headers, name);
}

QString HttpResponse::text() const
{
    return HttpClient::decodeBody(body, header("Content-Type"));
}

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
            if (m_headersAvailable || m_finished || !m_reply) {
                return;
            }
            m_timedOut = true;
            m_error = timeoutError(headerTimeout);
            m_reply->abort();
        });
        m_headerTimer->start(headerTimeout);
    }
    try {
        checkAddress(m_request.url);
    } catch (const HttpError& error) {
        // Reported from the event loop, like every other failure, so callers can connect first.
        QMetaObject::invokeMethod(
            this, [this, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    attach(client->start(m_request));
}

void HttpStream::attach(QNetworkReply* reply)
{
    m_reply = reply;
    reply->setReadBufferSize(streamReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpStream::onMetaDataChanged);
    connect(reply, &QNetworkReply::readyRead, this, &HttpStream::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpStream::onFinished);
    // Only a reply destroyed behind our back (its manager went away) gets here: ours are disconnected first.
    connect(reply, &QObject::destroyed, this,
        [this] { fail(HttpError(HttpError::Kind::cancelled, QStringLiteral("Request cancelled"))); });
}

HttpStream::~HttpStream()
{
    if (m_reply) {
        ReplyDeleter()(m_reply.data());
    }
}

int HttpStream::status() const
{
    return m_reply ? statusOf(m_reply) : 0;
}

QUrl HttpStream::url() const
{
    return m_reply ? m_reply->url() : QUrl();
}

HttpHeaders HttpStream::headers() const
{
    return m_reply ? m_reply->rawHeaderPairs() : HttpHeaders();
}

QByteArray HttpStream::header(const QByteArray& name) const
{
    return findHeader(headers(), name);
}

qint64 HttpStream::contentLength() const
{
    bool ok = false;
    const qint64 length = header("Content-Length").trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

qint64 HttpStream::bytesAvailable() const
{
    return m_reply ? m_reply->bytesAvailable() : 0;
}

QByteArray HttpStream::read(qint64 maxBytes)
{
    return m_reply ? m_reply->read(maxBytes) : QByteArray();
}

QByteArray HttpStream::readAll()
{
    return m_reply ? m_reply->readAll() : QByteArray();
}

void HttpStream::abort()
{
    if (m_finished || !m_reply) {
        return;
    }
    m_cancelled = true;
    m_reply->abort();
}

QCoro::Task<> HttpStream::waitForHeaders()
{
    while (!m_headersAvailable && !m_finished) {
        co_await ChangeAwaiter { this };
    }
    if (!m_headersAvailable) {
        throw m_error.value_or(HttpError(HttpError::Kind::other, QStringLiteral("No HTTP answer")));
    }
}

QCoro::Task<bool> HttpStream::waitForData()
{
    while (bytesAvailable() == 0 && !m_finished) {
        co_await ChangeAwaiter { this };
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
    const int status = statusOf(m_reply);
    if (status == 0) {
        return;
    }
    if (handleRedirect()) {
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
    if (!m_headersAvailable && !m_timedOut && !m_cancelled && handleRedirect()) {
        return;
    }
    m_finished = true;
    if (m_headerTimer) {
        m_headerTimer->stop();
    }
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = statusOf(m_reply);
    if (m_timedOut) {
        // m_error was set when the timer fired.
    } else if (m_cancelled) {
        m_error = HttpError(HttpError::Kind::cancelled, QStringLiteral("Request cancelled"));
    } else if (error != QNetworkReply::NoError && (status == 0 || isTransportError(error))) {
        m_error = errorFor(error);
    }
    if (!m_headersAvailable && !m_error && status != 0) {
        markHeadersAvailable();
    }
    Q_EMIT finished();
    wakeWaiters();
}

bool HttpStream::handleRedirect()
{
    if (m_request.maxRedirects <= 0 || !m_reply) {
        return false;
    }
    std::optional<HttpRequest> next;
    try {
        next = redirectRequest(m_request, statusOf(m_reply), m_reply->rawHeader("Location"));
        if (next && m_redirects >= m_request.maxRedirects) {
            throw errorFor(QNetworkReply::TooManyRedirectsError);
        }
        if (next && !m_client) {
            throw HttpError(HttpError::Kind::cancelled, QStringLiteral("Request cancelled"));
        }
    } catch (const HttpError& error) {
        fail(error);
        return true;
    }
    if (!next) {
        return false;
    }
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
    if (m_reply) {
        QNetworkReply* reply = m_reply.data();
        m_reply = nullptr;
        ReplyDeleter()(reply);
    }
    Q_EMIT finished();
    wakeWaiters();
}

void HttpStream::markHeadersAvailable()
{
    m_headersAvailable = true;
    if (m_headerTimer) {
        m_headerTimer->stop();
    }
    Q_EMIT headersReceived();
    wakeWaiters();
}

void HttpStream::wakeWaiters()
{
    // Resumed from the event loop, not from inside the reply's signal, so a waiter may delete this stream.
    for (const std::coroutine_handle<> handle : std::exchange(m_waiters, {})) {
        QMetaObject::invokeMethod(
            this, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
}

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient() = default;

QByteArray HttpClient::defaultUserAgent()
{
    return QByteArrayLiteral("Qt/") + qVersion();
}

QString HttpClient::decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    const ContentType type = parseContentType(contentType);
    if (!type.charset.isEmpty()) {
        // Stateless, so a sequence cut off at the end of the body counts as an error instead of waiting for more.
        QStringDecoder decoder(type.charset.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            return decodeStrictly(decoder, body);
        }
        return QString::fromLatin1(body);
    }
    // No charset named: UTF-8 when the bytes are valid UTF-8 (real answers without a charset are UTF-8 far more
    // often than Latin-1), else Latin-1.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QByteArrayView text = body.startsWith("\xEF\xBB\xBF") ? QByteArrayView(body).sliced(3) : QByteArrayView(body);
    QString decoded = decoder.decode(text);
    if (!decoder.hasError())
        return decoded;
    return QString::fromLatin1(body);
}

QNetworkReply* HttpClient::start(const HttpRequest& request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    // Qt would otherwise send its own "Mozilla/5.0".
    if (!hasHeader(request.headers, "User-Agent")) {
        networkRequest.setRawHeader("User-Agent", defaultUserAgent());
    }
    // Redirects are followed here, not by Qt, which would carry Authorization and Cookie to any other host.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt reads a body after any custom verb; a HEAD answer has none, so it must go through head().
    const QByteArray method = request.method.toUpper();
    if (method == "HEAD") {
        return m_manager->head(networkRequest);
    }
    if (method == "GET" && request.body.isEmpty()) {
        return m_manager->get(networkRequest);
    }
    return m_manager->sendCustomRequest(networkRequest, method, request.body);
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    checkAddress(request.url);
    QElapsedTimer elapsed;
    elapsed.start();
    HttpRequest current = request;
    for (int redirects = 0;; ++redirects) {
        const std::chrono::milliseconds remaining = request.timeout - std::chrono::milliseconds(elapsed.elapsed());
        if (remaining.count() <= 0) {
            throw timeoutError(request.timeout);
        }
        HttpResponse response = co_await exchange(current, remaining, request.timeout);
        if (request.maxRedirects <= 0) {
            co_return response;
        }
        std::optional<HttpRequest> next = redirectRequest(current, response.status, response.header("Location"));
        if (!next) {
            co_return response;
        }
        if (redirects >= request.maxRedirects) {
            throw errorFor(QNetworkReply::TooManyRedirectsError);
        }
        current = std::move(*next);
    }
}

QCoro::Task<HttpResponse> HttpClient::exchange(
    const HttpRequest& request, std::chrono::milliseconds limit, std::chrono::milliseconds reportedLimit)
{
    ReplyPtr reply(start(request));
    bool timedOut = false;
    bool tooLarge = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, &reply] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(std::max(limit, std::chrono::milliseconds(1)));
    // The body is taken as it arrives: reading a body of tens of megabytes in one piece at the end would hold
    // the event loop for a long copy, while each piece here is small. Small matters more than it seems: each
    // piece lands in memory not touched before, and the page faults of that cost about 4 ms per MiB on the
    // loop, with several pieces often handled in one pass of the loop.
    QByteArray body;
    // Without a cap, Qt's network thread hands over everything it has read in one piece.
    reply->setReadBufferSize(bodyPieceBytes);
    // An announced length over the limit ends the exchange before any of the body is read.
    const auto declaredTooLarge = [&reply, &request] {
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        return request.maxBodyBytes > 0 && declared > request.maxBodyBytes;
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&tooLarge, &reply, declaredTooLarge] {
        if (!tooLarge && declaredTooLarge()) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(
        reply.get(), &QNetworkReply::readyRead, reply.get(), [&body, &tooLarge, &reply, &request, declaredTooLarge] {
            if (tooLarge)
                return;
            if (body.isEmpty()) {
                if (declaredTooLarge()) {
                    tooLarge = true;
                    reply->abort();
                    return;
                }
                const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                if (declared > 0)
                    body.reserve(declared);
            }
            body.append(reply->readAll());
            if (request.maxBodyBytes > 0 && body.size() > request.maxBodyBytes) {
                tooLarge = true;
                reply->abort();
            }
        });

    const QPointer<QNetworkReply> alive(reply.get());
    co_await ReplyEnd { reply.get() };
    deadline.stop();
    if (!alive) {
        (void)reply.release();
        throw HttpError(HttpError::Kind::cancelled, QStringLiteral("Request cancelled"));
    }
    // A failure after the status line arrived carries that status: the caller may report "HTTP 503" where
    // the provider did answer, instead of "unreachable".
    const int status = statusOf(reply.get());
    if (timedOut) {
        throw withStatus(timeoutError(reportedLimit), status);
    }
    if (tooLarge) {
        throw tooLargeError(status);
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && (status == 0 || isTransportError(error))) {
        throw withStatus(errorFor(error), status);
    }
    HttpResponse response;
    response.status = status;
    response.url = reply->url();
    response.headers = reply->rawHeaderPairs();
    body.append(reply->readAll());
    response.body = std::move(body);
    if (request.maxBodyBytes > 0 && response.body.size() > request.maxBodyBytes) {
        throw tooLargeError(status);
    }
    co_return response;
}

QCoro::Task<HttpResponse> HttpClient::get(const QUrl& url, HttpHeaders headers, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.url = url;
    request.headers = std::move(headers);
    request.timeout = timeout;
    co_return co_await send(std::move(request));
}

std::unique_ptr<HttpStream> HttpClient::openStream(const HttpRequest& request, std::chrono::milliseconds headerTimeout)
{
    // Downloads and relays need the bytes as stored: byte ranges and lengths refer to them, and Qt would
    // otherwise ask for a compressed body and unpack it on the way.
    HttpRequest streamed = request;
    if (!hasHeader(streamed.headers, "Accept-Encoding")) {
        streamed.headers.append({ QByteArray("Accept-Encoding"), QByteArray("identity") });
    }
    return std::make_unique<HttpStream>(this, std::move(streamed), headerTimeout);
}
