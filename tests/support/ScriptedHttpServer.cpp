/*
 * Serves scripted HTTP answers over plain TCP or TLS on loopback, with faults such as delays,
 * stalls, cut bodies and resets. Bytes from a socket collect in its Connection until readRequests
 * can cut out one whole request, which is recorded and matched to a route by answerFor; play then
 * writes the head and hands the body to sendBody or sendGeneratedBody. A finished answer ends in
 * finishAnswer, which closes the socket or goes back to readRequests. The answering flag keeps a
 * connection to one answer at a time. All this runs on the event loop, so a waiting test must keep
 * it turning.
 */
#include "ScriptedHttpServer.h"

#include "SelfSignedCertificate.h"

#include <QHostAddress>

#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <sys/socket.h>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool hasHeader(const ScriptedHeaders& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// "bytes=a-b" or "bytes=a-"; nullopt for anything else (suffix ranges and lists are not needed by the app).
std::optional<std::pair<qint64, qint64>> parseRange(const QByteArray& value, qint64 size)
{
    if (!value.startsWith("bytes=")) {
        return std::nullopt;
    }
    const QByteArray spec = value.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    // A dash at 0 is a suffix range such as "-500" and -1 means no dash; the caller then sends the
    // whole body.
    if (dash <= 0 || spec.contains(',')) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 start = spec.left(dash).toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    qint64 end = size - 1;
    if (dash + 1 < spec.size()) {
        // An end past the body is cut to the last byte: "bytes=100-999" of 500 bytes gives 100 to
        // 499. The start is not checked here; play turns one beyond the body into a 416.
        end = std::min(spec.mid(dash + 1).toLongLong(&ok), size - 1);
        if (!ok) {
            return std::nullopt;
        }
    }
    return std::make_pair(start, end);
}

} // namespace

// Lives as a child of its socket, so it goes away with the socket and with the timers bound to it.
struct ScriptedHttpServer::Connection : QObject
{
    Connection(QTcpSocket* owner, int connectionId)
        : QObject(owner)
        , socket(owner)
        , id(connectionId)
    {
    }
    // Turns null when the socket is destroyed, so code that runs later has to test it before use.
    QPointer<QTcpSocket> socket;
    int id;
    QByteArray buffer;
    // True from the moment a request is taken until finishAnswer has dealt with it; requests that
    // arrive meanwhile wait in buffer.
    bool answering = false;
};

// Returns the first header of that name in any letter case. A missing header and an empty one look
// the same to the caller.
QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

ScriptedAnswer ScriptedAnswer::text(QByteArray body, QByteArray contentType, int status)
{
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(contentType);
    return answer;
}

ScriptedAnswer ScriptedAnswer::json(QByteArray body, int status)
{
    return text(std::move(body), "application/json", status);
}

ScriptedAnswer ScriptedAnswer::withStatus(int status, QByteArray body)
{
    // Decided before the body is moved from, as it depends on whether the body is empty.
    QByteArray contentType = body.isEmpty() ? QByteArray() : QByteArray("text/plain");
    return text(std::move(body), std::move(contentType), status);
}

ScriptedAnswer ScriptedAnswer::redirect(const QByteArray& location, int status)
{
    ScriptedAnswer answer;
    answer.status = status;
    answer.headers.append({ "Location", location });
    return answer;
}

ScriptedAnswer ScriptedAnswer::dropped()
{
    ScriptedAnswer answer;
    answer.dropBeforeAnswer = true;
    return answer;
}

ScriptedHttpServer::ScriptedHttpServer(QObject* parent)
    : ScriptedHttpServer(Transport::plain, parent)
{
}

