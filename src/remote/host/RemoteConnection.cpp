/*
 * Takes a phone's WebSocket from its first frame to sealed traffic. Text frames enter through
 * onFrame(), which branches on whether m_channel is set. Before that, a hello stores both nonces
 * and is answered with a challenge, and a prove checks an HMAC over those nonces with the secret
 * the host supplies. Afterwards frames go to onSealed(), which decrypts them and hands the
 * commands to the host. A prove needs an earlier hello on the same connection. Disconnects, socket
 * errors, the pairing deadline and failed handshakes end in close().
 */
#include "remote/host/RemoteConnection.h"

#include "core/log/AppLog.h"
#include "platform/RandomSource.h"
#include "remote/host/PairingHost.h"
#include "remote/protocol/RemoteCrypto.h"
#include "remote/protocol/RemoteMessage.h"

#include <QWebSocket>

using nlohmann::ordered_json;

namespace {

const QString logTag = QStringLiteral("remote");

// The type is checked before get(), which throws on a mismatch. A missing key and a value that is
// not a string both come back as none, so callers treat them alike.
std::optional<QString> textOf(const ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

ordered_json denied(const char* reason)
{
    ordered_json object = ordered_json::object();
    object["t"] = "denied";
    object["reason"] = reason;
    return object;
}

} // namespace

RemoteConnection::RemoteConnection(PairingHost& host, QWebSocket* socket, std::chrono::milliseconds proveTimeout)
    : m_host(host)
    , m_socket(socket)
    , m_peerAddress(socket->peerAddress())
{
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(RemoteFrames::maxFrameBytes);
    // A message can be split over several frames, so the frame limit alone would not bound the
    // size of a whole message.
    socket->setMaxAllowedIncomingMessageSize(RemoteFrames::maxFrameBytes);
    connect(socket, &QWebSocket::textMessageReceived, this, &RemoteConnection::onFrame);
    // A failing socket may report both an error and a disconnect; close() acts on the first and
    // ignores the second.
    connect(socket, &QWebSocket::disconnected, this, &RemoteConnection::close);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &RemoteConnection::close);
    m_proveDeadline.setSingleShot(true);
    connect(&m_proveDeadline, &QTimer::timeout, this, &RemoteConnection::close);
    // Runs from construction and is not restarted by a hello or a wrong proof, so the whole
    // handshake has to fit in it.
    m_proveDeadline.start(proveTimeout);
}

RemoteConnection::~RemoteConnection() = default;

bool RemoteConnection::sendSealed(const QString& text)
{
    if (!m_channel || m_closed)
        return false;
    const auto envelope = m_channel->seal(text);
    if (!envelope) {
        // No fresh nonce (or the counter is spent): this session can send nothing more, so it ends.
        AppLog::log(logTag, QStringLiteral("could not seal a message — connection closed"));
        close();
        return false;
    }
    sendJson(envelope->toJson());
    return true;
}

void RemoteConnection::sendJson(const ordered_json& object)
{
    if (m_socket && !m_closed)
        m_socket->sendTextMessage(QString::fromUtf8(RemoteFrames::write(object)));
}

void RemoteConnection::close()
{
    if (m_closed)
        return;
    // Set before the signal is emitted, so a slot or socket signal that leads back here returns at
    // once and later sends are dropped.
    m_closed = true;
    m_proveDeadline.stop();
    Q_EMIT closed(this);
    if (m_socket) {
        // The socket may be inside its own signal; it goes with this object, later.
        m_socket->disconnect(this);
        // A socket the phone already closed has nothing left to send a closing frame on.
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->close();
    }
    // Deferred because close() can be reached from a socket signal or a frame handler that is
    // still running on this object.
    deleteLater();
}

void RemoteConnection::onFrame(const QString& text)
{
    if (m_closed)
        return;
    RemoteFrames::Frame frame = RemoteFrames::read(text.toUtf8());
    if (frame.kind == RemoteFrames::FrameKind::tooDeep) {
        close();
        return;
    }
    if (frame.kind != RemoteFrames::FrameKind::object)
        return;
    // Once the channel is set, frames are no longer dispatched by type, so a plain hello or prove
    // cannot restart the handshake.
    if (m_channel) {
        onSealed(frame.object);
        return;
    }
    const auto type = textOf(frame.object, "t");
    if (type == QLatin1String("hello"))
        onHello(frame.object);
    else if (type == QLatin1String("prove"))
        onProve(frame.object);
    else
        close();
}

