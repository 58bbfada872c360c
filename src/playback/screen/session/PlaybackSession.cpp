/*
 * Carries out the user's commands on one screen's player and keeps the state that the view reads.
 * Queue steps and saving go to the progress helper, and a retry resets the recovery helper before
 * reopening the item. Transport commands run as spawned tasks on the player and, while casting, on
 * the receiver as well. Changes land in m_status or m_settings first and are then announced
 * through notifyChanged. m_mounted gates those announcements, and dispose clears it before it
 * takes anything apart, so tasks resuming later can see that the screen has gone.
 */
#include "playback/screen/session/PlaybackSession.h"

#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "playback/screen/PlayerHooks.h"
#include "playback/screen/StreamUrl.h"
#include "playback/screen/session/AudioOutputRecovery.h"
#include "playback/screen/session/BufferingWatchdogs.h"
#include "playback/screen/session/PlaybackProgress.h"
#include "playback/screen/session/PlaybackRecovery.h"
#include "playback/tracks/TrackMemory.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

using std::chrono::milliseconds;

namespace {

const QString castTag = QStringLiteral("cast");

} // namespace

const QString PlaybackSession::logTag = QStringLiteral("player");

// The helpers get a reference to a session still under construction. Their constructors may keep
// it but must not reach for a helper created after them, whose pointer is still null.
PlaybackSession::PlaybackSession(PlayerScreenArgs args, PlayerServices services, QObject* parent)
    : QObject(parent)
    , m_args(std::move(args))
    , m_services(std::move(services))
{
    // Checked in debug builds only; setVolume and setAutoplayNext dereference the preferences
    // without a test.
    Q_ASSERT(m_services.preferences);
    m_recovery = std::make_unique<PlaybackRecovery>(*this);
    m_watchdogs = std::make_unique<BufferingWatchdogs>(*this);
    m_audioRecovery = std::make_unique<AudioOutputRecovery>(*this);
    m_progress = std::make_unique<PlaybackProgress>(*this);
}

// Runs while the helpers still exist, as members are destroyed after this body. After an earlier
// dispose it does nothing.
PlaybackSession::~PlaybackSession()
{
    dispose();
}

void PlaybackSession::dispose()
{
    // Makes a second call, or one on a session that never started, do nothing.
    if (!m_started)
        return;
    m_started = false;
    // Cleared ahead of the teardown: from here notifyChanged emits nothing and waiting tasks that
    // test isMounted stop.
    m_mounted = false;
    updateScreenAwake();
    disconnect(m_lifecycleSubscription);
    // publishRemoteState would return early now that the session is unmounted; this one sends
    // without that test, so phones still learn of the end.
    publishStoppedState();
    disconnect(m_logSubscription);
    disconnect(m_audioDevicesSubscription);
    for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    m_audioRecovery->stop();
    m_watchdogs->stop();
    // Written directly, without waiting: the screen is going.
    m_progress->writeOnDispose();
    // The track memory listens to the player: it goes first.
    m_trackMemory.reset();
    // Empty when the mini player took it.
    m_player.reset();
}

// The track memory goes before the player leaves, since it listens to it. Afterwards player() is
// null, the transport calls skip the local player, and dispose has none to destroy. The result is
// null if there was no player.
std::unique_ptr<PlayerBackend> PlaybackSession::handOverPlayer()
{
    m_handedToMiniPlayer = true;
    m_trackMemory.reset();
    return std::move(m_player);
}

QCoro::Task<> PlaybackSession::exitPlayer()
{
    // The session may be destroyed during either wait, so members are read only after this pointer
    // has been tested.
    QPointer self(this);
    co_await m_progress->saveOnExit();
    if (!self)
        co_return;
    // A short pause lets the last state reach paired phones before the page goes.
    co_await clock().sleep(std::chrono::milliseconds(100));
    // The object can still exist after dispose has run; then the screen is already closing and
    // needs no signal.
    if (!self || !m_mounted)
        co_return;
    Q_EMIT closeRequested();
}

void PlaybackSession::requestExit()
{
    if (m_exiting)
        return;
    // Set before the task starts, so a second request during the save or the pause is dropped.
    m_exiting = true;
    spawn(exitPlayer(), QStringLiteral("player.exit"));
}

void PlaybackSession::retryPlayback()
{
    // Reset first, so that a failure of this opening counts as the first of a new run and may
    // check the connection limit again.
    m_recovery->resetAttempts();
    spawn(playItem(currentItem().url), QStringLiteral("player.play"));
}