ScriptedHttpServer::ScriptedHttpServer(Transport transport, QObject* parent)
    : QObject(parent)
    , m_server(nullptr)
    , m_transport(transport)
{
    if (transport == Transport::tls) {
        auto* server = new QSslServer(this);
        const SelfSignedCertificate identity = SelfSignedCertificate::create();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(identity.certificate);
        configuration.setPrivateKey(identity.privateKey);
        server->setSslConfiguration(configuration);
        m_certificate = identity.certificate;
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    m_defaultAnswer = ScriptedAnswer::withStatus(404, "not found");
    m_clock.start();
    // A tls server queues a connection only once its handshake is done; newConnection comes before that.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &ScriptedHttpServer::onNewConnection);
    m_server->listen(QHostAddress::LocalHost, 0);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    // Sockets are deleted here, while the members that their handlers use still exist.
    closeAllConnections();
}

bool ScriptedHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 ScriptedHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl ScriptedHttpServer::url(const QString& pathAndQuery) const
{
    const QString scheme = m_transport == Transport::tls ? QStringLiteral("https") : QStringLiteral("http");
    // The path is filled in last, so an escape in it such as "%20" is not taken for a place
    // marker.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(pathAndQuery));
}

QUrl ScriptedHttpServer::urlWithCredentials(
    const QString& user, const QString& password, const QString& pathAndQuery) const
{
    QUrl result = url(pathAndQuery);
    result.setUserName(user);
    result.setPassword(password);
    return result;
}

ScriptedHttpServer::Route& ScriptedHttpServer::routeFor(const QString& route)
{
    Route parsed;
    QString rest = route.trimmed();
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    // A route that starts with a slash has no method, so a space inside its path is left alone.
    if (space > 0 && !rest.startsWith(QLatin1Char('/'))) {
        parsed.method = rest.left(space).toLatin1().toUpper();
        rest = rest.mid(space + 1).trimmed();
    }
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        parsed.query = QUrlQuery(rest.mid(question + 1));
        rest = rest.left(question);
    }
    // Looked at after the query is cut off, so the star belongs to the end of the path and not to
    // a query value.
    if (rest.endsWith(QLatin1Char('*'))) {
        parsed.prefix = true;
        rest.chop(1);
    }
    parsed.path = rest;
    for (Route& existing : m_routes) {
        if (existing.method == parsed.method && existing.path == parsed.path && existing.prefix == parsed.prefix
            && existing.query.query(QUrl::FullyDecoded) == parsed.query.query(QUrl::FullyDecoded)) {
            return existing;
        }
    }
    m_routes.append(parsed);
    return m_routes.last();
}

void ScriptedHttpServer::enqueue(const QString& route, ScriptedAnswer answer)
{
    Route& target = routeFor(route);
    // A route has either a handler or queued answers; whichever was set last replaces the other.
    target.handler = nullptr;
    target.answers.append(std::move(answer));
}

void ScriptedHttpServer::enqueue(const QString& route, const QList<ScriptedAnswer>& answers)
{
    for (const ScriptedAnswer& answer : answers) {
        enqueue(route, answer);
    }
}

void ScriptedHttpServer::setHandler(const QString& route, Handler handler)
{
    Route& target = routeFor(route);
    target.answers.clear();
    target.handler = std::move(handler);
}

void ScriptedHttpServer::setDefaultAnswer(ScriptedAnswer answer)
{
    m_defaultAnswer = std::move(answer);
}

void ScriptedHttpServer::clearRoutes()
{
    m_routes.clear();
}

QList<RecordedRequest> ScriptedHttpServer::requests(const QString& path) const
{
    QList<RecordedRequest> result;
    for (const RecordedRequest& request : m_requests) {
        if (request.path == path) {
            result.append(request);
        }
    }
    return result;
}

std::optional<RecordedRequest> ScriptedHttpServer::lastRequest() const
{
    if (m_requests.isEmpty()) {
        return std::nullopt;
    }
    return m_requests.last();
}

bool ScriptedHttpServer::waitForRequests(int count, int timeoutMs)
{
    // Keeps the event loop running while it waits, which the server needs to receive anything.
    // Requests already in the list count towards count.
    return QTest::qWaitFor([this, count] { return m_requests.size() >= count; }, timeoutMs);
}

int ScriptedHttpServer::openConnectionCount() const
{
    int open = 0;
    for (const Connection* connection : m_connections) {
        if (connection->socket && connection->socket->state() == QAbstractSocket::ConnectedState) {
            ++open;
        }
    }
    return open;
}