void RemoteConnection::onHello(const ordered_json& message)
{
    const auto clientNonce = RemoteCrypto::decodeBase64Url(textOf(message, "cn"));
    if (!clientNonce || clientNonce->size() < RemoteCrypto::nonceBytes) {
        close();
        return;
    }
    const auto hostNonce = m_host.random().secureRandomBytes(RemoteCrypto::nonceBytes);
    if (!hostNonce) {
        abortPairing();
        return;
    }
    // A repeated hello replaces both nonces, so a later proof has to match the latest challenge;
    // m_badProofs keeps its count.
    m_clientNonce = *clientNonce;
    m_hostNonce = *hostNonce;
    m_deviceName = textOf(message, "dev").value_or(QStringLiteral("Phone"));
    m_clientId = textOf(message, "cid").value_or(QString());
    ordered_json challenge = ordered_json::object();
    challenge["t"] = "challenge";
    challenge["hn"] = RemoteCrypto::encodeBase64Url(*m_hostNonce).toStdString();
    challenge["v"] = 1;
    challenge["pairing"] = m_host.isPairingWindowOpen();
    sendJson(challenge);
}

void RemoteConnection::onProve(const ordered_json& message)
{
    const auto proof = RemoteCrypto::decodeBase64Url(textOf(message, "p"));
    if (!m_clientNonce || !m_hostNonce || !proof) {
        close();
        return;
    }
    const QString deviceId = textOf(message, "id").value_or(QString());
    const bool newPhone = deviceId.isEmpty();
    // Looked up when the proof arrives, because the window may have closed since the challenge
    // reported it open.
    const auto attempt = m_host.attemptFor(deviceId);
    if (!attempt) {
        sendJson(denied("not_pairing"));
        close();
        return;
    }
    const QByteArray expected
        = RemoteCrypto::pairingProof(*m_clientNonce, *m_hostNonce, RemoteCrypto::ProofRole::client, attempt->secret);
    if (!RemoteCrypto::constantTimeEquals(expected, *proof)) {
        ++m_badProofs;
        // The short-circuit keeps a known phone's wrong proofs from counting against the window.
        // When a new phone's proof closes the window, the connection ends without a denied reply.
        if (newPhone && m_host.countBadWindowProof()) {
            close();
            return;
        }
        sendJson(denied("bad_proof"));
        // With the limit at 3, the first and second wrong proofs are answered and the connection
        // stays open; the third is answered and then closes it.
        if (m_badProofs >= PairingHost::maxBadConnectionProofs)
            close();
        return;
    }

    // Everything random is drawn before anything is stored or sent: a source that fails leaves the screen as it
    // was (no record, the window still open) and the phone without a reply.
    std::optional<PairedDevice> device = attempt->device;
    if (newPhone)
        device = m_host.makeNewDevice(m_deviceName, m_clientId);
    if (!device) {
        abortPairing();
        return;
    }
    RemoteChannel channel(RemoteCrypto::deriveSessionKey(*m_clientNonce, *m_hostNonce, attempt->secret),
        RemoteDirection::screenToPhone, m_host.random());
    ordered_json paired = ordered_json::object();
    paired["t"] = "paired";
    // Shows the phone that the screen knows the secret too; the host role makes this value differ
    // from the proof the phone sent.
    paired["hp"] = RemoteCrypto::encodeBase64Url(
        RemoteCrypto::pairingProof(*m_clientNonce, *m_hostNonce, RemoteCrypto::ProofRole::host, attempt->secret))
                       .toStdString();
    if (newPhone) {
        // The token is the phone's lasting secret: it travels only sealed under the new session.
        RemoteMessage credentials;
        credentials.type = QStringLiteral("token");
        credentials.payload["token"] = RemoteCrypto::encodeBase64Url(device->token).toStdString();
        const auto sealed = channel.seal(credentials.encode());
        if (!sealed) {
            abortPairing();
            return;
        }
        paired["id"] = device->id.toStdString();
        paired["sealed"] = sealed->toJson();
        // Comes after sealing, since a record whose token could not be sent would be of no use to
        // the phone.
        m_host.addNewDevice(*device);
    }
    paired["name"] = device->name.toStdString();
    // The channel that sealed the token is moved in rather than derived again, so its state
    // carries on. From here isPaired() is true, yet the reply below still leaves as plain JSON
    // through sendJson().
    m_channel.emplace(std::move(channel));
    m_deviceId = device->id;
    m_proveDeadline.stop();
    sendJson(paired);
    AppLog::log(logTag, QStringLiteral("paired with ") + device->name);
}

void RemoteConnection::abortPairing()
{
    AppLog::log(logTag, QStringLiteral("random source failed — pairing aborted"));
    close();
}

// A frame that fails to parse, open or decode is dropped without a reply and the connection stays
// up. m_channel is dereferenced unchecked because onFrame() calls this only when it is set.
void RemoteConnection::onSealed(const ordered_json& object)
{
    const auto envelope = SealedEnvelope::fromJson(object);
    if (!envelope)
        return;
    const auto text = m_channel->open(*envelope);
    if (!text)
        return;
    const auto message = RemoteMessage::parse(*text);
    if (!message)
        return;
    m_host.deliver(*message);
}
