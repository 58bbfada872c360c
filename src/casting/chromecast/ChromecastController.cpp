/*
 * Finds Cast receivers with an mDNS query over UDP and drives one at a time through a
 * ChromecastSession. connect opens the session, subscribes to its signals and sends LAUNCH;
 * onMessage then waits for the receiver status that gives the session an application transport and
 * sends the stored m_load. MEDIA_STATUS supplies the media session id that sendMediaCommand puts
 * into play, pause and seek. m_session marks the current session: a connect that resumes from its
 * wait compares its own session with it to learn whether it was overtaken.
 */
#include "casting/chromecast/ChromecastController.h"

#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "platform/AppException.h"
#include "platform/SignalWait.h"

#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include <cmath>

using namespace std::chrono_literals;

namespace {

const QString castTag = QStringLiteral("cast");

} // namespace

ChromecastConnectReplaced::ChromecastConnectReplaced()
    : AppException(QStringLiteral("Cast replaced by a newer request."))
{
}

QString castContentType(const QString& url)
{
    // "a.TS?x=1" gives "TS?x=1" here and "ts" after the next line. Without a dot lastIndexOf
    // returns -1, the whole URL is taken, and it ends at the mp4 default.
    QString extension = url.mid(url.lastIndexOf(QLatin1Char('.')) + 1);
    extension = extension.section(QLatin1Char('?'), 0, 0).toLower();
    if (extension == QLatin1String("mkv"))
        return QStringLiteral("video/x-matroska");
    if (extension == QLatin1String("ts"))
        return QStringLiteral("video/mp2t");
    if (extension == QLatin1String("m3u8"))
        return QStringLiteral("application/x-mpegurl");
    if (extension == QLatin1String("webm"))
        return QStringLiteral("video/webm");
    if (extension == QLatin1String("avi"))
        return QStringLiteral("video/x-msvideo");
    return QStringLiteral("video/mp4");
}

ChromecastController::ChromecastController(ChromecastSearch search, QObject* parent)
    : QObject(parent)
    , m_search(std::move(search))
{
}

ChromecastController::~ChromecastController() = default;

QCoro::Task<QList<ChromecastDevice>> ChromecastController::discover()
{
    auto socket = std::make_unique<QUdpSocket>();
    // Port 0 lets the system pick a free port, so the search does not compete for 5353 with an
    // mDNS service already running on this machine.
    if (!socket->bind(QHostAddress::AnyIPv4, 0))
        throw AppException(QStringLiteral("Could not search for Chromecast devices"));
    // mDNS packets go out with an IP TTL of 255. The option has to follow bind, because before it
    // there is no socket to set it on.
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(255));
    QList<ChromecastDevice> found;
    QUdpSocket* udp = socket.get();
    QObject::connect(udp, &QUdpSocket::readyRead, udp, [udp, &found] {
        // Several datagrams can wait behind one readyRead, and the signal is not repeated while
        // some stay unread, so the loop empties the socket.
        while (udp->hasPendingDatagrams()) {
            // The clamp turns the -1 of a failed size query into 0 and caps the buffer at 9000
            // bytes; the rest of a longer datagram is lost.
            QByteArray packet(qsizetype(std::clamp<qint64>(udp->pendingDatagramSize(), 0, 9000)), '\0');
            QHostAddress sender;
            const qint64 read = udp->readDatagram(packet.data(), packet.size(), &sender);
            if (read <= 0)
                continue;
            packet.truncate(qsizetype(read));
            for (const ChromecastDevice& device : Mdns::parseCastAnswer(packet, sender)) {
                // A receiver may answer both queries. The first answer for an id keeps its place
                // and its data.
                const bool known = std::any_of(found.cbegin(), found.cend(),
                    [&device](const ChromecastDevice& other) { return other.id == device.id; });
                if (!known)
                    found << device;
            }
        }
    });
    const QByteArray query = Mdns::castQuery();
    // Only a failure of this first send raises; the result of the repeat is ignored, since the
    // search is already under way.
    if (udp->writeDatagram(query, m_search.address, m_search.port) < 0)
        throw AppException(QStringLiteral("Could not search for Chromecast devices"));

    // A second query halfway catches a receiver that missed the first.
    QTimer again;
    again.setSingleShot(true);
    QObject::connect(&again, &QTimer::timeout, udp,
        [this, udp, query] { udp->writeDatagram(query, m_search.address, m_search.port); });
    again.start(m_search.window / 2);
    QTimer window;
    window.setSingleShot(true);
    auto ended = waitForSignal(&window, &QTimer::timeout);
    window.start(m_search.window);
    // The search lasts the full window even when answers come early, as nothing tells how many
    // receivers there are. With the default 3000 ms the repeat goes out at 1500 ms.
    co_await ended;
    // The readyRead handler refers to this frame's list: the socket goes before the frame does.
    socket.reset();
    co_return found;
}

