/*
 * Serves provider media to a TV over a small HTTP server on the LAN, under URLs that expose()
 * hands out. An accepted connection runs as one coroutine chain: serve() reads the request head,
 * handle() matches it to an entry, and relayBody() repeats upstream attempts until the body ends,
 * the TV leaves or too many have failed. An attempt either splices provider bytes straight to the
 * TV's socket or copies them through the app's HTTP client, and both pass the provider's head
 * through acceptUpstreamHead(). Progress carries over between attempts, so a reconnect asks for
 * the next unsent byte. Server, socket or connection may end during a wait, so the coroutines
 * check for that when they resume.
 */
#include "casting/relay/CastRelayServer.h"

#include "casting/relay/SplicePump.h"
#include "casting/relay/UpstreamConnection.h"

#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/NetworkInterfaces.h"
#include "platform/SignalWait.h"
#include "platform/Spawn.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpErrorMapping.h"
#include "platform/http/HttpRedirects.h"
#include "platform/http/HttpStream.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <limits>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString logTag = QStringLiteral("relay");

// The most taken from the provider at a time, and the most left queued for the TV before the relay stops taking
// more: together with the stream's own read-ahead this is what a paused TV costs.
constexpr qint64 chunkBytes = 1024 * 1024;
// Compared after a chunk is written, so up to 3 MiB can be queued for a moment: 2 MiB still
// allowed plus the 1 MiB just added.
constexpr qint64 queuedForRendererBytes = 2 * 1024 * 1024;
// A connection that ends while the TV does not read its last bytes is cut after this.
constexpr auto closingGrace = 30s;
// A refused stranger gets its answer and little time to read it: it holds no slot, but it holds a socket.
constexpr auto refusalGrace = 2s;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    // A code without a phrase of its own still gets one, which keeps the status line in its usual
    // three parts.
    default:
        return "Status";
    }
}

// An answer without a body; the connection closes after it.
QByteArray emptyAnswer(int status)
{
    // The explicit zero length tells the client that nothing follows, without it having to wait
    // for the close.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// Ends the head with the blank line, so body bytes may follow directly. Since the connection
// closes after each response, a body sent without Content-Length ends where the connection does.
QByteArray responseHead(int status, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    return head;
}

// The number after the last "/" of a Content-Range ("bytes 0-0/1234"); none for "*" or anything else.
std::optional<qint64> contentRangeTotal(const QByteArray& contentRange)
{
    const qsizetype slash = contentRange.lastIndexOf('/');
    if (slash < 0) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 total = contentRange.mid(slash + 1).trimmed().toLongLong(&ok);
    if (!ok || total < 0) {
        return std::nullopt;
    }
    return total;
}

// 128 random bits as hex, so nobody on the network can guess a relay URL.
QString randomToken()
{
    // Drawn from the system's secure generator, because the token is what keeps a relay URL from
    // being guessed.
    std::array<quint32, 4> words {};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString token;
    for (const quint32 word : words) {
        // Padded to eight digits, so 0x1f becomes 0000001f and the token has 32 characters
        // whatever the words are.
        token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    }
    return token;
}

// On success end is the index of the first byte of the blank-line sequence, so the whole head
// takes end + 4 bytes. It is left alone while the head is incomplete.
bool isRequestHeaderEnd(const QByteArray& buffer, qsizetype* end)
{
    const qsizetype at = buffer.indexOf("\r\n\r\n");
    if (at < 0) {
        return false;
    }
    *end = at;
    return true;
}

// Sockets without Qt's write buffer in front: what the kernel takes goes straight from the provider's bytes, and
// only what it does not take yet is buffered (and bounded by the wait for the TV).
class UnbufferedTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        // The unbuffered mode has to be given here, since this call is what opens the socket as a
        // device.
        if (!socket->setSocketDescriptor(
                handle, QAbstractSocket::ConnectedState, QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            delete socket;
            ::close(int(handle));
            return;
        }
        // An override of incomingConnection() has to queue the socket itself, or
        // nextPendingConnection() would not return it.
        addPendingConnection(socket);
    }
};

} // namespace

// The parts of a request head that the relay acts on.
struct CastRelayServer::Request
{
    QByteArray method;
    // The path without its leading slash and without the query; it is looked up in m_entries as it
    // stands.
    QString key;
    // The value of the first Range header, unset when the TV sent none.
    std::optional<QByteArray> range;
};

