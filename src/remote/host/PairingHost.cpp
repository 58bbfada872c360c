/*
 * Serves a health check and the phones' WebSocket upgrades on one TCP port, and holds the pairing
 * secret, the paired devices and the open connections. A raw socket waits in m_pendingRequests
 * until onRequestBytes has its whole request head; it is then answered directly or passed to
 * m_webSockets, and onWebSocket wraps each finished upgrade in a RemoteConnection. Pairing needs
 * an open window, whose secret attemptFor gives out for an empty device id, while known devices
 * use their own token. openPairingWindow starts the server itself if needed, because the offer
 * contains the bound port.
 */
#include "remote/host/PairingHost.h"

#include "core/log/AppLog.h"
#include "platform/RandomSource.h"
#include "remote/host/RemoteConnection.h"
#include "remote/protocol/RemoteCrypto.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace {

const QString logTag = QStringLiteral("remote");

// A request head longer than this is no phone's and no health check's.
constexpr qsizetype maxRequestHeadBytes = 8 * 1024;
// Sockets still sending their request head at once; more are dropped at once. One peer address gets only a
// share, so a host holding half-sent requests cannot keep "/health" and pairing from every other phone.
constexpr int maxPendingRequests = 16;
constexpr int maxPendingRequestsPerPeer = 4;

struct RequestHead
{
    QByteArray path;
    bool upgrade = false;
    bool hasOrigin = false;
};

// Gives nothing until the blank line that ends the head has arrived. The caller only peeks, so the
// next call sees the same bytes plus the new ones.
std::optional<RequestHead> readHead(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    RequestHead head;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // For "GET /health?x=1 HTTP/1.1" the target is "/health?x=1" and the path "/health". A line
    // without a second word gives an empty target, not an error.
    QByteArray target = requestLine.value(1);
    const qsizetype query = target.indexOf('?');
    head.path = query < 0 ? target : target.left(query);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // Name and value are lower-cased, so "Upgrade: WebSocket" is recognised in any spelling.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed().toLower();
        if (name == "upgrade" && value.contains("websocket"))
            head.upgrade = true;
        else if (name == "origin")
            head.hasOrigin = true;
    }
    return head;
}

void answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& contentType, const QByteArray& body)
{
    QByteArray response = "HTTP/1.1 " + status + "\r\n";
    if (!contentType.isEmpty())
        response += "Content-Type: " + contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // The head was only peeked at and is still in the read buffer, so it is taken out here.
    socket->readAll();
    socket->write(response);
    // Unlike abort(), this lets the written response go out before the socket closes.
    socket->disconnectFromHost();
}

} // namespace

// Members are initialised in declaration order and m_random reads m_options, not the moved-from
// parameter, so m_options has to be declared ahead of it.
PairingHost::PairingHost(PreferenceStore& preferences, Options options, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_options(std::move(options))
    , m_random(m_options.random ? *m_options.random : RandomSource::system())
{
    m_windowTimer.setSingleShot(true);
    connect(&m_windowTimer, &QTimer::timeout, this, &PairingHost::closePairingWindow);
}

PairingHost::~PairingHost()
{
    // The connections are children, deleted by the QObject base after this class's members are
    // gone; a closed signal at that point must not reach dropConnection.
    for (RemoteConnection* connection : std::as_const(m_connections))
        connection->disconnect(this);
}

bool PairingHost::start()
{
    if (m_server)
        return true;
    m_devices = PairedDevices::load(m_preferences);
    auto* server = new QTcpServer(this);
    bool bound = false;
    // Takes the first free port in order: with firstPort 47654 and portCount 3 it tries 47654,
    // 47655 and 47656.
    for (int i = 0; i < m_options.portCount && !bound; ++i)
        bound = server->listen(m_options.bindAddress, quint16(m_options.firstPort + i));
    if (!bound) {
        delete server;
        AppLog::log(logTag, QStringLiteral("could not bind any port for the remote host"));
        return false;
    }
    // Set only after a successful bind, so a failed start can be tried again.
    m_server = server;
    connect(m_server, &QTcpServer::newConnection, this, &PairingHost::onNewTcpConnection);
    // This server does not listen itself; it gets its sockets from onRequestBytes through
    // handleConnection.
    m_webSockets = new QWebSocketServer(QStringLiteral("kelvora"), QWebSocketServer::NonSecureMode, this);
    m_webSockets->setHandshakeTimeout(m_options.proveTimeout);
    connect(m_webSockets, &QWebSocketServer::newConnection, this, &PairingHost::onWebSocket);
    AppLog::log(logTag, QStringLiteral("host listening on ") + QString::number(m_server->serverPort()));
    return true;
}

quint16 PairingHost::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void PairingHost::onNewTcpConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Drops the entries of sockets deleted meanwhile, because the count below dereferences
        // each entry.
        m_pendingRequests.removeAll(nullptr);
        const QHostAddress peer = socket->peerAddress();
        const auto fromPeer = std::count_if(m_pendingRequests.begin(), m_pendingRequests.end(),
            [&peer](const QPointer<QTcpSocket>& pending) { return pending->peerAddress().isEqual(peer); });
        // The new socket is not in the list yet, so four from one address may wait and the fifth
        // is aborted.
        if (m_pendingRequests.size() >= maxPendingRequests || fromPeer >= maxPendingRequestsPerPeer) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_pendingRequests.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequestBytes(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A request head that never completes must not hold its place.
        QPointer<QTcpSocket> alive(socket);
        // A socket whose head was complete has left the list by now, so this timer does not cut
        // off an upgraded connection; alive is null if the socket was deleted.
        QTimer::singleShot(m_options.proveTimeout, this, [this, alive] {
            if (alive && m_pendingRequests.contains(alive)) {
                m_pendingRequests.removeAll(alive);
                alive->abort();
                alive->deleteLater();
            }
        });
    }
}