void ScriptedHttpServer::closeAllConnections()
{
    // The list is emptied first, so nothing that happens during the deletions can change what the
    // loop walks over.
    for (Connection* connection : std::exchange(m_connections, {})) {
        QTcpSocket* socket = connection->socket;
        // The handlers are detached before the abort, so closing and deleting do not call back
        // into the server.
        connection->disconnect(this);
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

void ScriptedHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* connection = new Connection(socket, ++m_connectionCount);
        m_connections.append(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readRequests(connection); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The pointer is only compared with the list entries here; by this time the connection can
        // no longer be used.
        connect(connection, &QObject::destroyed, this, [this, connection] { m_connections.removeOne(connection); });
    }
}

void ScriptedHttpServer::readRequests(Connection* connection)
{
    QTcpSocket* socket = connection->socket;
    if (!socket) {
        return;
    }
    connection->buffer.append(socket->readAll());
    // The bytes are kept but not parsed; finishAnswer comes back for them when the current answer
    // is done.
    if (connection->answering) {
        return;
    }
    const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return;
    }
    const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            request.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
        }
    }
    // A missing Content-Length reads as 0. With the header end at 100 and a length of 20, the
    // request is whole at 124 bytes, as 4 belong to the blank line.
    const qint64 bodyLength = request.header("Content-Length").toLongLong();
    if (connection->buffer.size() < headerEnd + 4 + bodyLength) {
        return; // the rest of the body is still on its way
    }
    request.body = connection->buffer.mid(headerEnd + 4, bodyLength);
    // Takes out this request alone; bytes of a following one stay for the next round.
    connection->buffer.remove(0, headerEnd + 4 + bodyLength);

    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question >= 0 ? request.target.left(question) : request.target;
    // Decoded after the split at the question mark, so an escaped "%3F" stays part of the path.
    request.path = QUrl::fromPercentEncoding(rawPath);
    if (question >= 0) {
        request.query = QUrlQuery(QString::fromUtf8(request.target.mid(question + 1)));
    }
    request.receivedAtMs = m_clock.elapsed();
    request.connectionId = connection->id;
    m_requests.append(request);
    Q_EMIT requestReceived(request);

    // Set before play, which may finish at once and clear the flag again through finishAnswer.
    connection->answering = true;
    play(connection, request, answerFor(request));
}

ScriptedAnswer ScriptedHttpServer::answerFor(const RecordedRequest& request)
{
    Route* best = nullptr;
    for (Route& route : m_routes) {
        if (!route.method.isEmpty() && route.method != request.method.toUpper()) {
            continue;
        }
        const bool pathMatches = route.prefix ? request.path.startsWith(route.path) : request.path == route.path;
        if (!pathMatches) {
            continue;
        }
        bool queryMatches = true;
        for (const auto& [key, value] : route.query.queryItems(QUrl::FullyDecoded)) {
            // Items that the route does not name are ignored, so a route without a query matches a
            // request with one.
            if (!request.query.hasQueryItem(key) || request.query.queryItemValue(key, QUrl::FullyDecoded) != value) {
                queryMatches = false;
                break;
            }
        }
        // A route with nothing to give is passed over, which lets a less specific route or the
        // default answer take the request.
        if (!queryMatches || (!route.handler && route.answers.isEmpty())) {
            continue;
        }
        const auto specificity = [](const Route& r) {
            // A query item weighs 4, more than an exact path (2) and a method (1) together. "GET
            // /a" scores 3, "/a?x=1" scores 6 and "/a*" scores 0. The length of a prefix does not
            // count, and on a tie the route added first wins.
            return r.query.queryItems().size() * 4 + (r.prefix ? 0 : 2) + (r.method.isEmpty() ? 0 : 1);
        };
        if (!best || specificity(route) > specificity(*best)) {
            best = &route;
        }
    }
    if (!best) {
        return m_defaultAnswer;
    }
    if (best->handler) {
        return best->handler(request);
    }
    // The last answer stays in the queue and repeats: after 500 and 200 are queued, the first
    // request gets 500 and the later ones 200.
    return best->answers.size() > 1 ? best->answers.takeFirst() : best->answers.first();
}

