/*
 * Opens a non-blocking TCP socket to a provider, sends one HTTP request and reads just enough of
 * the answer to parse its head. open() drives it in a fixed order: resolve(), connect, send,
 * receive, with one deadline shared by all the steps. Whenever a step would block it suspends on
 * the changed() signal, which the lookup, the socket notifier and abort() all emit. A wake-up
 * therefore doesn't say what happened, and the code checks m_aborted and the socket again after
 * each one. Failures leave as HttpError.
 */
#include "casting/relay/UpstreamConnection.h"

#include "platform/SignalWait.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpErrorMapping.h"
#include "platform/http/SocketAddress.h"

#include <QNetworkProxyFactory>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Also bounds the body bytes taken along with the head: the last piece holds at least one byte of
// the head, so fewer than 16384 body bytes can follow it.
constexpr qsizetype readPiece = 16 * 1024;

// Maps errno values to the Qt network errors that httpErrorFor() understands; the others keep
// their number in the message.
HttpError connectionError(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return httpErrorFor(QNetworkReply::ConnectionRefusedError);
    case ECONNRESET:
    case EPIPE:
        return httpErrorFor(QNetworkReply::RemoteHostClosedError);
    case ENETUNREACH:
    case EHOSTUNREACH:
        return httpErrorFor(QNetworkReply::NetworkSessionFailedError);
    default:
        return { HttpError::Kind::connection, QStringLiteral("Network error (code %1)").arg(error) };
    }
}

} // namespace

UpstreamConnection::UpstreamConnection(QObject* parent)
    : QObject(parent)
{
}

UpstreamConnection::~UpstreamConnection()
{
    // Still set only while a lookup is running, since its callback resets it to -1.
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
    }
    closeSocket();
}

bool UpstreamConnection::isDirectlyReachable(const QUrl& url)
{
    if (url.scheme() != QLatin1String("http") || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    // Only the first proxy counts, as the list is in order of preference.
    return proxies.isEmpty() || proxies.front().type() == QNetworkProxy::NoProxy;
}

void UpstreamConnection::abort()
{
    m_aborted = true;
    // Wakes whatever open() waits for; the socket closes with this object, once no notifier watches it.
    Q_EMIT changed();
}

void UpstreamConnection::closeSocket()
{
    // Resetting to -1 makes a second call harmless and lets open() try the next address with a new
    // socket.
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

QCoro::Task<> UpstreamConnection::waitForSocket(
    bool forWriting, std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds limit)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Checked before waiting as well as after: an abort() that came while nobody waited emitted
    // changed() to no one, and only the flag remembers it.
    if (m_aborted) {
        throw httpCancelledError();
    }
    if (left.count() <= 0) {
        throw httpTimeoutError(limit);
    }
    // Lives in the coroutine's frame, so it is gone before the caller can close the socket it
    // watches.
    QSocketNotifier notifier(m_socket, forWriting ? QSocketNotifier::Write : QSocketNotifier::Read);
    connect(&notifier, &QSocketNotifier::activated, this, [this, &notifier] {
        // Level-triggered: quiet until the waiter looks again.
        notifier.setEnabled(false);
        Q_EMIT changed();
    });
    SignalWait<std::tuple<>> ready = waitForSignal(this, &UpstreamConnection::changed, left);
    const std::optional<std::tuple<>> result = co_await ready;
    if (m_aborted) {
        throw httpCancelledError();
    }
    if (!result) {
        throw httpTimeoutError(limit);
    }
}

QCoro::Task<QList<QHostAddress>> UpstreamConnection::resolve(
    QString host, std::chrono::steady_clock::time_point deadline)
{
    // An address written as a number needs no lookup and doesn't touch the event loop.
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        co_return QList<QHostAddress> { literal };
    }
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    SignalWait<std::tuple<>> found = waitForSignal(this, &UpstreamConnection::changed, left);
    m_lookupId = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
        m_lookupId = -1;
        m_lookup = info;
        Q_EMIT changed();
    });
    const std::optional<std::tuple<>> result = co_await found;
    // Time-out, abort and a failed lookup all give an empty list here; open() tells them apart.
    if (!result || !m_lookup) {
        co_return QList<QHostAddress> {};
    }
    co_return m_lookup->addresses();
}

