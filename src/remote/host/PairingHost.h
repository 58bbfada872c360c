#pragma once

#include "core/input/PairingLink.h"
#include "remote/host/PairedDevice.h"
#include "remote/protocol/RemoteMessage.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class PreferenceStore;
class RandomSource;
class QTcpServer;
class QTcpSocket;
class QWebSocketServer;
class RemoteConnection;

// The screen's side of the phone remote: a small HTTP server on the local network that answers "/health",
// upgrades WebSocket requests, pairs new phones during a short pairing window, recognises phones that paired
// before by their token, hands every decrypted command to the command sink and sends the player's state to every
// paired phone.
//
// What a stranger on the network can do is bounded: an upgrade that carries an Origin header (any web page in a
// browser) is refused with 403; at most a few requests may still be sending their head and a few unpaired
// connections exist at once, each closed when it has not finished in time, and one peer address holds only a
// small share of either, so a host that opens many and sends nothing leaves room for every other phone; frames
// over 64 KiB and JSON nested deeper than 64 levels close the connection; five wrong proofs close the window.
//
// One per process, on the event loop; it listens from the first successful start until it is destroyed. Log lines
// go to AppLog under "remote". Nothing here throws.
class PairingHost : public QObject
{
    Q_OBJECT
public:
    // An interface name and one of its IPv4 addresses.
    using LanAddressFinder = std::function<std::optional<QString>()>;
    using CommandSink = std::function<void(const RemoteMessage&)>;

    struct Options
    {
        // The ports tried in turn: firstPort and the ones after it.
        quint16 firstPort = 47654;
        int portCount = 12;
        QHostAddress bindAddress = QHostAddress::AnyIPv4;
        std::chrono::milliseconds pairingWindow { std::chrono::seconds(180) };
        std::chrono::milliseconds proveTimeout { std::chrono::seconds(10) };
        int maxUnpairedConnections = 8;
        // What one peer address may hold of those places, so that one host cannot shut every other phone out.
        int maxUnpairedConnectionsPerPeer = 2;
        // The screen's address as phones reach it; none when it has no network.
        LanAddressFinder lanAddress;
        // Where the pairing secrets, nonces, ids and tokens come from; the system's source when none is given.
        // It must outlive the host.
        RandomSource* random = nullptr;
    };

    static constexpr int maxBadWindowProofs = 5;
    static constexpr int maxBadConnectionProofs = 3;

    PairingHost(PreferenceStore& preferences, Options options, QObject* parent = nullptr);
    ~PairingHost() override;

    // Binds the server once (the first free port of the range); true when it is, or already was, listening.
    // Every call after a failed one tries again.
    bool start();
    // The listening port; 0 before a successful start.
    quint16 port() const;

    // Starts the server if needed and opens a pairing window with a fresh secret for what the QR code shows;
    // none when the server cannot start, there is no network address or the random source fails.
    std::optional<PairingOffer> openPairingWindow(const QString& screenName);
    void closePairingWindow();
    bool isPairingWindowOpen() const { return m_pairingSecret.has_value(); }
    // The link of the open window's offer, as the QR code shows it.
    static QString linkOf(const PairingOffer& offer);

    // Sends the player's state to every paired phone, each under its own session.
    void broadcastState(const nlohmann::ordered_json& state);
    // Removes a paired phone, saves the list and closes its open connections.
    void forgetDevice(const QString& deviceId);
    const QList<PairedDevice>& devices() const { return m_devices; }

    void setCommandSink(CommandSink sink) { m_commandSink = std::move(sink); }

    int connectionCount() const { return int(m_connections.size()); }
    int unpairedConnectionCount() const;
    // Unpaired connections from one peer address.
    int unpairedConnectionCount(const QHostAddress& peer) const;

Q_SIGNALS:
    // A phone paired through the window (also when its name equals the previous one).
    void phonePaired(const QString& name);

private:
    friend class RemoteConnection;

    void onNewTcpConnection();
    void onRequestBytes(QTcpSocket* socket);
    void onWebSocket();
    void dropConnection(RemoteConnection* connection);
    // Whether one more unpaired connection from peer fits, overall and within the peer's share.
    bool roomForUnpaired(const QHostAddress& peer) const;

    // For RemoteConnection: the secret of an attempt (window or known device), and what a proof's outcome does.
    struct Attempt
    {
        QByteArray secret;
        std::optional<PairedDevice> device; // set for a known phone
    };
    std::optional<Attempt> attemptFor(const QString& deviceId) const;
    // A wrong proof against the window; true when the window has now closed because of it.
    bool countBadWindowProof();
    // A new phone's id and token, or none when the random source fails.
    std::optional<PairedDevice> makeNewDevice(const QString& name, const QString& clientId);
    // Stores a new phone (replacing its earlier record by client id), closes the window and announces it.
    void addNewDevice(const PairedDevice& device);
    RandomSource& random() { return m_random; }
    void deliver(const RemoteMessage& message);

    PreferenceStore& m_preferences;
    Options m_options;
    RandomSource& m_random;
    QTcpServer* m_server = nullptr;
    QWebSocketServer* m_webSockets = nullptr;
    // Sockets whose request line and headers are still arriving.
    QList<QPointer<QTcpSocket>> m_pendingRequests;
    // Upgrades handed to the WebSocket server and not yet connected.
    int m_upgrading = 0;
    QList<RemoteConnection*> m_connections;
    QList<PairedDevice> m_devices;
    std::optional<QByteArray> m_pairingSecret;
    QTimer m_windowTimer;
    int m_badAttempts = 0;
    CommandSink m_commandSink;
};
