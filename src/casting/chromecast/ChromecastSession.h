#pragma once

#include "casting/chromecast/CastFrames.h"
#include "casting/chromecast/MdnsMessages.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QSslSocket;
class QTimer;

// The sender side of one Cast channel: a TLS connection to a receiver, the virtual connections to the receiver
// and to the launched application, heartbeats, request ids and the routing of messages. The controller sees
// JSON objects on namespaces and a state that ends in closed.
//
// A receiver's certificate is made by the device itself and chains to no authority we could check against, so
// the channel is encrypted but the receiver is not authenticated; anything that answers the search as a
// receiver is trusted as one.
class ChromecastSession : public QObject
{
    Q_OBJECT
public:
    enum class State { connecting, connected, closed };

    static inline const QString receiverNamespace = QStringLiteral("urn:x-cast:com.google.cast.receiver");
    static inline const QString mediaNamespace = QStringLiteral("urn:x-cast:com.google.cast.media");
    // The published id of the default media receiver, the only application we launch and load into.
    static inline const QString defaultMediaReceiver = QStringLiteral("CC1AD845");

    // Heartbeats go out this often; a receiver that sends nothing for three of them is taken as gone.
    static constexpr std::chrono::milliseconds defaultHeartbeat { 5000 };
    static constexpr int silentBeatsLimit = 3;

    explicit ChromecastSession(std::chrono::milliseconds heartbeat = defaultHeartbeat, QObject* parent = nullptr);
    ~ChromecastSession() override;

    // Opens the TLS connection and the virtual connection to the receiver. Raises AppException when the
    // receiver cannot be reached within a few seconds.
    QCoro::Task<> open(ChromecastDevice device);
    State state() const { return m_state; }
    static QString stateName(State state);

    // Sends message on nameSpace: with a request id added when it has none, to the launched default media
    // receiver once a receiver status listed it, else to the receiver. Receiver-namespace messages always go to
    // the receiver. Nothing once closed.
    void send(const QString& nameSpace, nlohmann::ordered_json message);
    // The transport id of the launched default media receiver; empty until a receiver status lists it.
    QString applicationTransport() const { return m_transport; }
    // Says goodbye on the virtual connections and closes the channel. Never raises.
    void close();

Q_SIGNALS:
    void stateChanged(ChromecastSession::State state);
    // An incoming JSON object of the receiver or the application (heartbeats and connection messages excluded).
    void messageReceived(const nlohmann::ordered_json& message);
    // Internal: the TLS handshake ended (true) or the connection failed (false).
    void openEnded(bool ok);

private:
    void readFrames();
    void handle(const CastMessage& frame);
    void write(const QString& destination, const QString& nameSpace, const nlohmann::ordered_json& message);
    void setState(State state);

    QSslSocket* m_socket = nullptr;
    std::chrono::milliseconds m_heartbeatInterval;
    QTimer* m_heartbeat = nullptr;
    // Heartbeats sent since the receiver last sent anything.
    int m_silentBeats = 0;
    CastFrameReader m_reader;
    State m_state = State::connecting;
    QString m_transport;
    qint64 m_nextRequestId = 0;
};
