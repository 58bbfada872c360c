/*
 * Runs the phone's half of the handshake over a plain ws socket: hello, challenge, prove, paired.
 * connectToScreen builds an Attempt, ties a socket and two timers to it and suspends until a
 * handler settles it; the same Attempt then stays in m_attempt because its socket carries the
 * session. Incoming frames pass through onFrame, which picks the handler by the attempt's phase.
 * Outgoing commands are sealed by m_channel, which exists from onPaired until the session ends.
 * Screens that hand over a token are stored as JSON texts in the preferences, and reconnect uses
 * that token later.
 */
#include "remote/client/RemoteClient.h"

#include "core/log/AppLog.h"
#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/RandomSource.h"
#include "platform/SignalWait.h"
#include "remote/protocol/RemoteCrypto.h"
#include "remote/protocol/RemoteMessage.h"

#include <QUrl>
#include <QWebSocket>

using nlohmann::ordered_json;

namespace {

const QString logTag = QStringLiteral("remote");

std::optional<QString> textField(const ordered_json& object, const char* key)
{
    const auto found = object.find(key);
    // get<std::string>() throws on a value of another type, so a number under "name" is treated
    // like a missing name.
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

// One pairing or reconnection attempt; once it paired, its socket carries the session. It is settled once:
// whichever of success, failure, time-out or abandonment comes first wins.
class RemoteClient::Attempt : public QObject
{
    Q_OBJECT
public:
    ~Attempt() override
    {
        if (socket) {
            // Nothing this socket still reports concerns anyone once its attempt is gone.
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            // abort() can report disconnected at once, and the lambdas on this socket hold a raw
            // pointer to the attempt being destroyed, so they have to be cut off beforehand.
            socket->abort();
            // The last reference can go while the socket is still emitting, as when onSocketLost
            // ends a session; a direct delete would destroy the sender of a running signal.
            socket->deleteLater();
        }
    }

    // Callers set the outcome first and, for a session, also move m_attempt away, so the
    // disconnected signal this causes finds nothing left to do in onSocketLost.
    void closeSocket()
    {
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            socket->close();
    }

    // Unset for a first pairing; otherwise the id the screen gave this phone, sent with the proof
    // so that the screen can find the matching token.
    std::optional<QString> id;
    QString host;
    QString name;
    int port = 0;
    // The pairing code's secret for a first pairing, the saved token for a reconnection. Both
    // proofs and the session key are derived from it.
    QByteArray secret;
    // Drawn anew for each attempt and fed, together with hostNonce, into both proofs and the
    // session key.
    QByteArray clientNonce;
    QByteArray hostNonce;
    // The client owns the socket as its parent, while a suspended connectToScreen can hold the
    // attempt for longer; the pointer then turns null instead of dangling.
    QPointer<QWebSocket> socket;
    // Null until the nonce has been drawn, so an attempt can fail before its timers exist;
    // failAttempt checks for that.
    std::unique_ptr<ClockTimer> connectTimer;
    std::unique_ptr<ClockTimer> replyTimer;
    // Unset while the attempt runs, true once paired, false when it failed or was abandoned. Once
    // it is set, failAttempt returns without doing anything.
    std::optional<bool> outcome;
    // Set only after the screen's proof matched. From then on frames are read as sealed envelopes,
    // and a lost socket ends a session instead of failing an attempt.
    bool session = false;

Q_SIGNALS:
    void settled();
};

QString SavedScreen::toJson() const
{
    ordered_json object = ordered_json::object();
    object["host"] = host.toStdString();
    object["port"] = port;
    object["name"] = name.toStdString();
    object["id"] = id.toStdString();
    object["token"] = RemoteCrypto::encodeBase64Url(token).toStdString();
    return QString::fromStdString(object.dump());
}

std::optional<SavedScreen> SavedScreen::fromJson(const QString& text)
{
    const auto frame = RemoteFrames::read(text.toUtf8());
    if (frame.kind != RemoteFrames::FrameKind::object)
        return std::nullopt;
    const ordered_json& object = frame.object;
    const auto token = RemoteCrypto::decodeBase64Url(textField(object, "token"));
    if (!token)
        return std::nullopt;
    SavedScreen screen;
    screen.host = textField(object, "host").value_or(QString());
    // A port written as "47654" in quotes or as 47654.5 is not an integer and leaves defaultPort
    // in place.
    if (const auto port = object.find("port"); port != object.end() && port->is_number_integer())
        screen.port = port->get<int>();
    screen.name = textField(object, "name").value_or(QStringLiteral("Screen"));
    screen.id = textField(object, "id").value_or(QString());
    screen.token = *token;
    return screen;
}

RemoteClient::RemoteClient(PreferenceStore& preferences, Clock& clock, QObject* parent)
    : RemoteClient(preferences, clock, Limits(), parent)
{
}

RemoteClient::RemoteClient(PreferenceStore& preferences, Clock& clock, Limits limits, QObject* parent)
    : RemoteClient(preferences, clock, RandomSource::system(), limits, parent)
{
}

RemoteClient::RemoteClient(
    PreferenceStore& preferences, Clock& clock, RandomSource& random, Limits limits, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_clock(clock)
    , m_random(random)
    , m_limits(limits)
{
}

RemoteClient::~RemoteClient() = default;

// Emits even when the state stays the same, because listeners also read the failure and the screen
// name. Callers therefore update those members before they call this.
void RemoteClient::setState(RemoteConnectionState state)
{
    m_state = state;
    Q_EMIT stateChanged();
}

QCoro::Task<bool> RemoteClient::pairWith(PairingOffer offer)
{
    return connectToScreen(std::nullopt, offer.host, offer.name, offer.port, offer.secret);
}

QCoro::Task<bool> RemoteClient::reconnect(SavedScreen screen)
{
    return connectToScreen(screen.id, screen.host, screen.name, screen.port, screen.token);
}

// The parameters are taken by value because the coroutine suspends, and references to the caller's
// objects could be gone when it resumes.
QCoro::Task<bool> RemoteClient::connectToScreen(
    std::optional<QString> id, QString host, QString name, int port, QByteArray secret)
{
    // Has to come before the new state is set: it drops the old channel and ends in idle, which
    // would overwrite pairing or connecting.
    disconnectFromScreen();
    // An empty saved id cannot name a device, so it counts as a first pairing and no id is sent
    // with the proof.
    const bool pairing = !id || id->isEmpty();
    m_failure = RemoteFailure::none;
    setState(pairing ? RemoteConnectionState::pairing : RemoteConnectionState::connecting);

    // Shared between this coroutine and m_attempt: failAttempt can reset m_attempt while the code
    // below still needs the outcome.
    auto attempt = std::make_shared<Attempt>();
    m_attempt = attempt;
    Attempt* raw = attempt.get();
    raw->id = pairing ? std::nullopt : id;
    raw->host = host;
    raw->name = name;
    raw->port = port;
    raw->secret = secret;
    const auto nonce = m_random.secureRandomBytes(RemoteCrypto::nonceBytes);
    if (!nonce) {
        AppLog::log(logTag, QStringLiteral("random source failed — pairing aborted"));
        failAttempt(raw, RemoteFailure::unreachable);
        co_return false;
    }
    raw->clientNonce = *nonce;

    // The wait listens from here on, so a settlement before the first suspension is not lost.
    auto settled = waitForSignal(raw, &Attempt::settled, std::nullopt);

    // Owned by the client as well: a socket whose attempt ended is deleted later, and "later" never comes when the
    // event loop stops first.
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    raw->socket = socket;
    // The lambdas capture the raw pointer on purpose: a shared one stored in the socket's
    // connections would keep the attempt alive as long as the socket. The attempt's destructor
    // cuts these connections.
    connect(socket, &QWebSocket::textMessageReceived, this, [this, raw](const QString& text) { onFrame(raw, text); });
    // One broken connection can report both error and disconnected. Whichever arrives first
    // settles the attempt or ends the session, and onSocketLost ignores the other.
    connect(
        socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, raw] { onSocketLost(raw); });
    connect(socket, &QWebSocket::disconnected, this, [this, raw] { onSocketLost(raw); });
    connect(socket, &QWebSocket::connected, this, [this, raw] {
        // The two limits follow each other. The reply timer starts only now and covers challenge
        // and proof together, since neither step restarts it; with the default limits an attempt
        // lasts about 8 + 8 = 16 seconds at most.
        raw->connectTimer->stop();
        raw->replyTimer->start(m_limits.reply);
        ordered_json hello = ordered_json::object();
        hello["t"] = "hello";
        hello["v"] = 1;
        hello["cn"] = RemoteCrypto::encodeBase64Url(raw->clientNonce).toStdString();
        hello["dev"] = deviceName().toStdString();
        // On first use this creates the id and writes it to the preferences; "" is sent when that
        // fails.
        hello["cid"] = clientId().toStdString();
        sendJson(raw->socket, hello);
    });
    raw->connectTimer = m_clock.createTimer();
    raw->connectTimer->setSingleShot(true);
    connect(raw->connectTimer.get(), &ClockTimer::timeout, this,
        [this, raw] { failAttempt(raw, RemoteFailure::unreachable); });
    raw->replyTimer = m_clock.createTimer();
    raw->replyTimer->setSingleShot(true);
    connect(
        raw->replyTimer.get(), &ClockTimer::timeout, this, [this, raw] { failAttempt(raw, RemoteFailure::timeout); });

    // Both timers must exist before open(), because an error on the socket leads to settle, which
    // stops both of them.
    raw->connectTimer->start(m_limits.connect);
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(host);
    url.setPort(port);
    socket->open(url);

    if (!raw->outcome)
        co_await settled;
    // Only the attempt is read after the wait, not the client's members, which may already
    // describe a newer attempt. Each way of settling sets the outcome before it emits.
    co_return raw->outcome.value_or(false);
}

// Stores the outcome before emitting, because the signal can resume connectToScreen, which reads
// it. Both timers must exist.
void RemoteClient::settle(Attempt* attempt, bool outcome)
{
    attempt->outcome = outcome;
    attempt->connectTimer->stop();
    attempt->replyTimer->stop();
    Q_EMIT attempt->settled();
}

void RemoteClient::failAttempt(Attempt* attempt, RemoteFailure failure)
{
    if (attempt->outcome)
        return;
    // State, failure and m_attempt describe the current attempt, so the failure of any other one
    // only settles its own waiter.
    const bool current = m_attempt.get() == attempt;
    if (current) {
        m_failure = failure;
        setState(RemoteConnectionState::failed);
    }
    // Without a nonce the attempt ends before its timers are created, and settle would dereference
    // null; the outcome is then set by hand.
    if (attempt->connectTimer)
        settle(attempt, false);
    else {
        attempt->outcome = false;
        Q_EMIT attempt->settled();
    }
    attempt->closeSocket();
    if (current)
        m_attempt.reset();
}

// The same signal means different things by phase: it fails a running attempt as unreachable, ends
// a live session, and is ignored for an attempt that already failed or was replaced.
void RemoteClient::onSocketLost(Attempt* attempt)
{
    if (!attempt->outcome) {
        failAttempt(attempt, RemoteFailure::unreachable);
        return;
    }
    if (!attempt->session || m_attempt.get() != attempt)
        return;
    // A session whose socket failed or closed is over: the remote must not go on showing it as connected.
    AppLog::log(logTag, QStringLiteral("connection to the screen lost"));
    m_channel.reset();
    m_screenName.reset();
    m_nowPlaying = ordered_json::object();
    m_failure = RemoteFailure::unreachable;
    // Moved out before the signals, so a listener that reconnects from stateChanged installs its
    // own attempt and nothing below clears it. The local keeps the old attempt alive until the
    // function returns.
    const auto ended = std::move(m_attempt);
    setState(RemoteConnectionState::failed);
    Q_EMIT nowPlayingChanged();
}

void RemoteClient::disconnectFromScreen()
{
    // Taken out first, so nothing that the signals or the closing socket trigger still sees the
    // old attempt as the current one.
    const auto old = std::move(m_attempt);
    m_channel.reset();
    // The waiter of a running attempt gets false. The timers are not stopped here; if one still
    // fires, failAttempt finds the outcome set and returns.
    if (old && !old->outcome) {
        old->outcome = false;
        Q_EMIT old->settled();
    }
    // Read before the clearing below, so that nowPlayingChanged is emitted only when there was
    // something to clear.
    const bool hadNowPlaying = !m_nowPlaying.empty();
    m_screenName.reset();
    m_nowPlaying = ordered_json::object();
    setState(RemoteConnectionState::idle);
    if (hadNowPlaying)
        Q_EMIT nowPlayingChanged();
    if (old)
        old->closeSocket();
}

void RemoteClient::onFrame(Attempt* attempt, const QString& text)
{
    const auto frame = RemoteFrames::read(text.toUtf8());
    if (frame.kind != RemoteFrames::FrameKind::object)
        return;
    const ordered_json& object = frame.object;
    // Once paired, only frames with a non-null "c" are looked at. A plain "denied" or a second
    // "paired" is dropped and cannot change the session.
    if (attempt->session) {
        if (const auto c = object.find("c"); c != object.end() && !c->is_null())
            onSealed(object);
        return;
    }
    // A failed attempt's socket can still deliver frames while it closes.
    if (attempt->outcome)
        return;
    // A missing or unknown type is ignored; the attempt goes on until a usable frame or the reply
    // limit ends it.
    const QString type = textField(object, "t").value_or(QString());
    if (type == QLatin1String("challenge"))
        onChallenge(attempt, object);
    else if (type == QLatin1String("paired"))
        onPaired(attempt, object);
    else if (type == QLatin1String("denied"))
        failAttempt(attempt,
            textField(object, "reason") == QStringLiteral("not_pairing") ? RemoteFailure::screenNotPairing
                                                                         : RemoteFailure::rejected);
}

void RemoteClient::onChallenge(Attempt* attempt, const ordered_json& object)
{
    const auto hostNonce = RemoteCrypto::decodeBase64Url(textField(object, "hn"));
    if (!hostNonce) {
        failAttempt(attempt, RemoteFailure::rejected);
        return;
    }
    const auto pairingFlag = object.find("pairing");
    // A missing flag, or one that is not a boolean, counts as a closed window.
    const bool windowOpen = pairingFlag != object.end() && pairingFlag->is_boolean() && pairingFlag->get<bool>();
    // Only a first pairing needs the open window. A reconnection proves itself with its saved
    // token and goes on even when the flag is false.
    if (!attempt->id && !windowOpen) {
        failAttempt(attempt, RemoteFailure::screenNotPairing);
        return;
    }
    // Kept for onPaired, which needs the same nonce to check the screen's proof and to derive the
    // session key.
    attempt->hostNonce = *hostNonce;
    ordered_json prove = ordered_json::object();
    prove["t"] = "prove";
    // With an id the screen checks the proof against that device's token, without one against the
    // secret of its open window.
    if (attempt->id)
        prove["id"] = attempt->id->toStdString();
    prove["p"] = RemoteCrypto::encodeBase64Url(RemoteCrypto::pairingProof(attempt->clientNonce, attempt->hostNonce,
                                                   RemoteCrypto::ProofRole::client, attempt->secret))
                     .toStdString();
    sendJson(attempt->socket, prove);
}

void RemoteClient::onPaired(Attempt* attempt, const ordered_json& object)
{
    // The screen has to prove itself too. This is the computation from onChallenge with the host
    // role, so a peer without the secret cannot produce a matching "hp".
    const QByteArray expected = RemoteCrypto::pairingProof(
        attempt->clientNonce, attempt->hostNonce, RemoteCrypto::ProofRole::host, attempt->secret);
    const auto hostProof = RemoteCrypto::decodeBase64Url(textField(object, "hp"));
    // Compared in constant time, so the duration does not tell how many leading bytes were right.
    if (!hostProof || !RemoteCrypto::constantTimeEquals(expected, *hostProof)) {
        AppLog::log(logTag, QStringLiteral("the screen failed its proof"));
        failAttempt(attempt, RemoteFailure::impostor);
        return;
    }
    attempt->session = true;
    // Must exist before the token is read, because the token arrives sealed under this very
    // session.
    m_channel.emplace(RemoteCrypto::deriveSessionKey(attempt->clientNonce, attempt->hostNonce, attempt->secret),
        RemoteDirection::phoneToScreen, m_random);
    m_screenName = textField(object, "name").value_or(attempt->name);

    // A first pairing: the screen hands over the lasting token, sealed under the new session.
    const QString id = textField(object, "id").value_or(QString());
    if (!id.isEmpty()) {
        std::optional<QByteArray> token;
        if (const auto sealed = object.find("sealed"); sealed != object.end() && sealed->is_object()) {
            if (const auto envelope = SealedEnvelope::fromJson(*sealed)) {
                if (const auto text = m_channel->open(*envelope)) {
                    if (const auto message = RemoteMessage::parse(*text); message && message->type == "token")
                        token = RemoteCrypto::decodeBase64Url(message->text("token"));
                }
            }
        }
        // A token that is missing, does not open or does not decode leaves the session running but
        // saves nothing. The stored name is the one the attempt started with, not the one from
        // this frame.
        if (token && !token->isEmpty())
            saveScreen(SavedScreen { attempt->host, attempt->port, attempt->name, id, *token });
    }
    // Announced only when session flag, channel and name are in place, so a listener may send at
    // once. settle comes last, and the waiter resumes with the state already connected.
    setState(RemoteConnectionState::connected);
    AppLog::log(logTag, QStringLiteral("paired with the screen"));
    settle(attempt, true);
}

// Any step that fails drops the frame without a word and keeps the session; of the messages that
// open, only "state" is used.
void RemoteClient::onSealed(const ordered_json& object)
{
    if (!m_channel)
        return;
    const auto envelope = SealedEnvelope::fromJson(object);
    if (!envelope)
        return;
    const auto text = m_channel->open(*envelope);
    if (!text)
        return;
    const auto message = RemoteMessage::parse(*text);
    if (!message || message->type != QLatin1String("state"))
        return;
    // The payload replaces the old one whole and is not merged: a key that the new state lacks is
    // gone, and isPlaying then falls back to false.
    m_nowPlaying = message->payload;
    Q_EMIT nowPlayingChanged();
}

void RemoteClient::sendJson(QWebSocket* socket, const ordered_json& object)
{
    if (socket)
        socket->sendTextMessage(QString::fromUtf8(RemoteFrames::write(object)));
}

// Reports nothing to the caller when the command is dropped. The channel exists only after
// pairing, so no command can leave during the handshake.
void RemoteClient::sendCommand(const QString& type, const ordered_json& payload)
{
    if (!m_channel || !m_attempt || !m_attempt->socket)
        return;
    RemoteMessage message;
    message.type = type;
    message.payload = payload;
    const auto envelope = m_channel->seal(message.encode());
    if (!envelope) {
        AppLog::log(logTag, QStringLiteral("send failed: the command could not be sealed"));
        return;
    }
    QWebSocket* socket = m_attempt->socket;
    // A socket that is closing can be unusable before its disconnected signal has ended the
    // session.
    if (!socket->isValid()) {
        AppLog::log(logTag, QStringLiteral("send failed: the connection is closed"));
        return;
    }
    socket->sendTextMessage(QString::fromUtf8(RemoteFrames::write(envelope->toJson())));
}

void RemoteClient::sendText(const QString& text)
{
    ordered_json payload = ordered_json::object();
    payload["text"] = text.toStdString();
    sendCommand(QStringLiteral("text"), payload);
}

void RemoteClient::sendPlaylist(
    const QString& url, const std::optional<QString>& username, const std::optional<QString>& password)
{
    ordered_json payload = ordered_json::object();
    payload["url"] = url.toStdString();
    // An absent username or password leaves its key out instead of sending "", so the receiver can
    // tell none from empty.
    if (username)
        payload["username"] = username->toStdString();
    if (password)
        payload["password"] = password->toStdString();
    sendCommand(QStringLiteral("playlist"), payload);
}

bool RemoteClient::isConnected() const
{
    return m_channel && m_attempt && m_attempt->session && m_state == RemoteConnectionState::connected;
}

bool RemoteClient::isPlaying() const
{
    const auto playing = m_nowPlaying.find("playing");
    return playing != m_nowPlaying.end() && playing->is_boolean() && playing->get<bool>();
}

QString RemoteClient::nowPlayingTitle() const
{
    return textField(m_nowPlaying, "title").value_or(QString());
}

// Entries that cannot be read are skipped. saveScreen and forgetScreen write back what this
// returns, so such an entry disappears from the preferences with the next change.
QList<SavedScreen> RemoteClient::loadSavedScreens() const
{
    QList<SavedScreen> screens;
    const auto texts = m_preferences.getStringList(PreferenceKeys::remoteSavedScreens.key());
    if (!texts)
        return screens;
    for (const QString& text : *texts) {
        if (auto screen = SavedScreen::fromJson(text))
            screens.append(std::move(*screen));
    }
    return screens;
}

void RemoteClient::writeScreens(const QList<SavedScreen>& screens)
{
    QStringList texts;
    for (const SavedScreen& screen : screens)
        texts.append(screen.toJson());
    try {
        m_preferences.setStringList(PreferenceKeys::remoteSavedScreens.key(), texts);
    } catch (const std::exception&) {
        // Kept in memory by the store: the list still holds for this run.
    }
}

void RemoteClient::saveScreen(const SavedScreen& screen)
{
    QList<SavedScreen> screens = loadSavedScreens();
    // Removing before appending moves a screen that paired again to the end with its new token:
    // saving A over the list A, B gives B, A.
    screens.removeIf([&](const SavedScreen& saved) { return saved.host == screen.host && saved.port == screen.port; });
    screens.append(screen);
    writeScreens(screens);
}

void RemoteClient::forgetScreen(const SavedScreen& screen)
{
    QList<SavedScreen> screens = loadSavedScreens();
    // Host and port decide, so the id and token passed in need not be the stored ones. A running
    // session to that screen is not ended.
    screens.removeIf([&](const SavedScreen& saved) { return saved.host == screen.host && saved.port == screen.port; });
    writeScreens(screens);
}

QString RemoteClient::clientId()
{
    const QString key = PreferenceKeys::remoteClientId.key();
    const QString stored = m_preferences.stringOr(key, QString());
    // A shorter text, including the "" of a key not yet stored, is replaced by a new id.
    if (stored.size() >= 12)
        return stored;
    const auto bytes = m_random.secureRandomBytes(RemoteCrypto::idBytes);
    if (!bytes)
        return QString();
    const QString fresh = RemoteCrypto::encodeBase64Url(*bytes);
    try {
        m_preferences.setString(key, fresh);
    } catch (const std::exception&) {
        // An id that could not be stored is not handed out, because the next run could not present
        // the same one.
        return QString();
    }
    return fresh;
}

#include "RemoteClient.moc"
