/*
 * Runs the sender's end of a Cast channel over a QSslSocket, turning JSON into frames and back.
 * open wires up the socket, waits for openEnded, sends CONNECT and starts the heartbeat; from then
 * on the socket's signals and the timer drive it. readFrames feeds m_reader and passes each
 * message to handle, which deals with heartbeats and closes itself, learns the application's
 * transport from receiver statuses and emits other JSON objects. m_state never leaves closed, so a
 * session serves one connection and a new one needs a new object.
 */
#include "casting/chromecast/ChromecastSession.h"

#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/BoundedJson.h"
#include "platform/SignalWait.h"

#include <QSslSocket>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

const QString castTag = QStringLiteral("cast");
const QString senderId = QStringLiteral("sender-0");
const QString receiverId = QStringLiteral("receiver-0");
const QString connectionNamespace = QStringLiteral("urn:x-cast:com.google.cast.tp.connection");
const QString heartbeatNamespace = QStringLiteral("urn:x-cast:com.google.cast.tp.heartbeat");
// One limit for the TCP connection and the TLS handshake together.
constexpr auto openTimeout = 8s;
// Receivers drop a sender that stays silent for long; a ping every few seconds keeps the channel up.

nlohmann::ordered_json typed(const char* type)
{
    nlohmann::ordered_json message = nlohmann::ordered_json::object();
    message["type"] = type;
    return message;
}

} // namespace

ChromecastSession::ChromecastSession(std::chrono::milliseconds heartbeat, QObject* parent)
    : QObject(parent)
    , m_heartbeatInterval(heartbeat)
{
}

ChromecastSession::~ChromecastSession() = default;

QString ChromecastSession::stateName(State state)
{
    switch (state) {
    case State::connecting:
        return QStringLiteral("connecting");
    case State::connected:
        return QStringLiteral("connected");
    case State::closed:
        break;
    }
    return QStringLiteral("closed");
}

QCoro::Task<> ChromecastSession::open(ChromecastDevice device)
{
    m_socket = new QSslSocket(this);
    // A client socket verifies its peer by default and would fail the handshake on a certificate
    // the device made itself.
    m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    QObject::connect(m_socket, &QSslSocket::encrypted, this, [this] { Q_EMIT openEnded(true); });
    // Errors matter here only while opening; an established channel that drops is reported through
    // disconnected.
    QObject::connect(m_socket, &QSslSocket::errorOccurred, this, [this] {
        if (m_state == State::connecting)
            Q_EMIT openEnded(false);
    });
    QObject::connect(m_socket, &QSslSocket::disconnected, this, [this] {
        if (m_state == State::connecting)
            Q_EMIT openEnded(false);
        else
            setState(State::closed);
    });
    QObject::connect(m_socket, &QSslSocket::readyRead, this, &ChromecastSession::readFrames);

    QPointer<ChromecastSession> self(this);
    // The wait is set up before the connection starts, so an immediate failure is not missed.
    SignalWait<bool> opened = waitForSignal(this, &ChromecastSession::openEnded, openTimeout);
    m_socket->connectToHostEncrypted(device.address.toString(), device.port);
    const std::optional<bool> ok = co_await opened;
    // Stopped while it was opening: the session has gone.
    if (!self)
        throw AppException(QStringLiteral("Could not connect to %1").arg(device.name));
    // An empty ok means the time ran out, false that the connection failed. The state is closed
    // when close() ran during the wait.
    if (!ok || !*ok || !m_socket->isEncrypted() || m_state == State::closed) {
        m_socket->abort();
        setState(State::closed);
        throw AppException(QStringLiteral("Could not connect to %1").arg(device.name));
    }
    // Uses write because send drops messages until the state is connected. The receiver expects
    // CONNECT before other messages from this sender.
    write(receiverId, connectionNamespace, typed("CONNECT"));
    m_heartbeat = new QTimer(this);
    m_heartbeat->setInterval(m_heartbeatInterval);
    QObject::connect(m_heartbeat, &QTimer::timeout, this, [this] {
        // A receiver that was unplugged or lost its network never closes the connection itself.
        if (++m_silentBeats > silentBeatsLimit) {
            AppLog::log(castTag, QStringLiteral("receiver stopped answering; closing"));
            m_socket->abort();
            // abort may already have set closed through the disconnected handler; setState ignores
            // the repeat.
            setState(State::closed);
            return;
        }
        write(receiverId, heartbeatNamespace, typed("PING"));
    });
    m_heartbeat->start();
    // Set last, so that nothing given to send can go out ahead of CONNECT.
    setState(State::connected);
}

void ChromecastSession::send(const QString& nameSpace, nlohmann::ordered_json message)
{
    if (m_state != State::connected)
        return;
    // Ids count up from 1 within a session; a caller's own id is kept.
    if (!message.contains("requestId"))
        message["requestId"] = ++m_nextRequestId;
    const bool toApplication = nameSpace != receiverNamespace && !m_transport.isEmpty();
    write(toApplication ? m_transport : receiverId, nameSpace, message);
}