void PairingHost::onRequestBytes(QTcpSocket* socket)
{
    // Peeked, not read, because the WebSocket server has to read the same request for its
    // handshake. The four extra bytes leave room for the closing blank line after a head of
    // exactly 8192 bytes.
    const QByteArray bytes = socket->peek(maxRequestHeadBytes + 4);
    const auto head = readHead(bytes);
    if (!head) {
        if (bytes.size() > maxRequestHeadBytes) {
            m_pendingRequests.removeAll(socket);
            socket->disconnect(this);
            answer(socket, "431 Request Header Fields Too Large", {}, {});
        }
        return;
    }
    m_pendingRequests.removeAll(socket);
    // Removes only connections whose receiver is this host. The deleteLater bound to the socket
    // itself stays and frees it after an answer.
    socket->disconnect(this);
    if (head->path == "/health") {
        answer(socket, "200 OK", "application/json", remoteHealthBody);
    } else if (head->upgrade) {
        if (head->hasOrigin) {
            // A web page in a browser always sends an Origin; our phone client never does.
            answer(socket, "403 Forbidden", {}, {});
        } else if (!roomForUnpaired(socket->peerAddress())) {
            answer(socket, "503 Service Unavailable", {}, {});
        } else {
            // The WebSocket server handles the socket from here on, so the deletion set up for
            // plain requests must not run on it as well.
            QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            m_webSockets->handleConnection(socket);
        }
    } else {
        answer(socket, "404 Not Found", {}, {});
    }
}

void PairingHost::onWebSocket()
{
    while (QWebSocket* socket = m_webSockets->nextPendingConnection()) {
        // Upgrades that raced past the check above are held to the same limits here.
        if (!roomForUnpaired(socket->peerAddress())) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        auto* connection = new RemoteConnection(*this, socket, m_options.proveTimeout);
        connection->setParent(this);
        // m_connections holds raw pointers, so a connection has to leave the list when it closes.
        connect(connection, &RemoteConnection::closed, this, &PairingHost::dropConnection);
        m_connections.append(connection);
    }
}

void PairingHost::dropConnection(RemoteConnection* connection)
{
    m_connections.removeAll(connection);
}

int PairingHost::unpairedConnectionCount() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(),
        [](const RemoteConnection* connection) { return !connection->isPaired(); }));
}

int PairingHost::unpairedConnectionCount(const QHostAddress& peer) const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(), [&peer](const RemoteConnection* connection) {
        return !connection->isPaired() && connection->peerAddress().isEqual(peer);
    }));
}

// The newcomer is not counted yet, hence the strict comparisons: with a limit of 2 per peer the
// second is admitted and the third refused. Paired connections take no place.
bool PairingHost::roomForUnpaired(const QHostAddress& peer) const
{
    return unpairedConnectionCount() < m_options.maxUnpairedConnections
        && unpairedConnectionCount(peer) < m_options.maxUnpairedConnectionsPerPeer;
}