// State of one TV connection, shared by its coroutines, the disconnect handler and the server's
// set. The socket and the upstreams are held by QPointer because others own them and may delete
// them during a wait.
struct CastRelayServer::Connection
{
    QPointer<QTcpSocket> socket;
    QHostAddress peer;
    // Empty until handle() has matched an entry and accepted the peer; forgetAll() goes by this to
    // pick the connections it cuts.
    QString key;
    // Set by close() and not cleared again.
    bool closed = false;
    bool answered = false; // a status line went out
    QPointer<HttpStream> upstream;
    // The relay's own upstream connection while it waits for the provider's head.
    QPointer<UpstreamConnection> ownUpstream;
    // Carries the body when the relay reads the provider itself; made for the response, gone with it.
    std::unique_ptr<SplicePump> pump;

    void sendHead(const QByteArray& head)
    {
        // Set even when the socket is already gone, so the error path in serve() does not try a
        // second status line.
        answered = true;
        if (socket) {
            socket->write(head);
        }
    }

    // Ends what runs for this connection: the coroutine sees closed after its next wait.
    void close()
    {
        // Set before the aborts, so that anything they wake at once already finds the connection
        // closed.
        closed = true;
        if (upstream) {
            upstream->abort();
        }
        if (ownUpstream) {
            ownUpstream->abort();
        }
        // Destroying the pump also makes gone() true in directAttempt() and drainPump(), which
        // hold no ownership of it.
        pump.reset();
    }
};

// The LAN address is kept as a function and asked for on each expose(), so a new URL follows a
// change of network.
CastRelayServer::CastRelayServer(HttpClient& http, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_lanAddress([] { return lanIpv4Address(); })
{
}

// Serving coroutines share ownership of their Connection, so it can outlive the server; when they
// resume they see closed set or their pointer to the server null.
CastRelayServer::~CastRelayServer()
{
    for (const std::shared_ptr<Connection>& connection : m_connections) {
        connection->close();
    }
}

// 0 as long as no listener runs, which includes the time after a failed start.
quint16 CastRelayServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

// Starts the listener on the first call and does nothing on later ones. Raises AppException when
// it cannot listen.
void CastRelayServer::ensureStarted()
{
    if (m_server) {
        return;
    }
    m_server = new UnbufferedTcpServer(this);
    // Refused before Qt accepts them would leave TVs retrying against a full backlog; they are answered instead.
    m_server->setMaxPendingConnections(maxConnections * 4);
    connect(m_server, &QTcpServer::newConnection, this, &CastRelayServer::onNewConnection);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        AppLog::log(logTag, QStringLiteral("server error: ") + m_server->errorString());
    });
    // Port 0 lets the system pick a free one, which is why relay URLs are built from port().
    if (!m_server->listen(QHostAddress::AnyIPv4, 0)) {
        AppLog::log(logTag, QStringLiteral("server error: ") + m_server->errorString());
        const QString message = QStringLiteral("The cast relay could not start");
        // With the pointer back at null, the next expose() tries to start again instead of taking
        // a dead server for a running one.
        delete std::exchange(m_server, nullptr);
        throw AppException(message);
    }
    AppLog::log(logTag, QStringLiteral("listening on port ") + QString::number(m_server->serverPort()));
}

// Registers url and returns the LAN address under which the TV can fetch it; the entry lasts until
// forgetAll(). A null renderer admits any host, and an empty contentType is derived from the URL.
// The listener starts first because its port is part of the result, and it keeps running if no LAN
// address is found.
QCoro::Task<QString> CastRelayServer::expose(QString url, qint64 byteShift, QHostAddress renderer, QString contentType)
{
    ensureStarted();
    const std::optional<QString> lan = m_lanAddress ? m_lanAddress() : std::nullopt;
    if (!lan) {
        throw AppException(QStringLiteral("No LAN address found — is Wi-Fi connected?"));
    }
    // A negative shift counts as none, so the later sums and differences with it can rely on a
    // value of 0 or more.
    byteShift = std::max<qint64>(byteShift, 0);
    const QString extension = relayUrlExtension(url);
    // Gives keys such as v3-<32 hex digits>.ts. The counter tells entries apart and the token
    // makes them unguessable.
    QString key = QStringLiteral("v") + QString::number(m_counter++) + QLatin1Char('-') + randomToken();
    if (!extension.isEmpty()) {
        key += QLatin1Char('.') + extension;
    }
    if (contentType.isEmpty()) {
        contentType = relayContentType(url);
    }
    m_entries[key] = Entry { byteShift, url, renderer, contentType.toLatin1() };
    const QString relayUrl
        = QStringLiteral("http://") + *lan + QLatin1Char(':') + QString::number(port()) + QLatin1Char('/') + key;
    QString line
        = QStringLiteral("expose ") + redactCredentials(url) + QStringLiteral(" as ") + redactCredentials(relayUrl);
    if (byteShift >= 1) {
        // Whole units only: a shift of 1,500,000 bytes is logged as 1MB, and one of 188 bytes as
        // 0MB.
        line += QStringLiteral(" (shift ") + QString::number(byteShift / 1'048'576) + QStringLiteral("MB)");
    }
    AppLog::log(logTag, line);
    co_return relayUrl;
}