void PlaybackSession::playNext()
{
    m_progress->playNext();
}

void PlaybackSession::playPrevious()
{
    m_progress->playPrevious();
}

void PlaybackSession::playQueueIndex(int index)
{
    m_progress->playQueueIndex(index);
}

PlayQueueItem PlaybackSession::currentItem() const
{
    // An index outside the queue is tolerated: with three items, -1 and 3 both give an empty item
    // with an empty URL.
    if (m_queueIndex < 0 || m_queueIndex >= m_queue.size())
        return {};
    return m_queue.at(m_queueIndex);
}

bool PlaybackSession::isLive() const
{
    // A live stream id settles it for the whole screen; without one the answer can change as the
    // queue steps.
    return m_args.liveStreamId.has_value() || isLiveStreamUrl(currentItem().url);
}

std::chrono::milliseconds PlaybackSession::position() const
{
    return m_progress->state().position;
}

std::chrono::milliseconds PlaybackSession::duration() const
{
    return m_progress->state().duration;
}

QCoro::Task<> PlaybackSession::saveProgress()
{
    return m_progress->saveProgress();
}

void PlaybackSession::onLifecycleChange(Qt::ApplicationState state)
{
    // Minimised, hidden or in the background (Windows also reports losing the focus as inactive: a save then is
    // harmless).
    if (state != Qt::ApplicationActive)
        spawn(m_progress->saveProgress(), QStringLiteral("player.progress"));
}

QDateTime PlaybackSession::currentTime() const
{
    return clock().now();
}

Clock& PlaybackSession::clock() const
{
    return m_services.clock ? *m_services.clock : Clock::system();
}

PlayerHooks& PlaybackSession::hooks() const
{
    // One instance shared by the sessions without hooks; it is static because the returned
    // reference must outlive the call.
    static PlayerHooks inert;
    return m_services.hooks ? *m_services.hooks : inert;
}

void PlaybackSession::notifyChanged()
{
    if (m_mounted)
        Q_EMIT changed();
}

void PlaybackSession::log(const QString& message) const
{
    AppLog::log(logTag, message);
}

void PlaybackSession::setLoading(bool loading)
{
    m_status.loading = loading;
    notifyChanged();
}

void PlaybackSession::showFailure(const QString& message)
{
    // The error is set and loading cleared before the one notification, so the view never sees the
    // message together with the loading indicator.
    m_status.hasError = true;
    m_status.loading = false;
    m_status.errorMessage = message;
    notifyChanged();
}

void PlaybackSession::setQueueIndex(int index)
{
    // Neither checks the range nor notifies; currentItem copes with a bad index, and opening the
    // item is up to the caller.
    m_queueIndex = index;
}

// The transport, the volume and what paired phones and a cast receiver hear of them.

void PlaybackSession::publishRemoteState()
{
    if (!m_mounted)
        return;
    const PlayQueueItem item = currentItem();
    nlohmann::ordered_json state;
    state["playing"] = m_status.playing;
    // With an empty queue currentItem has no title, so the screen's own title is sent.
    state["title"] = (m_queue.isEmpty() ? m_args.title : item.title).toStdString();
    // Whole seconds, cut rather than rounded: 61,900 ms is sent as 61. The volume below is rounded
    // instead, so 54.6 becomes 55.
    state["position"] = std::chrono::duration_cast<std::chrono::seconds>(position()).count();
    state["duration"] = std::chrono::duration_cast<std::chrono::seconds>(duration()).count();
    state["live"] = isLive();
    state["volume"] = qint64(std::llround(m_settings.volume));
    hooks().broadcastRemoteState(state);
}

void PlaybackSession::publishStoppedState()
{
    nlohmann::ordered_json state;
    state["playing"] = false;
    state["title"] = "";
    hooks().broadcastRemoteState(state);
}

