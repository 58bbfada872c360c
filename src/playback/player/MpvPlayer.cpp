/*
 * Drives one libmpv handle and turns its events into the signals of the player base class. Each
 * request gets an id and a shared state in m_pending; the reply event with that id completes the
 * state and queues the resumption of the task waiting on it. The wakeup callback posts
 * drainEvents(), which reads events until none is left and hands them to handleEvent(), so the
 * playback members change on this object's thread. A slot may destroy the player during a signal,
 * which is why the event code checks a QPointer before it goes on.
 */
#include "playback/player/MpvPlayer.h"

#include "core/log/AppLog.h"
#include "platform/AppException.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "playback/player/MpvLibrary.h"

#include <vector>

// The tracks of one report, and the ids of the selected audio and subtitle tracks (empty when none is).
struct MpvReportedTracks
{
    TrackLists lists;
    QString selectedAudio;
    QString selectedSubtitle;
};

namespace {

// These values go to observeProperty() as user data and come back as reply_userdata in
// property-change events. Request ids come from a separate counter and may be equal to them, for
// example 1 for both; the event type tells which is meant.
enum ObservedProperty : quint64 {
    timePos = 1,
    durationProperty,
    pauseProperty,
    pausedForCache,
    trackList,
    widthProperty,
    heightProperty,
    audioDeviceList,
};

QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Searches the keys one by one. The result points into the map itself, so it must not be used
// after the node's contents have been freed. A node that is no map counts as having no keys.
const mpv_node* mapValue(const mpv_node& map, const char* key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (qstrcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

// None when the key is absent or holds something other than a string; an empty string is still a
// value.
std::optional<QString> stringValue(const mpv_node& map, const char* key)
{
    const mpv_node* value = mapValue(map, key);
    if (!value || value->format != MPV_FORMAT_STRING)
        return std::nullopt;
    return QString::fromUtf8(value->u.string);
}

// Entries without an integer id or a string type are skipped, and types other than "audio" and
// "sub" are left out. An audio entry with id 2 and the selected flag set is added with the id "2"
// and makes selectedAudio "2". A node that is no array gives empty lists.
MpvReportedTracks tracksFromNode(const mpv_node& list)
{
    MpvReportedTracks reported;
    TrackLists& tracks = reported.lists;
    if (list.format != MPV_FORMAT_NODE_ARRAY)
        return reported;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& entry = list.u.list->values[i];
        const mpv_node* id = mapValue(entry, "id");
        const auto type = stringValue(entry, "type");
        if (!id || id->format != MPV_FORMAT_INT64 || !type)
            continue;
        TrackDescription track { QString::number(id->u.int64), stringValue(entry, "title"),
            stringValue(entry, "lang") };
        const mpv_node* selected = mapValue(entry, "selected");
        const bool isSelected = selected && selected->format == MPV_FORMAT_FLAG && selected->u.flag;
        if (*type == QLatin1String("audio")) {
            tracks.audio << track;
            if (isSelected)
                reported.selectedAudio = track.id;
        } else if (*type == QLatin1String("sub")) {
            tracks.subtitle << track;
            if (isSelected)
                reported.selectedSubtitle = track.id;
        }
    }
    return reported;
}

QList<AudioDevice> devicesFromNode(const mpv_node& list)
{
    QList<AudioDevice> devices;
    if (list.format != MPV_FORMAT_NODE_ARRAY)
        return devices;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& entry = list.u.list->values[i];
        // A device without a name is dropped, since setAudioDevice() selects by name; a missing
        // description only becomes empty text.
        if (const auto name = stringValue(entry, "name"))
            devices << AudioDevice { *name, stringValue(entry, "description").value_or(QString()) };
    }
    return devices;
}

// Error texts are shown and matched, never allowed to carry a stream address (and with it credentials).
QString withoutUrls(QString text)
{
    // The match ends at the last character that is neither a space nor a full stop, so the
    // sentence keeps its own full stop. "Failed to open", an address and a full stop first become
    // "Failed to open ." and then "Failed to open.". An address in mid-sentence leaves two spaces,
    // which are merged into one.
    static const QRegularExpression urlPattern(QStringLiteral("[A-Za-z][A-Za-z0-9+.\\-]*://\\S*[^\\s.]"));
    static const QRegularExpression spaces(QStringLiteral("\\s{2,}"));
    text.remove(urlPattern);
    text.replace(spaces, QStringLiteral(" "));
    text.replace(QStringLiteral(" ."), QStringLiteral("."));
    return text.trimmed();
}

} // namespace