// Withdraws all relay URLs and cuts the responses running under them. A connection still sending
// its request head has no key yet and is left alone; its lookup then finds nothing and it gets a
// 404.
void CastRelayServer::forgetAll()
{
    m_entries.clear();
    for (const std::shared_ptr<Connection>& connection : m_connections) {
        if (!connection->key.isEmpty()) {
            connection->close();
            if (connection->socket) {
                connection->socket->abort();
            }
        }
    }
}

bool CastRelayServer::isRendererAddress(const QHostAddress& peer) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&peer](const auto& entry) {
        const QHostAddress& renderer = entry.second.renderer;
        return renderer.isNull() || peer.isEqual(renderer, QHostAddress::ConvertV4MappedToIPv4);
    });
}

void CastRelayServer::onNewConnection()
{
    while (m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        // The socket deletes itself once disconnected, which is what turns the QPointers to it
        // null.
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        // Judged before it takes one of the few slots, so other hosts cannot keep the TV out by holding them.
        if (!isRendererAddress(socket->peerAddress())) {
            AppLog::log(logTag, QStringLiteral("refused a connection from ") + socket->peerAddress().toString());
            socket->write(emptyAnswer(403));
            socket->disconnectFromHost();
            // With the socket as context, the timer is dropped if the socket is deleted before the
            // grace is over.
            QTimer::singleShot(refusalGrace, socket, [socket] { socket->abort(); });
            continue;
        }
        // Counts the connections being served. serve() adds itself before its first wait, so the
        // next round of this loop already sees the new one.
        if (std::ssize(m_connections) >= maxConnections) {
            socket->write(emptyAnswer(503));
            socket->disconnectFromHost();
            QTimer::singleShot(closingGrace, socket, [socket] { socket->abort(); });
            continue;
        }
        spawn(serve(socket), logTag);
    }
}

// Carries one connection from its request head to its close. Since the server may be destroyed
// during a wait, members are reached only after checking self.
QCoro::Task<> CastRelayServer::serve(QTcpSocket* socket)
{
    QPointer<CastRelayServer> self(this);
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    connection->peer = socket->peerAddress();
    m_connections.insert(connection);
    // Weak, so the handler does not keep the Connection, and with it the pump, alive for as long
    // as the socket exists.
    const std::weak_ptr<Connection> weak = connection;
    connect(socket, &QAbstractSocket::disconnected, socket, [weak] {
        if (const std::shared_ptr<Connection> alive = weak.lock()) {
            alive->close();
        }
    });

    // The request head, bounded in size and in time.
    QByteArray buffer;
    // Stays -1 until the head is complete. If it is still -1 after the loop with no refusal set,
    // time ran out and the connection closes without an answer.
    qsizetype headEnd = -1;
    QTimer headDeadline;
    headDeadline.setSingleShot(true);
    headDeadline.start(m_timings.requestHeaders);
    int refusal = 0;
    while (!isRequestHeaderEnd(buffer, &headEnd)) {
        if (buffer.size() > maxRequestHeaderBytes) {
            refusal = 431;
            break;
        }
        if (socket->bytesAvailable() > 0) {
            // The buffer is at most maxRequestHeaderBytes long here, so at least 4 bytes are asked
            // for and the buffer never grows past the limit plus 4.
            buffer += socket->read(maxRequestHeaderBytes + 4 - buffer.size());
            continue;
        }
        // Looked at only when nothing is waiting to be read, so bytes that arrived in time are
        // still used.
        if (!headDeadline.isActive()) {
            break;
        }
        // The short limit brings the loop back to the deadline check when the TV sends nothing; a
        // timeout is thus noticed up to about 250 ms late.
        SignalWait<std::tuple<>> arrived = waitForSignal(socket, &QIODevice::readyRead, 250ms);
        co_await arrived;
        if (!self || !connection->socket || connection->closed) {
            if (self) {
                m_connections.erase(connection);
            }
            co_return;
        }
    }
    // The last read may go 4 bytes over the limit, so a head can be complete and still too long,
    // for example when it ends one byte past it.
    if (refusal == 0 && headEnd >= 0 && headEnd + 4 > maxRequestHeaderBytes) {
        refusal = 431;
    }

    Request request;
    if (refusal == 0 && headEnd >= 0) {
        // Split at the line feed alone; trimming each line then removes the carriage return.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // Expects the form "GET /key HTTP/1.1": three parts parted by single spaces, with a path
        // and not a full URL in the middle.
        if (requestLine.size() != 3 || !requestLine[1].startsWith('/') || !requestLine[2].startsWith("HTTP/1.")) {
            refusal = 400;
        } else {
            request.method = requestLine[0];
            QByteArray path = requestLine[1];
            path.truncate(path.indexOf('?') >= 0 ? path.indexOf('?') : path.size());
            request.key = QString::fromLatin1(path.mid(1));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                // Header names are compared without regard to case, and the first Range header
                // wins. A line with no name before the colon is skipped.
                if (colon > 0 && !request.range && line.left(colon).trimmed().toLower() == "range") {
                    request.range = line.mid(colon + 1).trimmed();
                }
            }
        }
    }

    if (refusal != 0) {
        socket->write(emptyAnswer(refusal));
    } else if (headEnd >= 0) {
        try {
            co_await handle(connection, std::move(request));
        } catch (...) {
            AppLog::log(logTag, QStringLiteral("proxy error: ") + AppLog::errorText(std::current_exception()));
            // Once a status line is out, a second one would land in the middle of the body, so
            // then the connection is only closed.
            if (!connection->answered && connection->socket) {
                connection->sendHead(emptyAnswer(502));
            }
        }
        if (!self) {
            co_return;
        }
    }
    // The slot is free from here on, even if the socket still needs up to closingGrace to deliver
    // its last bytes.
    m_connections.erase(connection);
    // The pump holds a duplicate of the TV's socket: the connection only ends once both are closed.
    connection->pump.reset();
    if (QTcpSocket* open = connection->socket.data()) {
        open->disconnectFromHost();
        // disconnectFromHost() first lets queued bytes go out, so the socket may still be open
        // here and gets a limit.
        if (open->state() != QAbstractSocket::UnconnectedState) {
            QTimer::singleShot(closingGrace, open, [open] { open->abort(); });
        }
    }
}

