#include "platform/http/HttpClient.h"

#include "platform/http/BodyBudget.h"
#include "platform/http/HttpBodyText.h"
#include "platform/http/HttpErrorMapping.h"
#include "platform/http/HttpRedirects.h"
#include "platform/http/HttpReply.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// When the peer closes inside the length it announced and the close arrives together with the last bytes, Qt
// can end the reply as if it were whole (seen with an error status, whose own error hides the broken
// connection). A body shorter than its declared length is a broken connection. A compressed body is unpacked
// by Qt and no longer measures against the length on the wire; a HEAD answer and 204/304 carry no body.
bool brokeOffInsideItsLength(const QNetworkReply& reply, const QByteArray& method, int status, qsizetype received)
{
    bool declared = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
    if (!declared || received >= length || method == "HEAD" || status == 204 || status == 304)
        return false;
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return encoding.isEmpty() || encoding == "identity";
}

// The most a whole-body request takes over from Qt's network thread at a time.
constexpr qint64 bodyPieceBytes = 256 * 1024;

// Appends what the reply holds to body, read straight into the body's own memory: readAll() would first copy it
// into an array of its own, a second copy of every byte of a large answer on the event loop.
void takeAvailable(QNetworkReply& reply, QByteArray& body)
{
    for (qint64 available = reply.bytesAvailable(); available > 0; available = reply.bytesAvailable()) {
        const qsizetype had = body.size();
        body.resize(had + qsizetype(available));
        const qint64 got = reply.read(body.data() + had, available);
        body.resize(had + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0)
            return;
    }
}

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

HttpError tooLargeError(int status)
{
    return { HttpError::Kind::tooLarge, QStringLiteral("Response too large"), status };
}

HttpError withStatus(const HttpError& error, int status)
{
    return { error.kind(), error.message(), status };
}

} // namespace

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient() = default;

void HttpClient::leaveToProcessEnd()
{
    // A reply whose signals are blocked never reports its end, so the task awaiting it is not resumed by
    // whatever Qt's network thread still posts to it.
    for (QNetworkReply* reply : m_manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        reply->blockSignals(true);
    setParent(nullptr);
}

QByteArray HttpClient::defaultUserAgent()
{
    return QByteArrayLiteral("Qt/") + qVersion();
}

QString HttpClient::decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    return decodeHttpBody(body, contentType);
}

QNetworkReply* HttpClient::start(const HttpRequest& request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    // Qt would otherwise send its own "Mozilla/5.0".
    if (!hasHttpHeader(request.headers, "User-Agent")) {
        networkRequest.setRawHeader("User-Agent", defaultUserAgent());
    }
    // Redirects are followed here, not by Qt, which would carry Authorization and Cookie to any other host.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (request.ownConnection)
        networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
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
    checkHttpAddress(request.url);
    QElapsedTimer elapsed;
    elapsed.start();
    HttpRequest current = request;
    for (int redirects = 0;; ++redirects) {
        const std::chrono::milliseconds remaining = request.timeout - std::chrono::milliseconds(elapsed.elapsed());
        if (remaining.count() <= 0) {
            throw httpTimeoutError(request.timeout);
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
            throw httpErrorFor(QNetworkReply::TooManyRedirectsError);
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
    // A body that waits for its budget reads nothing meanwhile; with the read buffer capped, the peer is held back
    // by the connection itself. The budget's wake-up is queued to the reply, and dropped once this exchange is over.
    // The time-out stands still while the body waits: the wait is for the app's other bodies, not the peer.
    const std::unique_ptr<BodyBudget::Share> share = request.bodyBudget ? request.bodyBudget->open() : nullptr;
    const auto running = std::make_shared<bool>(true);
    auto stopRunning = qScopeGuard([running] { *running = false; });
    bool waiting = false;
    int timeLeftMs = 0;
    std::function<void()> readBody;
    const auto resume = [running, &reply, &waiting, &readBody, &deadline, &timeLeftMs] {
        QMetaObject::invokeMethod(
            reply.get(),
            [running, &waiting, &readBody, &deadline, &timeLeftMs] {
                if (!*running)
                    return;
                waiting = false;
                deadline.start(std::max(timeLeftMs, 1));
                readBody();
            },
            Qt::QueuedConnection);
    };
    readBody
        = [&body, &tooLarge, &waiting, &reply, &request, &share, &deadline, &timeLeftMs, declaredTooLarge, resume] {
              if (tooLarge || waiting)
                  return;
              if (body.isEmpty()) {
                  if (declaredTooLarge()) {
                      tooLarge = true;
                      reply->abort();
                      return;
                  }
                  const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                  if (declared > 0 && !share)
                      body.reserve(declared);
              }
              if (share) {
                  const qint64 available = reply->bytesAvailable();
                  if (available <= 0)
                      return;
                  switch (share->ask(body.size() + available, resume)) {
                  case BodyBudget::Grant::granted:
                      break;
                  case BodyBudget::Grant::wait:
                      waiting = true;
                      timeLeftMs = deadline.remainingTime();
                      deadline.stop();
                      return;
                  case BodyBudget::Grant::tooLarge:
                      tooLarge = true;
                      reply->abort();
                      return;
                  }
              }
              takeAvailable(*reply, body);
              if (request.maxBodyBytes > 0 && body.size() > request.maxBodyBytes) {
                  tooLarge = true;
                  reply->abort();
              }
          };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&readBody] { readBody(); });

    const QPointer<QNetworkReply> alive(reply.get());
    const ReplyEnd end { reply.get() };
    co_await end;
    deadline.stop();
    if (!alive) {
        (void)reply.release();
        throw httpCancelledError();
    }
    // A failure after the status line arrived carries that status: the caller may report "HTTP 503" where
    // the provider did answer, instead of "unreachable".
    const int status = replyStatus(reply.get());
    if (timedOut) {
        throw withStatus(httpTimeoutError(reportedLimit), status);
    }
    if (tooLarge) {
        throw tooLargeError(status);
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && (status == 0 || isHttpTransportError(error))) {
        throw withStatus(httpErrorFor(error), status);
    }
    HttpResponse response;
    response.status = status;
    response.url = reply->url();
    response.headers = reply->rawHeaderPairs();
    // What is left in the reply's buffer arrived with its end: taken without waiting, within the budget.
    if (share && reply->bytesAvailable() > 0
        && share->ask(body.size() + reply->bytesAvailable(), nullptr) == BodyBudget::Grant::tooLarge) {
        throw tooLargeError(status);
    }
    takeAvailable(*reply, body);
    if (brokeOffInsideItsLength(*reply, request.method, status, body.size())) {
        throw withStatus(httpErrorFor(QNetworkReply::RemoteHostClosedError), status);
    }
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
    if (!hasHttpHeader(streamed.headers, "Accept-Encoding")) {
        streamed.headers.append({ QByteArray("Accept-Encoding"), QByteArray("identity") });
    }
    return std::make_unique<HttpStream>(this, std::move(streamed), headerTimeout);
}