void ScriptedHttpServer::play(Connection* connection, const RecordedRequest& request, ScriptedAnswer answer)
{
    QPointer<QTcpSocket> socket = connection->socket;
    if (!socket) {
        return;
    }
    if (answer.headerDelayMs > 0) {
        // The delay is set to 0 in the copy that the timer carries, so the second call goes on
        // instead of waiting again. The timer belongs to the connection and is dropped with it.
        const int delay = std::exchange(answer.headerDelayMs, 0);
        QTimer::singleShot(
            delay, connection, [this, connection, request, answer] { play(connection, request, answer); });
        return;
    }
    if (answer.dropBeforeAnswer) {
        socket->disconnectFromHost();
        return;
    }

    int status = answer.status;
    QByteArray body = answer.body;
    ScriptedHeaders headers;
    if (answer.honourRange && !request.range().isEmpty()) {
        const qint64 size = answer.body.size();
        // A range that cannot be parsed leaves the status and the whole body as scripted.
        if (const auto range = parseRange(request.range(), size)) {
            if (range->first >= size) {
                status = 416;
                body.clear();
                headers.append({ "Content-Range", "bytes */" + QByteArray::number(size) });
            } else {
                status = 206;
                // Both ends are inclusive, hence the 1: 100 to 199 is 100 bytes.
                body = answer.body.mid(range->first, range->second - range->first + 1);
                headers.append({ "Content-Range",
                    "bytes " + QByteArray::number(range->first) + '-' + QByteArray::number(range->second) + '/'
                        + QByteArray::number(size) });
            }
        }
    }
    if (answer.honourRange) {
        headers.append({ QByteArray("Accept-Ranges"), QByteArray("bytes") });
    }
    QByteArray contentType = answer.contentType;
    if (!answer.charset.isEmpty()) {
        contentType = (contentType.isEmpty() ? QByteArray("text/plain") : contentType) + "; charset=" + answer.charset;
    }
    if (!contentType.isEmpty()) {
        headers.append({ "Content-Type", contentType });
    }
    // A Content-Length among the scripted headers wins, then the declared length, then the
    // generated size, then the body. A declared length may differ from what is sent, which lets a
    // test announce more than arrives.
    if (!answer.omitContentLength && !hasHeader(answer.headers, "Content-Length")) {
        const qint64 length = answer.declaredLength >= 0 ? answer.declaredLength
            : answer.generatedBodyBytes >= 0             ? answer.generatedBodyBytes
                                                         : body.size();
        headers.append({ "Content-Length", QByteArray::number(length) });
    }
    // Without a length the client can tell the end of the body only by the close, so the
    // connection cannot be kept.
    const bool keepAlive = answer.keepAlive && !answer.omitContentLength;
    headers.append({ QByteArray("Connection"), QByteArray(keepAlive ? "keep-alive" : "close") });
    headers.append(answer.headers);

    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    socket->write(head);

    // Cleared after the headers are built, so HEAD reports the length that GET would.
    if (request.method == "HEAD") {
        body.clear();
    }
    // Generated bodies leave here, so the stall, drop, reset and trickle settings below do not
    // apply to them.
    if (answer.generatedBodyBytes >= 0 && request.method != "HEAD") {
        sendGeneratedBody(connection, body, answer.generatedBodyBytes, keepAlive);
        return;
    }
    enum class End { finish, stall, drop, reset };
    End end = End::finish;
    // The three checks run in turn on the body as already cut, and a later match replaces an
    // earlier one. Of 1000 bytes with a stall at 500, a drop at 200 wins, while a drop at 600 is
    // ignored. A stall at the full length is no stall, but a drop or reset there still ends the
    // connection.
    if (answer.stallAfterBytes >= 0 && answer.stallAfterBytes < body.size()) {
        body.truncate(answer.stallAfterBytes);
        end = End::stall;
    }
    if (answer.dropAfterBytes >= 0 && answer.dropAfterBytes <= body.size()) {
        body.truncate(answer.dropAfterBytes);
        end = End::drop;
    }
    if (answer.resetAfterBytes >= 0 && answer.resetAfterBytes <= body.size()) {
        body.truncate(answer.resetAfterBytes);
        end = End::reset;
    }
    const int piece = answer.trickleBytes > 0 ? answer.trickleBytes : int(std::max<qsizetype>(body.size(), 1));
    sendBody(connection, body, 0, piece, answer.trickleBytes > 0 ? answer.trickleIntervalMs : 0,
        [this, connection, socket, end, keepAlive] {
            // With trickling, this runs long after play returned, and the client may have gone by
            // then.
            if (!socket) {
                return;
            }
            switch (end) {
            case End::stall:
                socket->flush();
                break; // nothing more, the connection stays open until the client gives up
            case End::drop:
                socket->disconnectFromHost();
                break;
            case End::reset:
                resetOnceSent(socket);
                break;
            case End::finish:
                finishAnswer(connection, keepAlive);
                break;
            }
        });
}