// Takes the reply by value, so the coroutine frame owns it and callers can pass a temporary. The
// request has already been made when this is called; the task only waits for the answer.
QCoro::Task<> MpvPlayer::awaitReply(Reply reply)
{
    co_await reply;
}

void MpvPlayer::Reply::await_resume() const
{
    // libmpv's error codes are negative. The text comes through MpvLibrary::get() and not through
    // a player, because the player may be gone by the time a task resumes.
    if (m_state->error < 0)
        throw AppException(
            m_what + QStringLiteral(" failed: ") + QString::fromUtf8(MpvLibrary::get().errorString(m_state->error)));
}

MpvPlayer::MpvPlayer(const QList<MpvOption>& options, const QString& logLevel, QObject* parent)
    : PlayerBackend(parent)
    , m_mpv(&MpvLibrary::get())
{
    m_handle = m_mpv->create();
    if (!m_handle)
        throw AppException(QStringLiteral("The media player could not be created"));

    // The player never shows its own controls or takes keys; the app's view does that.
    m_mpv->setOptionString(m_handle, "input-default-bindings", "no");
    m_mpv->setOptionString(m_handle, "input-vo-keyboard", "no");
    m_mpv->setOptionString(m_handle, "osc", "no");
    // "idle" keeps libmpv running without a file, so open() can load one at any time. With
    // "keep-open" off a file really ends at its end, and that end event is what completed() is
    // emitted for.
    m_mpv->setOptionString(m_handle, "idle", "yes");
    m_mpv->setOptionString(m_handle, "keep-open", "no");
    // The caller's options come after the fixed ones above and can override them.
    for (const auto& option : options) {
        // Remembered because open() sets "pause" explicitly for each load. The last "pause" entry
        // wins, and a value other than "yes" means not paused.
        if (option.name == QLatin1String("pause"))
            m_opensPaused = option.value == QLatin1String("yes");
        const int result
            = m_mpv->setOptionString(m_handle, option.name.toUtf8().constData(), option.value.toUtf8().constData());
        // A refused option is logged and the player starts without it.
        if (result < 0)
            AppLog::log(QStringLiteral("player"),
                QStringLiteral("player option ") + option.name + QStringLiteral(" refused: ")
                    + QString::fromUtf8(m_mpv->errorString(result)));
    }

    // The destructor does not run when a constructor throws, so the handle has to be destroyed
    // here.
    if (const int result = m_mpv->initialize(m_handle); result < 0) {
        m_mpv->terminateDestroy(m_handle);
        m_handle = nullptr;
        throw AppException(
            QStringLiteral("The media player could not be started: ") + QString::fromUtf8(m_mpv->errorString(result)));
    }
    m_mpv->requestLogMessages(m_handle, logLevel.toUtf8().constData());

    // The format given here fixes the type handlePropertyChange() casts the data to: double for
    // times, int for flags, int64_t for sizes and mpv_node for lists. Change both places together.
    m_mpv->observeProperty(m_handle, timePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(m_handle, durationProperty, "duration", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(m_handle, pauseProperty, "pause", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(m_handle, pausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(m_handle, trackList, "track-list", MPV_FORMAT_NODE);
    m_mpv->observeProperty(m_handle, widthProperty, "width", MPV_FORMAT_INT64);
    m_mpv->observeProperty(m_handle, heightProperty, "height", MPV_FORMAT_INT64);
    m_mpv->observeProperty(m_handle, audioDeviceList, "audio-device-list", MPV_FORMAT_NODE);

    m_mpv->setWakeupCallback(m_handle, &MpvPlayer::onWakeup, this);
}

MpvPlayer::~MpvPlayer()
{
    Q_EMIT shuttingDown();
    // After this returns libmpv calls nothing of ours; a drain already posted dies with this object.
    m_mpv->setWakeupCallback(m_handle, nullptr, nullptr);
    // Waiting tasks learn that their request will never be answered. They resume from the event loop, never
    // inside this destructor.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        auto state = it.value();
        // A task that holds a reply but has not awaited it yet will find it done and throw at once
        // instead of suspending for good.
        state->done = true;
        state->error = MPV_ERROR_UNINITIALIZED;
        // Posted to the application object, because calls queued for this one are dropped when it
        // is destroyed.
        if (auto waiter = std::exchange(state->waiter, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    m_pending.clear();
    m_mpv->terminateDestroy(m_handle);
}

// The task completes with libmpv's reply to "loadfile". Whether the stream can be played is told
// later, by the file-loaded or end-file event.
QCoro::Task<> MpvPlayer::open(QString url, bool keepTrackChoice)
{
    if (!PlayerOptions::isAllowedUrl(url)) {
        // Reported the way libmpv reports a failed open: once, later, through the error signal.
        reportErrorLater(QString::fromLatin1("Failed to open."));
        co_return;
    }
    // Requests run in libmpv in the order they were made, so the choices are in place before the load.
    std::vector<Reply> preparations;
    // A track chosen for the previous item would otherwise stay in force, and its id may mean
    // another track, or none, in the new one.
    if (!keepTrackChoice) {
        preparations.push_back(setPropertyAsync(QString::fromLatin1("aid"), QString::fromLatin1("auto")));
        preparations.push_back(setPropertyAsync(QString::fromLatin1("sid"), QString::fromLatin1("auto")));
    }
    // A pause left over from the previous item would also hold the new one, so the state is set
    // anew for each open.
    preparations.push_back(
        setPropertyAsync(QString::fromLatin1("pause"), QString::fromLatin1(m_opensPaused ? "yes" : "no")));
    const QStringList loadCommand { QString::fromLatin1("loadfile"), url, QString::fromLatin1("replace") };
    // Every request is made before the first co_await. After that the code uses only local
    // replies, so it can finish even if the player is destroyed while it is suspended.
    Reply load = command(loadCommand);
    for (auto& reply : preparations) {
        try {
            co_await reply;
        } catch (const AppException&) {
            // The load below still decides whether the open was accepted.
        }
    }
    co_await load;
}

QCoro::Task<> MpvPlayer::stop()
{
    return awaitReply(command({ QStringLiteral("stop") }));
}

QCoro::Task<> MpvPlayer::play()
{
    return awaitReply(setPropertyAsync(QStringLiteral("pause"), QStringLiteral("no")));
}

QCoro::Task<> MpvPlayer::pause()
{
    return awaitReply(setPropertyAsync(QStringLiteral("pause"), QStringLiteral("yes")));
}

QCoro::Task<> MpvPlayer::playOrPause()
{
    return awaitReply(command({ QStringLiteral("cycle"), QStringLiteral("pause") }));
}

QCoro::Task<> MpvPlayer::seek(std::chrono::milliseconds position)
{
    // Positions before the start become 0. libmpv takes seconds: 83456 ms is sent as "83.456",
    // always with a point as the decimal sign.
    const double seconds = std::max<qint64>(0, position.count()) / 1000.0;
    return awaitReply(
        command({ QStringLiteral("seek"), QString::number(seconds, 'f', 3), QStringLiteral("absolute") }));
}

QCoro::Task<> MpvPlayer::setVolume(double volume)
{
    // Limited to 0 to 100 before sending, so 130 goes out as "100.00".
    return awaitReply(
        setPropertyAsync(QStringLiteral("volume"), QString::number(std::clamp(volume, 0.0, 100.0), 'f', 2)));
}

QCoro::Task<> MpvPlayer::setRate(double rate)
{
    // Sent without a limit of its own: 1.25 becomes "1.250", and a rate libmpv refuses makes the
    // task throw.
    return awaitReply(setPropertyAsync(QStringLiteral("speed"), QString::number(rate, 'f', 3)));
}

QCoro::Task<> MpvPlayer::setAudioTrack(TrackDescription track)
{
    return awaitReply(setPropertyAsync(QStringLiteral("aid"), track.id));
}

QCoro::Task<> MpvPlayer::setSubtitleTrack(TrackDescription track)
{
    return awaitReply(setPropertyAsync(QStringLiteral("sid"), track.id));
}

QCoro::Task<> MpvPlayer::setAudioDevice(QString name)
{
    return awaitReply(setPropertyAsync(QStringLiteral("audio-device"), name));
}

QCoro::Task<> MpvPlayer::setPlayerProperty(QString name, QString value)
{
    return awaitReply(setPropertyAsync(name, value));
}

std::optional<QString> MpvPlayer::propertyString(const QString& name) const
{
    // Reads synchronously, unlike the setters. The string is allocated by libmpv, so it is copied
    // and then given back through libmpv's own free function.
    char* value = m_mpv->getPropertyString(m_handle, name.toUtf8().constData());
    if (!value)
        return std::nullopt;
    QString result = QString::fromUtf8(value);
    m_mpv->free(value);
    return result;
}

// Registers the state before the request is made, since libmpv needs the id. The map and the Reply
// share the state, so a task can still read its result after the entry has been removed.
std::pair<quint64, std::shared_ptr<MpvPlayer::Reply::State>> MpvPlayer::newRequest()
{
    const quint64 id = m_nextRequestId++;
    auto state = std::make_shared<Reply::State>();
    m_pending.insert(id, state);
    return { id, state };
}

// Builds a reply that is already complete, for requests libmpv refuses on the spot and will send
// no reply event for. Awaiting it throws without suspending, so callers handle early and late
// refusals alike.
MpvPlayer::Reply MpvPlayer::rejected(const QString& what, int error)
{
    auto state = std::make_shared<Reply::State>();
    state->done = true;
    state->error = error;
    return Reply(state, what);
}

MpvPlayer::Reply MpvPlayer::command(const QStringList& arguments)
{
    // The byte arrays own the text and argv only points into them, so they are filled first and
    // must live until commandAsync() returns. The null pointer at the end marks the end of the
    // arguments.
    std::vector<QByteArray> utf8;
    utf8.reserve(arguments.size());
    for (const auto& argument : arguments)
        utf8.push_back(argument.toUtf8());
    std::vector<const char*> argv;
    for (const auto& argument : utf8)
        argv.push_back(argument.constData());
    argv.push_back(nullptr);

    const QString what = QStringLiteral("Player command ") + arguments.value(0);
    auto [id, state] = newRequest();
    // libmpv copies the arguments before returning.
    if (const int result = m_mpv->commandAsync(m_handle, id, argv.data()); result < 0) {
        m_pending.remove(id);
        return rejected(what, result);
    }
    return Reply(state, what);
}

MpvPlayer::Reply MpvPlayer::setPropertyAsync(const QString& name, const QString& value)
{
    const QByteArray utf8Value = value.toUtf8();
    // For MPV_FORMAT_STRING libmpv expects the address of a char pointer, hence &data below and
    // not data itself.
    const char* data = utf8Value.constData();
    const QString what = QStringLiteral("Setting ") + name;
    auto [id, state] = newRequest();
    if (const int result = m_mpv->setPropertyAsync(m_handle, id, name.toUtf8().constData(), MPV_FORMAT_STRING, &data);
        result < 0) {
        m_pending.remove(id);
        return rejected(what, result);
    }
    return Reply(state, what);
}

void MpvPlayer::completeRequest(quint64 id, int error)
{
    // Taking the entry out means a request completes at most once; an id that is not pending is
    // ignored.
    const auto state = m_pending.take(id);
    if (!state)
        return;
    // Set even when nobody waits yet: open() awaits its replies one after another, and those
    // answered in the meantime must not suspend it.
    state->done = true;
    state->error = error;
    // Resumed from the event loop: the waiting task may do anything, even destroy this player, and must not do
    // it in the middle of the drain.
    if (auto waiter = std::exchange(state->waiter, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

void MpvPlayer::onWakeup(void* context)
{
    // Runs on a libmpv thread: only post, at most one drain at a time.
    auto* self = static_cast<MpvPlayer*>(context);
    // exchange() returns the previous value, so only the first wakeup since the last drain began
    // posts a call.
    if (!self->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvPlayer::holdVideoUntilTargetReady()
{
    // Registers the hook at most once, and not at all when the target is already there: a second
    // hook would stop each item twice.
    if (std::exchange(m_holdsVideo, true) || m_videoTargetReady)
        return;
    // "on_preloaded": the item is open and its tracks are known; its decoders and outputs come next.
    if (m_mpv->hookAdd(m_handle, 0, "on_preloaded", 0) < 0) {
        qWarning("player: the video output cannot wait for its render context");
        m_videoTargetReady = true;
    }
}

void MpvPlayer::videoTargetReady()
{
    // Set before the waiting hook is released and never cleared, so later hook events are
    // continued straight away in handleEvent(). Taking the id out of m_waitingHook keeps a
    // repeated call from continuing the same hook again.
    m_videoTargetReady = true;
    if (const std::optional<quint64> hook = std::exchange(m_waitingHook, std::nullopt))
        m_mpv->hookContinue(m_handle, *hook);
}

void MpvPlayer::drainEvents()
{
    // Cleared before the first read. An event that arrives during the loop then queues another
    // drain; cleared at the end, a wakeup between the last read and the clearing would be lost.
    m_drainQueued = false;
    QPointer<MpvPlayer> self(this);
    while (self) {
        // A timeout of 0 returns at once, with MPV_EVENT_NONE when the queue is empty. The event's
        // data is valid only until the next waitEvent() call on this handle, so handlers must copy
        // what they keep.
        const mpv_event* event = m_mpv->waitEvent(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE) {
            // libmpv hands out log lines only after the queued events, so a failed load is reported once the
            // lines logged before its end have been read.
            reportPendingError();
            break;
        }
        // False means this object no longer exists, so the loop leaves without touching a member.
        if (!handleEvent(*event))
            return;
    }
}

bool MpvPlayer::handleEvent(const mpv_event& event)
{
    QPointer<MpvPlayer> self(this);
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event.reply_userdata, *static_cast<mpv_event_property*>(event.data));
        break;
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
        completeRequest(event.reply_userdata, event.error);
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* message = static_cast<mpv_event_log_message*>(event.data);
        handleLogMessage(fromUtf8(message->prefix), fromUtf8(message->level), fromUtf8(message->text).trimmed());
        break;
    }
    case MPV_EVENT_START_FILE:
        // An error still pending belongs to the previous load and needs the log lines that are
        // cleared below, so it is reported first.
        reportPendingError();
        if (!self)
            return false;
        m_loaded = false;
        m_lastErrorLine.clear();
        m_httpError.clear();
        forgetDuration();
        refreshPlaying();
        if (self)
            Q_EMIT loadStarted();
        break;
    case MPV_EVENT_HOOK: {
        // libmpv stays at the hook until it is continued with this id; when the target is not
        // ready, the id is kept for videoTargetReady().
        const quint64 hook = static_cast<mpv_event_hook*>(event.data)->id;
        if (m_videoTargetReady)
            m_mpv->hookContinue(m_handle, hook);
        else
            m_waitingHook = hook;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        // Set before the refreshes, which depend on it: applyTracks() then reports a missing
        // selection as "no" instead of "auto", and refreshPlaying() can turn true.
        m_loaded = true;
        // libmpv reports a property only when its value differs from the last report, so the same file played
        // again (or another as long) would never report its tracks or its length; every loaded item reports them
        // once.
        refreshTracks(true);
        if (self)
            refreshDuration();
        if (self)
            refreshPlaying();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* endFile = static_cast<mpv_event_end_file*>(event.data);
        // Playing goes false before completed() is emitted, so its slots see a stopped player.
        m_loaded = false;
        refreshPlaying();
        if (self)
            handleEndFile(endFile->reason, endFile->error);
        break;
    }
    default:
        break;
    }
    return !self.isNull();
}

void MpvPlayer::handlePropertyChange(quint64 id, const mpv_event_property& property)
{
    // A property that has no value at the moment arrives with the format MPV_FORMAT_NONE and no
    // data to read.
    const bool present = property.format != MPV_FORMAT_NONE && property.data;
    switch (id) {
    // libmpv gives times as seconds in a double: 12.3456 is rounded to 12346 ms.
    case timePos:
        // The position goes away just before the file ends; the last one is kept for the completion check.
        if (present)
            updatePosition(std::chrono::milliseconds(qRound64(*static_cast<double*>(property.data) * 1000)));
        break;
    case durationProperty:
        if (present)
            updateDuration(std::chrono::milliseconds(qRound64(*static_cast<double*>(property.data) * 1000)));
        break;
    case pauseProperty:
        // Flags arrive as int, and an absent one counts as off.
        m_paused = present && *static_cast<int*>(property.data) != 0;
        refreshPlaying();
        break;
    case pausedForCache:
        m_pausedForCache = present && *static_cast<int*>(property.data) != 0;
        updateBuffering(m_pausedForCache);
        refreshPlaying();
        break;
    case trackList:
        applyTracks(present ? tracksFromNode(*static_cast<mpv_node*>(property.data)) : MpvReportedTracks {}, false);
        break;
    case widthProperty:
        updateVideoWidth(present ? std::optional<int>(int(*static_cast<int64_t*>(property.data))) : std::nullopt);
        break;
    case heightProperty:
        updateVideoHeight(present ? std::optional<int>(int(*static_cast<int64_t*>(property.data))) : std::nullopt);
        break;
    case audioDeviceList:
        updateAudioDevices(present ? devicesFromNode(*static_cast<mpv_node*>(property.data)) : QList<AudioDevice> {});
        break;
    default:
        break;
    }
}

void MpvPlayer::handleLogMessage(const QString& prefix, const QString& level, const QString& text)
{
    // Lines of every level are searched, and only the status number is kept: "HTTP error 404 Not
    // Found" is stored as "HTTP error 404". A later match replaces an earlier one.
    static const QRegularExpression httpErrorPattern(QStringLiteral("HTTP error (\\d{3})"));
    if (const auto match = httpErrorPattern.match(text); match.hasMatch())
        m_httpError = QStringLiteral("HTTP error ") + match.captured(1);
    if (level == QLatin1String("error") || level == QLatin1String("fatal"))
        m_lastErrorLine = text;
    Q_EMIT logMessage(prefix, level, text);
}

// Reaching the end reports completion at once, while an error is only stored until
// reportPendingError() runs. Other reasons, such as a stop or a replacing load, emit nothing here.
void MpvPlayer::handleEndFile(int reason, int error)
{
    if (reason == MPV_END_FILE_REASON_EOF) {
        Q_EMIT completed();
        return;
    }
    if (reason == MPV_END_FILE_REASON_ERROR)
        m_pendingError = error;
}

void MpvPlayer::reportPendingError()
{
    if (!m_pendingError)
        return;
    // Emptied before the signal goes out, so one failure cannot be reported twice.
    const int error = *std::exchange(m_pendingError, std::nullopt);
    // One text per failed load. The format failure is logged only after the end of the file, so its code
    // names it; otherwise the last error line of this load says what went wrong.
    QString text;
    if (error == MPV_ERROR_UNKNOWN_FORMAT)
        text = QStringLiteral("Failed to recognize file format.");
    else if (!m_lastErrorLine.isEmpty())
        text = withoutUrls(m_lastErrorLine);
    else
        text = QStringLiteral("Failed to open.");
    // The status is added only when the text does not already name it: "Failed to open." becomes
    // "Failed to open. (HTTP error 404)".
    if (!m_httpError.isEmpty() && !text.contains(m_httpError))
        text += QStringLiteral(" (") + m_httpError + QLatin1Char(')');
    // Kept as the last step, since a slot may destroy the player.
    Q_EMIT errorOccurred(text);
}

void MpvPlayer::refreshTracks(bool reportAlways)
{
    mpv_node list;
    if (m_mpv->getProperty(m_handle, "track-list", MPV_FORMAT_NODE, &list) < 0)
        return;
    // The tracks are copied into Qt types before the node's contents, which libmpv allocated, are
    // freed. After a failed read there is nothing to free.
    const MpvReportedTracks reported = tracksFromNode(list);
    m_mpv->freeNodeContents(&list);
    applyTracks(reported, reportAlways);
}

// When libmpv knows no length the read fails and nothing is reported.
void MpvPlayer::refreshDuration()
{
    double seconds = 0;
    if (m_mpv->getProperty(m_handle, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0)
        updateDuration(std::chrono::milliseconds(qRound64(seconds * 1000)));
}

void MpvPlayer::applyTracks(const MpvReportedTracks& reported, bool reportAlways)
{
    // The track in use is the selected entry of the list: libmpv's "aid" reads "auto" until playback has
    // started and is not reported again when it settles on a track.
    const QString none = m_loaded ? QStringLiteral("no") : QStringLiteral("auto");
    QPointer<MpvPlayer> self(this);
    // With a loaded file, audio track 1 selected and no subtitles, this passes "1" and "no";
    // before loading, an empty list gives "auto" for both.
    updateCurrentTracks(reported.selectedAudio.isEmpty() ? none : reported.selectedAudio,
        reported.selectedSubtitle.isEmpty() ? none : reported.selectedSubtitle);
    if (self)
        updateTracks(reported.lists, reportAlways);
}

void MpvPlayer::refreshPlaying()
{
    // Playing needs all three conditions. A stream that stalls to fill its cache counts as not
    // playing, though the user has not paused it, and counts as playing again when the stall ends.
    updatePlaying(m_loaded && !m_paused && !m_pausedForCache);
}

void MpvPlayer::reportErrorLater(const QString& text)
{
    // Queued, so open() has returned its task before the signal arrives. With this object as the
    // context, the call is dropped if the player is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, text] { Q_EMIT errorOccurred(text); }, Qt::QueuedConnection);
}