// Answers one parsed request: 404 for an unknown key, 403 for the wrong host, headers alone for
// HEAD, otherwise the body through relayBody(). What it throws is turned into an answer by
// serve().
QCoro::Task<> CastRelayServer::handle(std::shared_ptr<Connection> connection, Request request)
{
    QPointer<CastRelayServer> self(this);
    const auto found = m_entries.find(request.key);
    if (found == m_entries.end()) {
        connection->sendHead(emptyAnswer(404));
        co_return;
    }
    // Copied, because forgetAll() may clear the map during one of the waits below.
    const Entry entry = found->second;
    // The peer passed the gate for any entry; with two TVs casting, this keeps one from fetching
    // the other's stream.
    if (!entry.renderer.isNull() && !connection->peer.isEqual(entry.renderer, QHostAddress::ConvertV4MappedToIPv4)) {
        AppLog::log(logTag, QStringLiteral("refused a request from ") + connection->peer.toString());
        connection->sendHead(emptyAnswer(403));
        co_return;
    }
    connection->key = request.key;
    AppLog::log(logTag,
        QString::fromLatin1(request.method) + QStringLiteral(" /") + request.key + QStringLiteral(" range=")
            + (request.range ? QString::fromLatin1(*request.range) : QStringLiteral("-")));
    const QByteArray contentType = entry.contentType;

    if (request.method == "HEAD") {
        const std::optional<qint64> total = co_await probeContentLength(m_http, entry.url, m_timings.probeHeaders);
        if (!self || !connection->socket || connection->closed) {
            co_return;
        }
        QList<QPair<QByteArray, QByteArray>> headers { { "Content-Type", contentType }, { "Accept-Ranges", "bytes" } };
        if (total) {
            // Lengths are told as the TV sees the stream: 10,000,000 bytes with a shift of
            // 1,880,000 become 8,120,000. A shift past the end gives 0.
            headers.append({ "Content-Length", QByteArray::number(std::max<qint64>(*total - entry.byteShift, 0)) });
        }
        connection->sendHead(responseHead(200, headers));
        co_return;
    }

    // Counted from the shifted beginning the TV sees; byteShift is added only when the provider is
    // asked.
    qint64 start = 0;
    if (request.range) {
        // Takes the first byte alone, so "bytes=1000-" gives 1000. A value that does not match
        // leaves start at 0.
        static const QRegularExpression firstByte(QStringLiteral("bytes=(\\d+)-"));
        const QRegularExpressionMatch match = firstByte.match(QString::fromLatin1(*request.range));
        if (match.hasMatch()) {
            bool ok = false;
            start = match.captured(1).toLongLong(&ok);
            // Catches numbers too large to parse and those whose sum with byteShift would
            // overflow.
            if (!ok || start > std::numeric_limits<qint64>::max() - entry.byteShift) {
                connection->sendHead(emptyAnswer(416));
                co_return;
            }
        }
    }
    co_await relayBody(connection, request.key, entry, start, request.range.has_value(), contentType);
}