// Sends one piece, then schedules itself for the next. 2500 bytes in pieces of 1000 go out at
// offsets 0, 1000 and 2000, and done follows the last piece without a further wait. If the
// connection goes away, its timer goes too and done is not called.
void ScriptedHttpServer::sendBody(
    Connection* connection, QByteArray payload, qsizetype offset, int piece, int intervalMs, std::function<void()> done)
{
    QPointer<QTcpSocket> socket = connection->socket;
    if (!socket) {
        return;
    }
    if (offset >= payload.size()) {
        done();
        return;
    }
    socket->write(payload.mid(offset, piece));
    // Pushes the piece out now, so that the client sees the pauses between pieces.
    socket->flush();
    const qsizetype next = offset + piece;
    if (next >= payload.size()) {
        done();
        return;
    }
    QTimer::singleShot(intervalMs, connection, [this, connection, payload, next, piece, intervalMs, done] {
        sendBody(connection, payload, next, piece, intervalMs, done);
    });
}

void ScriptedHttpServer::resetOnceSent(QTcpSocket* socket)
{
    // The bytes already written reach the client first; then a zero linger makes the close a reset.
    const auto reset = [socket] {
        linger abortive { 1, 0 };
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
        socket->abort();
    };
    socket->flush();
    if (socket->bytesToWrite() == 0) {
        reset();
        return;
    }
    // The system did not take everything at once, so the reset waits until the socket's buffer has
    // drained.
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, reset] {
        if (socket->bytesToWrite() == 0) {
            reset();
        }
    });
}

void ScriptedHttpServer::sendGeneratedBody(Connection* connection, QByteArray prefix, qint64 total, bool keepAlive)
{
    // Keeps about a megabyte queued on the socket and tops it up as the client reads: the body never exists
    // whole, here or in the socket's buffer.
    constexpr qint64 pieceBytes = 1024 * 1024;
    QPointer<QTcpSocket> socket = connection->socket;
    if (!socket)
        return;
    // Shared, because connect stores a copy of topUp: the copy and the direct call below must
    // count the same bytes.
    auto sent = std::make_shared<qint64>(0);
    const QByteArray filler(pieceBytes, ' ');
    // bytesWritten keeps coming after the last piece, and during later answers on a kept
    // connection; this stops the answer from being finished twice.
    auto done = std::make_shared<bool>(false);
    const auto topUp = [this, connection, socket, prefix, total, keepAlive, sent, filler, done] {
        if (!socket || *done)
            return;
        while (*sent < total && socket->bytesToWrite() < pieceBytes) {
            // The scripted body comes first and spaces fill up the rest. The last piece is cut so
            // that exactly total bytes are sent, even if the scripted body is longer.
            QByteArray piece = *sent < prefix.size() ? prefix.mid(*sent, pieceBytes) : filler;
            piece.truncate(std::min<qint64>(piece.size(), total - *sent));
            socket->write(piece);
            *sent += piece.size();
        }
        if (*sent >= total) {
            *done = true;
            finishAnswer(connection, keepAlive);
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, connection, topUp);
    topUp();
}

void ScriptedHttpServer::finishAnswer(Connection* connection, bool keepAlive)
{
    if (!connection->socket) {
        return;
    }
    if (!keepAlive) {
        // Closes only after the bytes still queued on the socket are written, so the answer is not
        // cut short.
        connection->socket->disconnectFromHost();
        return;
    }
    // Must be cleared before readRequests, which would otherwise return without parsing.
    connection->answering = false;
    // A request that arrived during the answer brings no new readyRead of its own, so it is picked
    // up here.
    if (!connection->buffer.isEmpty() || connection->socket->bytesAvailable() > 0) {
        readRequests(connection);
    }
}