QCoro::Task<> ChromecastController::connect(
    ChromecastDevice device, QString posterUrl, bool live, QString title, QString url, double startSeconds)
{
    // The old session is ended and its handlers are disconnected before m_session is overwritten,
    // so it cannot report into the new one.
    co_await stop();
    QPointer<ChromecastController> self(this);
    QPointer<ChromecastSession> session = new ChromecastSession(m_heartbeat, this);
    // Set before the wait, so that a stop or another connect finds the opening session and can end
    // it. hasSession() is therefore already true while the channel opens.
    m_session = session;
    m_device = device;
    // A new session starts without a media session: commands wait for this session's first MEDIA_STATUS.
    m_mediaSessionId.reset();
    try {
        co_await session->open(device);
    } catch (...) {
        // Another connect or a stop came while this one was opening: its failure to open is no failure to show.
        const bool replaced = self && m_session != session;
        // The comparison above has to come first: forgetSession clears m_session, and a plain
        // failure would then look like a replacement. An overtaken connect leaves m_session alone,
        // as it now belongs to the newer request.
        if (self && session && m_session == session)
            forgetSession();
        if (session)
            session->deleteLater();
        if (replaced)
            throw ChromecastConnectReplaced();
        throw;
    }
    // The controller can be destroyed during the wait; from here on its members may be used only
    // if it still exists.
    if (!self)
        co_return;
    if (!session || m_session != session) {
        // Another connect or a stop came while this one was opening.
        if (session) {
            session->close();
            session->deleteLater();
        }
        throw ChromecastConnectReplaced();
    }
    // Subscribed only after open has succeeded, so a failure to open reaches the caller as an
    // exception and not as sessionLost too.
    m_stateSubscription
        = QObject::connect(session, &ChromecastSession::stateChanged, this, &ChromecastController::onSessionState);
    // The load state is filled in before the message handler is connected and LAUNCH is sent,
    // because the answer makes onMessage read both m_mediaLoaded and m_load.
    m_mediaLoaded = false;
    m_load = Load { posterUrl, live, title, url, startSeconds };
    m_messageSubscription
        = QObject::connect(session, &ChromecastSession::messageReceived, this, &ChromecastController::onMessage);
    Q_EMIT sessionChanged();
    nlohmann::ordered_json launch = nlohmann::ordered_json::object();
    launch["type"] = "LAUNCH";
    launch["appId"] = ChromecastSession::defaultMediaReceiver.toStdString();
    session->send(ChromecastSession::receiverNamespace, launch);
}

void ChromecastController::onMessage(const nlohmann::ordered_json& message)
{
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string())
        return;
    const auto status = message.find("status");
    // This runs before the m_mediaLoaded check, so the id keeps following new statuses after the
    // load. An empty status list leaves the previous id in place.
    if (*type == "MEDIA_STATUS" && status != message.end() && status->is_array() && !status->empty()
        && status->front().is_object()) {
        const auto id = status->front().find("mediaSessionId");
        if (id != status->front().end() && id->is_number_integer())
            m_mediaSessionId = id->get<qint64>();
    }
    // Receivers repeat their status, on a volume change for instance; without this flag each
    // repeat would load the stream again.
    if (m_mediaLoaded)
        return;
    // LOAD goes only to the default media receiver we launched: until the sender routes to it, a status that
    // lists another application (or the idle screen) is not an answer to our LAUNCH.
    if (*type == "RECEIVER_STATUS" && status != message.end() && status->is_object() && status->contains("applications")
        && m_session && !m_session->applicationTransport().isEmpty()) {
        // The session reads the transport from this same status before it emits the message, so
        // LOAD already goes to the application. The flag is set once per connect.
        m_mediaLoaded = true;
        AppLog::log(castTag, QStringLiteral("receiver ready, loading media: ") + redactCredentials(m_load.url));
        sendLoad(m_load);
    }
}

void ChromecastController::onSessionState(ChromecastSession::State state)
{
    AppLog::log(castTag, QStringLiteral("session state: ") + ChromecastSession::stateName(state));
    if (state == ChromecastSession::State::closed) {
        // Kept in a local because forgetSession clears m_session. The session is still emitting
        // the signal that led here, so it is deleted later, not at once.
        ChromecastSession* session = m_session;
        forgetSession();
        if (session)
            session->deleteLater();
        // Our own stop unsubscribes first: this is the receiver's doing.
        Q_EMIT sessionLost();
    }
}