// Runs attempts one after another until one settles the response. Progress lives in this coroutine
// and is passed by reference, which works because each attempt is awaited before the loop goes on.
QCoro::Task<> CastRelayServer::relayBody(std::shared_ptr<Connection> connection, QString key, Entry entry, qint64 start,
    bool rendererSentRange, QByteArray contentType)
{
    QPointer<CastRelayServer> self(this);
    const Timings timings = m_timings;
    const auto gone = [&] { return !self || !connection->socket || connection->closed; };
    Progress progress;
    progress.bodyStart = start;
    const ResponsePlan plan { key, entry, start, rendererSentRange, contentType, timings };

    bool direct
        = m_directUpstream && SplicePump::available() && UpstreamConnection::isDirectlyReachable(QUrl(entry.url));
    if (direct) {
        connection->pump = std::make_unique<SplicePump>(connection->socket->socketDescriptor());
        // Without a usable pump the whole response goes through the HTTP client.
        direct = connection->pump->isValid();
    }

    // Only failures use up attempts. The switch to the HTTP client is free and happens once at
    // most, as direct is not set again.
    while (progress.failed < maxAttempts) {
        if (gone()) {
            co_return;
        }
        auto attempt
            = direct ? directAttempt(connection, plan, progress) : httpClientAttempt(connection, plan, progress);
        const Attempt next = co_await std::move(attempt);
        if (next == Attempt::useHttpClient) {
            // Something the relay's own reader does not speak (a transfer coding, a redirect to https): this
            // response goes on through the app's HTTP client, after what is queued for the TV.
            direct = false;
            auto draining = drainPump(connection);
            const bool drained = co_await std::move(draining);
            // The TV has left or stopped reading; writing on would put new bytes among those still
            // queued.
            if (!drained) {
                co_return;
            }
            continue;
        }
        if (next == Attempt::gone || gone()) {
            co_return;
        }
        if (next == Attempt::ended) {
            break;
        }
        // The pause is skipped after the last allowed failure, where no attempt follows.
        // retryAtOnce matches neither branch and reconnects without waiting.
        if (next == Attempt::retryAfterStatus && progress.failed < maxAttempts) {
            co_await Clock::system().sleep(timings.retryAfterStatus);
        } else if (next == Attempt::retryAfterError && progress.failed < maxAttempts) {
            co_await Clock::system().sleep(timings.retryAfterError);
        }
    }
    if (gone()) {
        co_return;
    }
    if (!progress.headersWritten) {
        connection->sendHead(emptyAnswer(502));
    }
    // serve() destroys the pump once this returns, so its queue is waited out first.
    auto draining = drainPump(connection);
    const bool drained = co_await std::move(draining);
    Q_UNUSED(drained); // the response ends either way
}

