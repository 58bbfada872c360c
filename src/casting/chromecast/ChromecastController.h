#pragma once

#include "casting/chromecast/ChromecastSession.h"
#include "casting/chromecast/MdnsMessages.h"
#include "platform/AppException.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

// Ends a connect that another connect or a stop overtook while it was opening: not a failure to show.
class ChromecastConnectReplaced : public AppException
{
public:
    ChromecastConnectReplaced();
};

// Where the receiver search is sent and how long it listens. The app asks the mDNS group; tests ask a
// responder of their own on the loopback address.
struct ChromecastSearch
{
    QHostAddress address { QStringLiteral("224.0.0.251") };
    quint16 port = 5353;
    std::chrono::milliseconds window { 3000 };
};

// Plays the player's stream on a Chromecast receiver and forwards the player's transport to it: launches the
// default media receiver, loads the stream by its provider URL once the receiver reports the application, and
// sends play, pause, seek and stop. At most one session at a time; it outlives the player screen until stop()
// or until the receiver closes it.
//
// One per process, owned by the casting services. Everything runs on the event loop; log lines go under "cast"
// with URLs redacted.
class ChromecastController : public QObject
{
    Q_OBJECT
public:
    explicit ChromecastController(ChromecastSearch search = {}, QObject* parent = nullptr);
    ~ChromecastController() override;

    // The receivers that answer a search, in the order they answered. Raises AppException when the search
    // cannot be sent.
    QCoro::Task<QList<ChromecastDevice>> discover();

    // Stops any session, opens one with device and sends LAUNCH; the media is loaded once the receiver
    // reports the launched application. Raises AppException when the session cannot be opened, and
    // ChromecastConnectReplaced when another connect or a stop came while it was opening.
    QCoro::Task<> connect(
        ChromecastDevice device, QString posterUrl, bool live, QString title, QString url, double startSeconds);
    bool hasSession() const { return m_session != nullptr; }
    std::optional<ChromecastDevice> device() const { return m_device; }
    // The media session of the newest MEDIA_STATUS of this session.
    std::optional<qint64> mediaSessionId() const { return m_mediaSessionId; }

    // Media commands; dropped silently without a session or before the receiver named its media session.
    QCoro::Task<> seek(std::chrono::milliseconds position);
    QCoro::Task<> play();
    QCoro::Task<> pause();
    // Loads another item from its start into the running session; nothing without one.
    QCoro::Task<> reload(QString posterUrl, bool live, QString title, QString url);
    // Ends the session: STOP to the receiver, then the channel closes. Never raises.
    QCoro::Task<> stop();

    // How often the session sends heartbeats; a receiver silent for three of them has gone.
    void setHeartbeatInterval(std::chrono::milliseconds interval) { m_heartbeat = interval; }

Q_SIGNALS:
    // hasSession() changed.
    void sessionChanged();
    // The receiver closed the session or stopped answering (not sent for stop() or a new connect).
    void sessionLost();

private:
    struct Load
    {
        QString posterUrl;
        bool live = false;
        QString title;
        QString url;
        double startSeconds = 0;
    };

    void onMessage(const nlohmann::ordered_json& message);
    void onSessionState(ChromecastSession::State state);
    void sendMediaCommand(nlohmann::ordered_json command);
    void sendLoad(const Load& load);
    void forgetSession();

    ChromecastSearch m_search;
    std::chrono::milliseconds m_heartbeat = ChromecastSession::defaultHeartbeat;
    QPointer<ChromecastSession> m_session;
    std::optional<ChromecastDevice> m_device;
    QMetaObject::Connection m_stateSubscription;
    QMetaObject::Connection m_messageSubscription;
    std::optional<qint64> m_mediaSessionId;
    Load m_load;
    bool m_mediaLoaded = false;
};

// The media type a receiver is told for a URL, by the extension after the URL's last dot (cut at "?").
QString castContentType(const QString& url);