QCoro::Task<UpstreamHead> UpstreamConnection::open(QUrl url, qint64 from, std::chrono::milliseconds limit)
{
    Q_ASSERT(m_socket < 0 && m_received.isEmpty());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const QString host = url.host();
    auto resolving = resolve(host, deadline);
    const QList<QHostAddress> addresses = co_await std::move(resolving);
    // The order matters: an aborted or late lookup also has no addresses and would otherwise be
    // reported as an unknown host.
    if (m_aborted) {
        throw httpCancelledError();
    }
    if (std::chrono::steady_clock::now() >= deadline) {
        throw httpTimeoutError(limit);
    }
    if (addresses.isEmpty()) {
        throw httpErrorFor(QNetworkReply::HostNotFoundError);
    }
    const quint16 port = quint16(url.port(80));

    // Reported as it stands when no address could be turned into a socket address, so no system
    // call set an error.
    int lastError = ECONNREFUSED;
    for (const QHostAddress& address : addresses) {
        const std::optional<SocketAddress> target = socketAddressOf(address, port);
        if (!target)
            continue;
        m_socket = ::socket(target->family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_socket < 0) {
            lastError = errno;
            continue;
        }
        if (::connect(m_socket, target->get(), target->length) == 0) {
            break;
        }
        // EINPROGRESS is the normal answer of a non-blocking connect; other errors move on to the
        // next address.
        if (errno != EINPROGRESS) {
            lastError = errno;
            closeSocket();
            continue;
        }
        auto waiting = waitForSocket(true, deadline, limit);
        co_await std::move(waiting);
        // A failed connect makes the socket writable too, so only SO_ERROR tells whether it
        // succeeded.
        int error = 0;
        socklen_t errorLength = sizeof(error);
        ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &errorLength);
        if (error == 0) {
            break;
        }
        lastError = error;
        closeSocket();
    }
    if (m_socket < 0) {
        throw connectionError(lastError);
    }

    const QByteArray request = upstreamRequest(url, from, HttpClient::defaultUserAgent());
    qsizetype written = 0;
    while (written < request.size()) {
        // May take only part of the request, hence the offset. MSG_NOSIGNAL turns a closed peer
        // into EPIPE instead of a signal that would end the process.
        const ssize_t n
            = ::send(m_socket, request.constData() + written, size_t(request.size() - written), MSG_NOSIGNAL);
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            auto waiting = waitForSocket(true, deadline, limit);
            co_await std::move(waiting);
        } else {
            throw connectionError(errno);
        }
    }

    for (;;) {
        const qsizetype had = m_received.size();
        // Grown for the read, then cut to what arrived: with 1000 bytes held, the buffer becomes
        // 17384, and 400 received leave 1400. An error (-1) counts as 0 and restores the 1000.
        m_received.resize(had + readPiece);
        const ssize_t n = ::recv(m_socket, m_received.data() + had, size_t(readPiece), 0);
        m_received.resize(had + std::max<ssize_t>(n, 0));
        if (n > 0) {
            // Parses everything received so far again, as a head may arrive in several pieces.
            UpstreamHead head = parseUpstreamHead(m_received);
            switch (head.state) {
            case UpstreamHead::State::complete:
                // Marks where bodyStart() begins: with 1460 bytes received and a head of 300, the
                // remaining 1160 belong to the body.
                m_headSize = head.size;
                co_return head;
            case UpstreamHead::State::tooLarge:
                throw HttpError(HttpError::Kind::other, QStringLiteral("Response headers too large"));
            case UpstreamHead::State::malformed:
                throw httpErrorFor(QNetworkReply::ProtocolFailure);
            case UpstreamHead::State::incomplete:
                continue;
            }
        }
        if (n == 0) {
            throw httpErrorFor(QNetworkReply::RemoteHostClosedError);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            throw connectionError(errno);
        }
        auto waiting = waitForSocket(false, deadline, limit);
        co_await std::move(waiting);
    }
}