// Judges the provider's head for both kinds of attempt and, the first time it is usable, writes
// the TV's head from it. Returns nothing when the body should follow, otherwise how the attempt
// ended. skip receives how many leading body bytes to drop.
std::optional<CastRelayServer::Attempt> CastRelayServer::acceptUpstreamHead(Connection& connection,
    const ResponsePlan& plan, Progress& progress, int status, const QByteArray& contentLength,
    const QByteArray& contentRange, qint64* skip)
{
    if (status == 416) {
        // The TV asked past the end: no attempt will find bytes there.
        if (!progress.headersWritten) {
            QList<QPair<QByteArray, QByteArray>> headers;
            const std::optional<qint64> total = contentRangeTotal(contentRange);
            if (total && *total >= plan.entry.byteShift) {
                headers.append({ "Content-Range", "bytes */" + QByteArray::number(*total - plan.entry.byteShift) });
            }
            headers.append({ QByteArray("Content-Length"), QByteArray("0") });
            connection.sendHead(responseHead(416, headers));
            progress.headersWritten = true;
        }
        return Attempt::ended;
    }
    if (status < 200 || status > 299) {
        ++progress.failed;
        return Attempt::retryAfterStatus;
    }
    // Part of the body is out, and only a 206 can continue it; a full answer would start the
    // stream over in the middle.
    if (progress.sent > 0 && status != 206) {
        return Attempt::ended;
    }
    // A provider that ignored the range sends the stream from its first byte: the bytes the TV must not see are
    // dropped here.
    *skip = status == 206 ? 0 : plan.entry.byteShift;
    if (progress.headersWritten) {
        // The TV was promised a range, and this answer starts elsewhere.
        if (progress.sent == 0 && status != 206 && progress.bodyStart > 0) {
            return Attempt::ended;
        }
        return std::nullopt;
    }
    // The relay sends the provider a Range in any case, so a 206 is passed on as such only if the
    // TV asked for a range itself; otherwise it becomes a 200.
    const bool partial = plan.rendererSentRange && status == 206;
    if (status != 206) {
        // The full stream is cut to start at the shift, which is byte 0 for the TV. Later
        // reconnects must count from there and not from the start it asked for.
        progress.bodyStart = 0;
    }
    bool ok = false;
    const qint64 length = contentLength.trimmed().toLongLong(&ok);
    // -1 when unknown.
    const qint64 providerLength = ok && length >= *skip ? length - *skip : -1;
    const std::optional<qint64> total = contentRangeTotal(contentRange);
    QList<QPair<QByteArray, QByteArray>> headers {
        { "Content-Type", plan.contentType },
        { "Accept-Ranges", "bytes" },
    };
    if (partial && providerLength >= 0 && total && *total >= plan.entry.byteShift) {
        // With a shift of 1,880, start 1,000 and 10,000 bytes at the provider, 7,120 bytes follow
        // and the header reads "bytes 1000-8119/8120".
        headers.append({ "Content-Range",
            "bytes " + QByteArray::number(plan.start) + '-' + QByteArray::number(plan.start + providerLength - 1) + '/'
                + QByteArray::number(*total - plan.entry.byteShift) });
    }
    if (providerLength >= 0) {
        // Left out when the length is unknown; the end of the connection then marks the end of the
        // body.
        headers.append({ "Content-Length", QByteArray::number(providerLength) });
    }
    connection.sendHead(responseHead(partial ? 206 : 200, headers));
    progress.headersWritten = true;
    return std::nullopt;
}

// Counts and logs a failure and picks the pause before the next try: none after a stall,
// retryAfterError after other errors.
CastRelayServer::Attempt CastRelayServer::failedAttempt(
    const ResponsePlan& plan, Progress& progress, bool stalled, const QString& error)
{
    ++progress.failed;
    if (stalled) {
        AppLog::log(logTag,
            QStringLiteral("/") + plan.key + QStringLiteral(" upstream stalled at ") + QString::number(progress.sent)
                + QStringLiteral(" — reconnecting"));
        return Attempt::retryAtOnce;
    }
    AppLog::log(logTag,
        QStringLiteral("/") + plan.key + QStringLiteral(" upstream error at ") + QString::number(progress.sent)
            + QStringLiteral(": ") + error + QStringLiteral(" — retry ") + QString::number(progress.failed));
    return Attempt::retryAfterError;
}

// Copies the body through the app's HTTP client, chunk by chunk. HttpError becomes a retry verdict
// here; other exceptions pass up to serve().
QCoro::Task<CastRelayServer::Attempt> CastRelayServer::httpClientAttempt(
    std::shared_ptr<Connection> connection, ResponsePlan plan, Progress& progress)
{
    QPointer<CastRelayServer> self(this);
    const auto gone = [&] { return !self || !connection->socket || connection->closed; };
    // Declared before the stream, so it is destroyed after it.
    auto client = std::make_unique<HttpClient>();
    HttpRequest upstreamRequest;
    upstreamRequest.url = QUrl(plan.entry.url);
    upstreamRequest.headers.append({ QByteArray("Range"),
        "bytes=" + QByteArray::number(plan.entry.byteShift + progress.bodyStart + progress.sent) + '-' });
    std::unique_ptr<HttpStream> stream = client->openStream(upstreamRequest, plan.timings.upstreamHeaders);
    // Lets close() abort the stream while this coroutine waits on it; the guard below takes the
    // pointer back on every way out.
    connection->upstream = stream.get();
    const auto forgetStream = qScopeGuard([&] { connection->upstream = nullptr; });

    bool stalled = false;
    QTimer stallTimer;
    stallTimer.setSingleShot(true);
    QObject::connect(&stallTimer, &QTimer::timeout, stream.get(), [&stalled, &stream] {
        // Set before the abort, so the error handler below can tell a stall from a failure of the
        // connection.
        stalled = true;
        stream->abort();
    });
    try {
        co_await stream->waitForHeaders();
        if (gone()) {
            co_return Attempt::gone;
        }
        qint64 skip = 0;
        if (const std::optional<Attempt> verdict = acceptUpstreamHead(*connection, plan, progress, stream->status(),
                stream->header("Content-Length"), stream->header("Content-Range"), &skip)) {
            co_return *verdict;
        }
        for (;;) {
            // Runs only while waiting for the provider. A TV that pauses holds up the loop further
            // down and is not taken for a stall.
            stallTimer.start(plan.timings.upstreamStall);
            const bool more = co_await stream->waitForData();
            stallTimer.stop();
            if (gone()) {
                co_return Attempt::gone;
            }
            if (!more) {
                co_return Attempt::ended;
            }
            QByteArray chunk = stream->read(chunkBytes);
            // A skip may span chunks: of 1,500,000 bytes, a full first chunk takes 1,048,576 and
            // the next the remaining 451,424.
            if (skip > 0) {
                const qint64 dropped = std::min<qint64>(skip, chunk.size());
                chunk.remove(0, dropped);
                skip -= dropped;
            }
            if (chunk.isEmpty()) {
                continue;
            }
            connection->socket->write(chunk);
            // Dropped bytes are not counted, since the next Range is computed from what went to
            // the TV.
            progress.sent += chunk.size();
            // The provider waits while the TV does not read: nothing piles up here.
            while (!gone() && connection->socket->bytesToWrite() > queuedForRendererBytes) {
                // The one-second limit makes the loop look again even if no signal comes.
                SignalWait<qint64> written = waitForSignal(connection->socket.data(), &QIODevice::bytesWritten, 1s);
                co_await written;
            }
            if (gone()) {
                co_return Attempt::gone;
            }
        }
    } catch (const HttpError& error) {
        if (gone()) {
            co_return Attempt::gone;
        }
        co_return failedAttempt(plan, progress, stalled || error.kind() == HttpError::Kind::timeout, error.message());
    }
}