std::optional<PairingOffer> PairingHost::openPairingWindow(const QString& screenName)
{
    if (!start())
        return std::nullopt;
    const auto address = m_options.lanAddress ? m_options.lanAddress() : std::nullopt;
    if (!address)
        return std::nullopt;
    const auto secret = m_random.secureRandomBytes(RemoteCrypto::pairingSecretBytes);
    if (!secret) {
        AppLog::log(logTag, QStringLiteral("random source failed — pairing window not opened"));
        return std::nullopt;
    }
    // Opening again replaces the secret of a window still open, so a code shown earlier stops
    // working; the count of bad proofs and the timer start afresh.
    m_pairingSecret = *secret;
    m_badAttempts = 0;
    m_windowTimer.start(m_options.pairingWindow);
    return PairingOffer { *address, int(port()), *secret, screenName, 1 };
}

// Without the secret attemptFor finds nothing for a first pairing, while devices already paired
// can still reconnect.
void PairingHost::closePairingWindow()
{
    m_windowTimer.stop();
    m_pairingSecret.reset();
}

QString PairingHost::linkOf(const PairingOffer& offer)
{
    return pairingLinkText(offer.host, offer.port, offer.secret, offer.name, offer.version);
}

// Picks the secret that a proof is checked against. An empty id means a first pairing and needs an
// open window; a known id gives that device's token whether or not a window is open, and an
// unknown one gives nothing.
std::optional<PairingHost::Attempt> PairingHost::attemptFor(const QString& deviceId) const
{
    if (deviceId.isEmpty()) {
        if (!m_pairingSecret)
            return std::nullopt;
        return Attempt { *m_pairingSecret, std::nullopt };
    }
    for (const PairedDevice& device : m_devices) {
        if (device.id == deviceId)
            return Attempt { device.token, device };
    }
    return std::nullopt;
}

// True when this proof closed the window. If maxBadWindowProofs were 5, four calls would return
// false and the fifth true.
bool PairingHost::countBadWindowProof()
{
    ++m_badAttempts;
    if (m_badAttempts < maxBadWindowProofs)
        return false;
    AppLog::log(logTag, QStringLiteral("too many bad pairing attempts — window closed"));
    closePairingWindow();
    return true;
}

// Only builds the device; until addNewDevice is called, the list and the preferences stay as they
// were.
std::optional<PairedDevice> PairingHost::makeNewDevice(const QString& name, const QString& clientId)
{
    const auto id = m_random.secureRandomBytes(RemoteCrypto::idBytes);
    const auto token = m_random.secureRandomBytes(RemoteCrypto::deviceTokenBytes);
    if (!id || !token)
        return std::nullopt;
    return PairedDevice { RemoteCrypto::encodeBase64Url(*id), name, *token, QDateTime::currentDateTime(), clientId };
}

void PairingHost::addNewDevice(const PairedDevice& device)
{
    // A phone that pairs again replaces its old entry, whose token stops working. Empty client ids
    // are not matched, or phones without one would push each other out.
    if (!device.clientId.isEmpty()) {
        m_devices.removeIf([&device](const PairedDevice& known) { return known.clientId == device.clientId; });
    }
    m_devices.append(device);
    // Stored before the phone hears of it: a phone never holds a token the screen forgot.
    PairedDevices::save(m_preferences, m_devices);
    // One window pairs one phone; the next needs a new code.
    closePairingWindow();
    Q_EMIT phonePaired(device.name);
}

void PairingHost::deliver(const RemoteMessage& message)
{
    if (m_commandSink)
        m_commandSink(message);
}

void PairingHost::broadcastState(const nlohmann::ordered_json& state)
{
    if (m_connections.isEmpty())
        return;
    RemoteMessage message;
    message.type = QStringLiteral("state");
    // A state that is not an object goes out as an empty one, so the payload is an object in each
    // case.
    message.payload = state.is_object() ? state : nlohmann::ordered_json::object();
    const QString text = message.encode();
    // A connection that closes during the loop leaves m_connections through dropConnection, so the
    // loop runs over a copy.
    const QList<RemoteConnection*> connections = m_connections;
    for (RemoteConnection* connection : connections) {
        if (connection->isPaired())
            connection->sendSealed(text);
    }
}

void PairingHost::forgetDevice(const QString& deviceId)
{
    // Removed before its connections are closed, so a phone that reconnects at once no longer
    // finds its token in attemptFor.
    m_devices.removeIf([&deviceId](const PairedDevice& device) { return device.id == deviceId; });
    PairedDevices::save(m_preferences, m_devices);
    const QList<RemoteConnection*> connections = m_connections;
    for (RemoteConnection* connection : connections) {
        if (connection->deviceId() == deviceId)
            connection->close();
    }
}
