#pragma once

#include "remote/protocol/SealedEnvelope.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <optional>

class PairingHost;
class QWebSocket;

// One phone's WebSocket on the screen: unpaired (hello, challenge, prove in plain JSON), then paired (sealed
// envelopes only), then closed. It owns its socket; the host owns it and drops it from its list the moment it
// closes. Everything runs on the event loop; no call throws.
class RemoteConnection : public QObject
{
    Q_OBJECT
public:
    RemoteConnection(PairingHost& host, QWebSocket* socket, std::chrono::milliseconds proveTimeout);
    ~RemoteConnection() override;

    bool isPaired() const { return m_channel.has_value(); }
    const QString& deviceName() const { return m_deviceName; }
    const QString& clientId() const { return m_clientId; }
    // The paired device's id, once a prove succeeded (new or known phone).
    const QString& deviceId() const { return m_deviceId; }
    // Where the connection comes from, kept from its start (a closed socket no longer knows).
    const QHostAddress& peerAddress() const { return m_peerAddress; }

    // Seals text for the phone and sends it; false when unpaired or the sealing failed.
    bool sendSealed(const QString& text);
    // Sends one JSON object as a text frame; failures are ignored.
    void sendJson(const nlohmann::ordered_json& object);
    // Leaves the host's list and closes the socket; harmless twice.
    void close();

Q_SIGNALS:
    void closed(RemoteConnection* connection);

private:
    void onFrame(const QString& text);
    void onHello(const nlohmann::ordered_json& message);
    void onProve(const nlohmann::ordered_json& message);
    void onSealed(const nlohmann::ordered_json& object);
    // The random source failed mid-way: the attempt ends without a reply and nothing of it is kept.
    void abortPairing();

    PairingHost& m_host;
    QPointer<QWebSocket> m_socket;
    QHostAddress m_peerAddress;
    // Closes a connection that has not paired in time, so idle strangers cannot hold the unpaired places.
    QTimer m_proveDeadline;
    std::optional<QByteArray> m_clientNonce;
    std::optional<QByteArray> m_hostNonce;
    std::optional<RemoteChannel> m_channel;
    QString m_deviceName = QStringLiteral("Phone");
    QString m_clientId;
    QString m_deviceId;
    int m_badProofs = 0;
    bool m_closed = false;
};