// Reads the provider over the relay's own connection and lets the pump move the body. Each
// redirect gets a fresh connection; whatever this reader cannot handle goes back as useHttpClient,
// without counting as a failure.
QCoro::Task<CastRelayServer::Attempt> CastRelayServer::directAttempt(
    std::shared_ptr<Connection> connection, ResponsePlan plan, Progress& progress)
{
    QPointer<CastRelayServer> self(this);
    // The pump belongs to this test too, because close() destroys it.
    const auto gone = [&] { return !self || !connection->socket || connection->closed || !connection->pump; };
    HttpRequest hop;
    hop.url = QUrl(plan.entry.url);
    const qint64 from = plan.entry.byteShift + progress.bodyStart + progress.sent;
    for (int redirects = 0;; ++redirects) {
        // Checked on every hop, as a redirect may lead to an address that has to go through the
        // HTTP client.
        if (!UpstreamConnection::isDirectlyReachable(hop.url)) {
            co_return Attempt::useHttpClient;
        }
        UpstreamConnection upstream;
        connection->ownUpstream = &upstream;
        UpstreamHead head;
        try {
            auto opening = upstream.open(hop.url, from, plan.timings.upstreamHeaders);
            const UpstreamHead opened = co_await std::move(opening);
            head = opened;
            if (gone()) {
                co_return Attempt::gone;
            }
            if (std::optional<HttpRequest> next = redirectRequest(hop, head.status, head.header("Location"))) {
                if (redirects >= hop.maxRedirects) {
                    // Thrown inside the try, so a redirect loop ends as an ordinary failed
                    // attempt.
                    throw httpErrorFor(QNetworkReply::TooManyRedirectsError);
                }
                hop = std::move(*next);
                continue;
            }
        } catch (const HttpError& error) {
            if (gone()) {
                co_return Attempt::gone;
            }
            co_return failedAttempt(plan, progress, error.kind() == HttpError::Kind::timeout, error.message());
        }
        // The pump passes bytes on unchanged, so the framing of a transfer coding would end up in
        // the video.
        if (head.transferCoded || head.status < 200) {
            co_return Attempt::useHttpClient;
        }
        qint64 skip = 0;
        if (const std::optional<Attempt> verdict = acceptUpstreamHead(*connection, plan, progress, head.status,
                head.header("Content-Length"), head.header("Content-Range"), &skip)) {
            co_return *verdict;
        }
        // The TV's head goes before the first spliced byte.
        while (!gone() && connection->socket->bytesToWrite() > 0) {
            SignalWait<qint64> written = waitForSignal(connection->socket.data(), &QIODevice::bytesWritten, 1s);
            co_await written;
        }
        if (gone()) {
            co_return Attempt::gone;
        }

        SplicePump* pump = connection->pump.get();
        // One pump serves all direct attempts of a response, so this attempt's share is the
        // difference from the count before it.
        const qint64 takenBefore = pump->taken();
        const QPointer<SplicePump> alive(pump);
        // The pump never outlives the socket it reads: it stops before `upstream` closes it.
        const auto stopPump = qScopeGuard([&] {
            if (alive) {
                alive->stop();
            }
        });
        pump->start(
            upstream.socket(), upstream.bodyStart(), skip, head.contentLength.value_or(-1), plan.timings.upstreamStall);
        while (alive && alive->isRunning() && !gone()) {
            SignalWait<SplicePump::End> ended = waitForSignal(alive.data(), &SplicePump::ended, 1s);
            co_await ended;
        }
        if (gone() || !alive) {
            co_return Attempt::gone;
        }
        // Added before the outcome is judged, so a retry resumes after these bytes and the log
        // shows the right position.
        progress.sent += pump->taken() - takenBefore;
        // The TV's side failed, and asking the provider again would not help.
        if (pump->rendererFailed()) {
            co_return Attempt::gone;
        }
        switch (pump->lastEnd()) {
        case SplicePump::End::complete:
            co_return Attempt::ended;
        case SplicePump::End::stalled:
            co_return failedAttempt(plan, progress, true, {});
        case SplicePump::End::closedEarly:
            co_return failedAttempt(
                plan, progress, false, httpErrorFor(QNetworkReply::RemoteHostClosedError).message());
        case SplicePump::End::failed:
            co_return failedAttempt(
                plan, progress, false, QStringLiteral("Network error (code %1)").arg(pump->lastError()));
        }
        co_return Attempt::ended;
    }
}