void PlaybackSession::togglePlayPause()
{
    PlayerBackend* player = m_player.get();
    if (!player)
        return;
    // Read once before the command, as the player's state may change while it runs; the command,
    // the shown state and the receiver all follow this one value.
    const bool wasPlaying = player->isPlaying();
    spawn(wasPlaying ? player->pause() : player->play(), QStringLiteral("player.transport"));
    if (m_mounted) {
        // Shown at once, without waiting for the player to carry out the command.
        m_status.playing = !wasPlaying;
        notifyChanged();
    }
    if (hooks().isCasting()) {
        // The hooks come in as a parameter, not a capture: captures live in the lambda object,
        // which is gone when this block ends, while parameters are kept in the coroutine's frame.
        auto mirror = [](PlayerHooks& hooks, bool pause) -> QCoro::Task<> {
            try {
                co_await hooks.castPlayPause(pause);
            } catch (const std::exception& error) {
                AppLog::log(castTag, QStringLiteral("play/pause failed: ") + QString::fromUtf8(error.what()));
            }
        };
        // The receiver is told to do what the local player was told, not to toggle, so true means
        // pause.
        spawn(mirror(hooks(), wasPlaying), castTag);
    }
}

void PlaybackSession::seekTo(milliseconds target)
{
    // Stepping 10 s back from 3 s gives -7 s and lands at 0. There is no upper bound here.
    target = std::max(target, milliseconds(0));
    if (PlayerBackend* player = m_player.get()) {
        // Once an item has played to its end the player holds nothing to seek in and refuses every seek (the
        // arrows, the seek bar, a phone's seek back). That is no fault of the program: the seek is dropped
        // with an ordinary log line, never reported as a crash.
        auto seek = [](PlayerBackend* player, milliseconds target) -> QCoro::Task<> {
            try {
                co_await player->seek(target);
            } catch (const AppException& error) {
                AppLog::log(logTag, QStringLiteral("seek ignored: ") + error.message());
            }
        };
        spawn(seek(player, target), QStringLiteral("player.seek"));
    }
    // Independent of the local seek: the receiver gets the same clamped target even if there is no
    // local player or it refuses.
    if (hooks().isCasting()) {
        auto mirror = [](PlayerHooks& hooks, milliseconds target) -> QCoro::Task<> {
            try {
                co_await hooks.castSeek(target);
            } catch (const std::exception& error) {
                AppLog::log(castTag, QStringLiteral("seek failed: ") + QString::fromUtf8(error.what()));
            }
        };
        spawn(mirror(hooks(), target), castTag);
    }
}

void PlaybackSession::setVolume(double volume)
{
    // Callers may pass any sum: changeVolume at 95 with a step of 10 ends at 100.
    volume = std::clamp(volume, 0.0, 100.0);
    applyVolume(volume);
    // The volume already applies at this point; a failed write only means that it is not
    // remembered.
    try {
        m_services.preferences->setDouble(PreferenceKeys::playerVolume.key(), volume);
    } catch (const std::exception&) {
    }
}

void PlaybackSession::changeVolume(double delta)
{
    setVolume(m_settings.volume + delta);
}

void PlaybackSession::toggleMute()
{
    if (m_settings.volume > 0) {
        // Must come before setVolume, which overwrites the current volume. From 70, the first call
        // remembers 70 and sets 0, the next restores 70.
        m_settings.lastAudibleVolume = m_settings.volume;
        setVolume(0);
    } else {
        // Falls back to 100 when no audible volume is known, so unmuting always gives sound.
        setVolume(m_settings.lastAudibleVolume > 0 ? m_settings.lastAudibleVolume : 100);
    }
}

void PlaybackSession::applyCastVolume(double volume)
{
    applyVolume(std::clamp(volume, 0.0, 100.0));
}

// Expects a volume already within 0 to 100, as both callers clamp it. The setting and the view
// change even without a player or when the player refuses the value.
void PlaybackSession::applyVolume(double volume)
{
    m_settings.volume = volume;
    notifyChanged();
    if (PlayerBackend* player = m_player.get()) {
        // The task holds a guarded pointer, which turns null if the player is destroyed, and tests
        // it before the call.
        auto apply = [](QPointer<PlayerBackend> player, double volume) -> QCoro::Task<> {
            try {
                if (player)
                    co_await player->setVolume(volume);
            } catch (const std::exception&) {
            }
        };
        spawn(apply(player, volume), QStringLiteral("player.volume"));
    }
}

// One setting with the settings screen's switch: both keys are written, the player reads its own.
void PlaybackSession::setAutoplayNext(bool autoplay)
{
    m_settings.autoplayNext = autoplay;
    notifyChanged();
    // The running session keeps the new choice even if storing fails. The writes share one try, so
    // a failure of the first skips the second.
    try {
        m_services.preferences->setBool(PreferenceKeys::autoplayNextEpisode.key(), autoplay);
        m_services.preferences->setBool(PreferenceKeys::settingAutoplayNext.key(), autoplay);
    } catch (const std::exception&) {
    }
}