void ChromecastController::sendMediaCommand(nlohmann::ordered_json command)
{
    if (!m_session || !m_mediaSessionId)
        return;
    nlohmann::ordered_json message = nlohmann::ordered_json::object();
    message["mediaSessionId"] = *m_mediaSessionId;
    // Callers give only the type and their own fields; the media session id is added here and the
    // request id in the session's send.
    for (auto it = command.begin(); it != command.end(); ++it)
        message[it.key()] = it.value();
    m_session->send(ChromecastSession::mediaNamespace, message);
}

void ChromecastController::sendLoad(const Load& load)
{
    if (!m_session)
        return;
    nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
    metadata["metadataType"] = 0;
    metadata["title"] = load.title.toStdString();
    if (!load.posterUrl.isEmpty()) {
        nlohmann::ordered_json image = nlohmann::ordered_json::object();
        image["url"] = load.posterUrl.toStdString();
        metadata["images"] = nlohmann::ordered_json::array({ image });
    }
    nlohmann::ordered_json media = nlohmann::ordered_json::object();
    // The receiver fetches this URL itself; the stream does not pass through this process.
    media["contentId"] = load.url.toStdString();
    media["contentType"] = castContentType(load.url).toStdString();
    media["streamType"] = load.live ? "LIVE" : "BUFFERED";
    media["metadata"] = std::move(metadata);
    nlohmann::ordered_json message = nlohmann::ordered_json::object();
    message["type"] = "LOAD";
    message["autoplay"] = true;
    message["currentTime"] = double(load.startSeconds);
    message["media"] = std::move(media);
    m_session->send(ChromecastSession::mediaNamespace, message);
}

QCoro::Task<> ChromecastController::seek(std::chrono::milliseconds position)
{
    nlohmann::ordered_json command = nlohmann::ordered_json::object();
    command["type"] = "SEEK";
    // The cast drops the fraction: 90500 ms is sent as 90.
    command["currentTime"] = qint64(std::chrono::duration_cast<std::chrono::seconds>(position).count());
    // Makes the receiver play after the seek, even when it was paused.
    command["resumeState"] = "PLAYBACK_START";
    sendMediaCommand(std::move(command));
    // The task ends once the command is handed to the session, not when the receiver has carried
    // it out; play and pause work the same way.
    co_return;
}

QCoro::Task<> ChromecastController::play()
{
    nlohmann::ordered_json command = nlohmann::ordered_json::object();
    command["type"] = "PLAY";
    sendMediaCommand(std::move(command));
    co_return;
}

QCoro::Task<> ChromecastController::pause()
{
    nlohmann::ordered_json command = nlohmann::ordered_json::object();
    command["type"] = "PAUSE";
    sendMediaCommand(std::move(command));
    co_return;
}

QCoro::Task<> ChromecastController::reload(QString posterUrl, bool live, QString title, QString url)
{
    if (!m_session)
        co_return;
    AppLog::log(castTag, QStringLiteral("recast: ") + redactCredentials(url));
    // Stored even though it is sent right away: if the application is not ready yet, onMessage
    // later loads m_load, which must then be the new item and not the one given to connect.
    m_load = Load { posterUrl, live, title, url, 0 };
    sendLoad(m_load);
}

QCoro::Task<> ChromecastController::stop()
{
    // The session's close emits stateChanged before it returns, so the handlers have to be
    // disconnected by then.
    QObject::disconnect(m_stateSubscription);
    QObject::disconnect(m_messageSubscription);
    if (ChromecastSession* session = m_session) {
        nlohmann::ordered_json stop = nlohmann::ordered_json::object();
        stop["type"] = "STOP";
        // STOP must come before close, after which the session drops what it is given. A session
        // that is still opening drops it as well and is just closed.
        session->send(ChromecastSession::receiverNamespace, stop);
        session->close();
        session->deleteLater();
    }
    forgetSession();
    co_return;
}

// Clears what is current but neither closes nor deletes the session; callers do that through a
// pointer they took beforehand. The signal goes out only if there was a session or device to
// forget, so a stop with nothing running stays silent. m_mediaSessionId keeps its old value, which
// does no harm because sendMediaCommand also requires a session and connect resets it.
void ChromecastController::forgetSession()
{
    QObject::disconnect(m_stateSubscription);
    QObject::disconnect(m_messageSubscription);
    const bool had = m_session != nullptr || m_device.has_value();
    m_session = nullptr;
    m_device.reset();
    if (had)
        Q_EMIT sessionChanged();
}