// Waits until the pump's queue has reached the TV. False means the TV is gone, failed or took
// nothing for closingGrace.
QCoro::Task<bool> CastRelayServer::drainPump(std::shared_ptr<Connection> connection)
{
    QPointer<CastRelayServer> self(this);
    const auto gone = [&] { return !self || !connection->socket || connection->closed || !connection->pump; };
    if (gone()) {
        // A response without a pump has nothing to drain, so the answer is just whether the TV is
        // still connected.
        co_return !connection->closed && connection->socket;
    }
    // A TV that takes nothing for this long is not waited for any more.
    QElapsedTimer quiet;
    quiet.start();
    qint64 queued = connection->pump->queued();
    while (!gone() && connection->pump->queued() > 0 && !connection->pump->rendererFailed()) {
        // Any change in the queue restarts the clock, so a slow TV is given as long as it needs.
        if (connection->pump->queued() != queued) {
            queued = connection->pump->queued();
            quiet.restart();
        } else if (quiet.elapsed() > std::chrono::milliseconds(closingGrace).count()) {
            co_return false;
        }
        SignalWait<std::tuple<>> drained = waitForSignal(connection->pump.get(), &SplicePump::drained, 1s);
        co_await drained;
    }
    co_return !gone() && !connection->pump->rendererFailed();
}

// The lower-case extension of the URL's last path segment, or empty. Only the path is examined:
// /live/Film.TS?x=a.b gives ts. A candidate longer than five characters or with other signs than
// letters and digits counts as none, so it cannot put odd characters into a relay URL.
QString relayUrlExtension(const QString& url)
{
    const QString path = QUrl(url).path();
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return {};
    }
    static const QRegularExpression extension(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
    const QString candidate = segment.mid(dot + 1);
    return extension.match(candidate).hasMatch() ? candidate.toLower() : QString();
}

// Goes by the extension alone; an unknown or absent one is announced as MP4.
QString relayContentType(const QString& url)
{
    const QString extension = relayUrlExtension(url);
    if (extension == QLatin1String("mkv")) {
        return QStringLiteral("video/x-matroska");
    }
    if (extension == QLatin1String("ts")) {
        return QStringLiteral("video/mp2t");
    }
    if (extension == QLatin1String("webm")) {
        return QStringLiteral("video/webm");
    }
    if (extension == QLatin1String("avi")) {
        return QStringLiteral("video/x-msvideo");
    }
    return QStringLiteral("video/mp4");
}

// Learns the full size by asking for a single byte and reading the total from Content-Range. None
// when the request fails or the answer has no such total, as when the provider ignores the range.
QCoro::Task<std::optional<qint64>> probeContentLength(HttpClient& http, QString url, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.url = QUrl(url);
    request.headers.append({ QByteArray("Range"), QByteArray("bytes=0-0") });
    // Only the headers matter: a provider that ignores the range would otherwise send the whole film.
    std::unique_ptr<HttpStream> stream = http.openStream(request, timeout);
    try {
        co_await stream->waitForHeaders();
    } catch (const HttpError&) {
        co_return std::nullopt;
    }
    const std::optional<qint64> total = contentRangeTotal(stream->header("Content-Range"));
    stream->abort();
    co_return total;
}
