#pragma once

#include "core/input/PairingLink.h"
#include "remote/protocol/SealedEnvelope.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class PreferenceStore;
class RandomSource;
class QWebSocket;

enum class RemoteConnectionState { idle, pairing, connecting, connected, failed };
enum class RemoteFailure { none, unreachable, screenNotPairing, rejected, impostor, timeout };

// A screen this phone paired with. Two saved screens are the same screen when host and port are equal.
struct SavedScreen
{
    static constexpr int defaultPort = 47654;

    QString host;
    int port = defaultPort;
    QString name = QStringLiteral("Screen");
    QString id;
    QByteArray token;

    // {"host","port","name","id","token"}.
    QString toJson() const;
    // Nothing for a text that is not a JSON object or has no decodable token; other missing fields take their
    // defaults.
    static std::optional<SavedScreen> fromJson(const QString& text);
};

// The phone's side of the phone remote: pairs with a screen that shows a pairing code, remembers that screen,
// reconnects to it later with the token it received, sends sealed commands and keeps the screen's last
// now-playing state. One session at a time; a new attempt ends the previous session first.
//
// Every attempt ends: the socket must open within the connect limit and the screen must settle the pairing
// within the reply limit after the hello. A session whose socket fails or closes moves to failed/unreachable,
// so the remote never shows a dead connection as live. Log lines go to AppLog under "remote"; nothing here
// throws. Event loop only.
class RemoteClient : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        std::chrono::milliseconds connect { std::chrono::seconds(8) };
        std::chrono::milliseconds reply { std::chrono::seconds(8) };
    };

    static constexpr char deviceNameText[] = "Linux PC";

    // The client id, nonces and envelope nonces come from random (the system's source when none is given); it
    // must outlive the client.
    RemoteClient(PreferenceStore& preferences, Clock& clock, QObject* parent = nullptr);
    RemoteClient(PreferenceStore& preferences, Clock& clock, Limits limits, QObject* parent = nullptr);
    RemoteClient(
        PreferenceStore& preferences, Clock& clock, RandomSource& random, Limits limits, QObject* parent = nullptr);
    ~RemoteClient() override;

    // One pairing (no id) or reconnection (the saved id and token) attempt; true once the screen proved it knows
    // the secret and the session is up.
    QCoro::Task<bool> connectToScreen(
        std::optional<QString> id, QString host, QString name, int port, QByteArray secret);
    QCoro::Task<bool> pairWith(PairingOffer offer);
    QCoro::Task<bool> reconnect(SavedScreen screen);
    // Ends the session (the failure is kept) and abandons an attempt still running.
    void disconnectFromScreen();

    // Sends one sealed command; nothing without a session.
    void sendCommand(const QString& type, const nlohmann::ordered_json& payload = nlohmann::ordered_json::object());
    void sendText(const QString& text);
    void sendPlaylist(
        const QString& url, const std::optional<QString>& username, const std::optional<QString>& password);

    RemoteConnectionState state() const { return m_state; }
    RemoteFailure failure() const { return m_failure; }
    const std::optional<QString>& screenName() const { return m_screenName; }
    const nlohmann::ordered_json& nowPlaying() const { return m_nowPlaying; }
    bool isConnected() const;
    bool isPlaying() const;
    QString nowPlayingTitle() const;

    // Newest last.
    QList<SavedScreen> loadSavedScreens() const;
    void saveScreen(const SavedScreen& screen);
    void forgetScreen(const SavedScreen& screen);

    // This install's id for screens (16 characters), made and stored on first use; "" when that fails.
    QString clientId();
    static QString deviceName() { return QString::fromLatin1(deviceNameText); }

Q_SIGNALS:
    // state, failure or screenName changed.
    void stateChanged();
    void nowPlayingChanged();

private:
    class Attempt;

    void setState(RemoteConnectionState state);
    void failAttempt(Attempt* attempt, RemoteFailure failure);
    void settle(Attempt* attempt, bool outcome);
    void onFrame(Attempt* attempt, const QString& text);
    void onChallenge(Attempt* attempt, const nlohmann::ordered_json& object);
    void onPaired(Attempt* attempt, const nlohmann::ordered_json& object);
    void onSealed(const nlohmann::ordered_json& object);
    void onSocketLost(Attempt* attempt);
    void sendJson(QWebSocket* socket, const nlohmann::ordered_json& object);
    void writeScreens(const QList<SavedScreen>& screens);

    PreferenceStore& m_preferences;
    Clock& m_clock;
    RandomSource& m_random;
    Limits m_limits;

    RemoteConnectionState m_state = RemoteConnectionState::idle;
    RemoteFailure m_failure = RemoteFailure::none;
    std::optional<QString> m_screenName;
    nlohmann::ordered_json m_nowPlaying = nlohmann::ordered_json::object();

    // The running attempt, and once it paired, the session's (the same object, kept for its socket).
    std::shared_ptr<Attempt> m_attempt;
    std::optional<RemoteChannel> m_channel;
};