void ChromecastSession::close()
{
    if (m_state == State::closed)
        return;
    // While still connecting no virtual connection exists, so there is nothing to say goodbye to.
    if (m_state == State::connected) {
        if (!m_transport.isEmpty())
            write(m_transport, connectionNamespace, typed("CLOSE"));
        write(receiverId, connectionNamespace, typed("CLOSE"));
        m_socket->flush();
    }
    // Comes after the goodbyes, because write refuses once closed, and before the disconnect, so
    // that the disconnected handler finds the state final and reports nothing more.
    setState(State::closed);
    if (m_socket)
        m_socket->disconnectFromHost();
}

void ChromecastSession::write(
    const QString& destination, const QString& nameSpace, const nlohmann::ordered_json& message)
{
    if (!m_socket || m_state == State::closed)
        return;
    const std::string text = message.dump();
    m_socket->write(encodeCastFrame({ senderId, destination, nameSpace, QByteArray::fromStdString(text) }));
}

void ChromecastSession::readFrames()
{
    // Whatever bytes arrive prove the receiver alive, not just a PONG.
    m_silentBeats = 0;
    m_reader.append(m_socket->readAll());
    while (std::optional<CastMessage> frame = m_reader.next()) {
        handle(*frame);
        // Handling a message can close the session, by a CLOSE or by a slot that calls close();
        // the messages behind it must then not be delivered.
        if (m_state == State::closed)
            return;
    }
    // Checked after the loop, so whole messages ahead of the bad frame are still handled.
    if (m_reader.isBroken()) {
        AppLog::log(castTag, QStringLiteral("receiver sent a malformed or oversized frame; closing"));
        m_socket->abort();
        setState(State::closed);
    }
}

void ChromecastSession::handle(const CastMessage& frame)
{
    const std::optional<nlohmann::ordered_json> parsed = BoundedJson::tryParse(frame.payload);
    // A well-formed frame whose payload is not a JSON object is skipped and the channel stays up,
    // unlike a malformed frame.
    if (!parsed || !parsed->is_object())
        return;
    const nlohmann::ordered_json& message = *parsed;
    const auto typeIt = message.find("type");
    const std::string type = typeIt != message.end() && typeIt->is_string() ? typeIt->get<std::string>() : "";

    if (frame.nameSpace == heartbeatNamespace) {
        // The answer goes back to whoever pinged, which may be the application and not the
        // receiver.
        if (type == "PING")
            write(frame.sourceId, heartbeatNamespace, typed("PONG"));
        return;
    }
    if (frame.nameSpace == connectionNamespace) {
        if (type == "CLOSE") {
            // A close from the application ends only its virtual connection: send falls back to
            // the receiver, and a later status can connect to an application again. A close from
            // the receiver ends the whole session.
            if (frame.sourceId == m_transport) {
                m_transport.clear();
            } else if (frame.sourceId == receiverId) {
                m_socket->disconnectFromHost();
                setState(State::closed);
            }
        }
        return;
    }
    if (frame.nameSpace == receiverNamespace && type == "RECEIVER_STATUS") {
        // Route to the default media receiver once it runs; another application on the receiver is left alone.
        QString transport;
        const auto status = message.find("status");
        if (status != message.end() && status->is_object()) {
            const auto applications = status->find("applications");
            if (applications != status->end() && applications->is_array()) {
                for (const auto& application : *applications) {
                    if (!application.is_object())
                        continue;
                    const auto appId = application.find("appId");
                    const auto transportId = application.find("transportId");
                    if (appId != application.end() && appId->is_string()
                        && QString::fromStdString(appId->get<std::string>()) == defaultMediaReceiver
                        && transportId != application.end() && transportId->is_string())
                        transport = QString::fromStdString(transportId->get<std::string>());
                }
            }
        }
        // Statuses repeat, so CONNECT is sent only for a transport id that differs from the
        // current one. A status that does not list our application leaves m_transport as it is.
        if (!transport.isEmpty() && transport != m_transport) {
            m_transport = transport;
            write(m_transport, connectionNamespace, typed("CONNECT"));
        }
    }
    // Emitted after the CONNECT above, because the controller sends LOAD from this signal and the
    // application has to be connected first.
    Q_EMIT messageReceived(message);
}

void ChromecastSession::setState(State state)
{
    // A repeated state emits nothing, so paths that both abort the socket and set closed give one
    // stateChanged.
    if (m_state == state || m_state == State::closed)
        return;
    m_state = state;
    // The timer does not exist yet when the session closes before open has finished.
    if (state == State::closed && m_heartbeat)
        m_heartbeat->stop();
    Q_EMIT stateChanged(state);
}
