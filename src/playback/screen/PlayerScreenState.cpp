/*
 * Holds the player screen together: it builds the four concerns, passes queue steps and progress
 * calls on to them, and takes everything down in a fixed order. Leaving runs from requestExit
 * through exitPlayer, which saves and then emits closeRequested; the release itself happens in
 * dispose(), called directly or by the destructor. m_mounted is the shared switch: once it is
 * false, rebuild() no longer signals the view and waiting tasks give up.
 */
#include "playback/screen/PlayerScreenState.h"

#include "core/log/AppLog.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "playback/screen/AudioOutputRecovery.h"
#include "playback/screen/BufferingWatchdogs.h"
#include "playback/screen/PlaybackProgress.h"
#include "playback/screen/PlaybackRecovery.h"
#include "playback/screen/PlayerHooks.h"
#include "playback/screen/PlayerOptionLists.h"
#include "playback/screen/StreamUrl.h"
#include "playback/tracks/TrackMemory.h"

#include <QPointer>

#include <utility>

const QString PlayerScreenState::logTag = QStringLiteral("player");

PlayerScreenState::PlayerScreenState(PlayerScreenArgs args, Services services, QObject* parent)
    : QObject(parent)
    , m_args(std::move(args))
    , m_services(std::move(services))
{
    Q_ASSERT(m_services.preferences);
    // Made here and not at the start, so that accessors such as recovery() and position() can
    // dereference them before onStart().
    m_recovery = std::make_unique<PlaybackRecovery>(*this);
    m_watchdogs = std::make_unique<BufferingWatchdogs>(*this);
    m_audioRecovery = std::make_unique<AudioOutputRecovery>(*this);
    m_progress = std::make_unique<PlaybackProgress>(*this);
}

PlayerScreenState::~PlayerScreenState()
{
    dispose();
}

void PlayerScreenState::dispose()
{
    // Makes a second call harmless, as when the destructor follows an explicit dispose(). A state
    // that was never started has nothing to release.
    if (!m_started)
        return;
    m_started = false;
    m_mounted = false;
    // Has to follow the clearing of m_mounted, since the display is held awake only while the
    // screen is mounted.
    updateScreenAwake();
    disconnect(m_lifecycleSubscription);
    m_controlsHideTimer.reset();
    m_volumeOverlayTimer.reset();
    m_sleepTimer.reset();
    m_sleepTick.reset();
    publishStoppedState();
    hooks().restoreDefaultRemoteCommandHandler();
    disconnect(m_downloadSubscription);
    disconnect(m_logSubscription);
    disconnect(m_audioDevicesSubscription);
    // Cut before the player is destroyed below, so that nothing it still emits reaches a screen
    // that is closing.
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

std::unique_ptr<PlayerBackend> PlayerScreenState::handOverPlayer()
{
    m_handedToMiniPlayer = true;
    // The track memory listens to this player and must not outlive the screen's hold on it.
    m_trackMemory.reset();
    // Leaves m_player null: player() returns null from now on, and dispose() has no player to
    // destroy.
    return std::move(m_player);
}

QCoro::Task<> PlayerScreenState::exitPlayer()
{
    // The state can be deleted during either wait below, so each is followed by a test before a
    // member is used.
    QPointer self(this);
    co_await m_progress->saveOnExit();
    if (!self)
        co_return;
    // A short pause lets the last state reach paired phones before the page goes.
    co_await clock().sleep(std::chrono::milliseconds(100));
    if (!self || !m_mounted)
        co_return;
    Q_EMIT closeRequested();
}

void PlayerScreenState::requestExit()
{
    // Pressing Back twice, or Back while the sleep timer is closing the screen, starts one exit
    // only.
    if (m_exiting)
        return;
    m_exiting = true;
    spawn(exitPlayer(), QStringLiteral("player.exit"));
}

void PlayerScreenState::retryPlayback()
{
    m_recovery->resetAttempts();
    spawn(playItem(currentItem().url), QStringLiteral("player.play"));
}

void PlayerScreenState::playNext()
{
    m_progress->playNext();
}

void PlayerScreenState::playPrevious()
{
    m_progress->playPrevious();
}

PlayQueueItem PlayerScreenState::currentItem() const
{
    // Covers the empty queue too, where index 0 is already out of range; callers get an item with
    // empty fields.
    if (m_queueIndex < 0 || m_queueIndex >= m_queue.size())
        return {};
    return m_queue.at(m_queueIndex);
}

bool PlayerScreenState::isLive() const
{
    // Follows the item being played, whereas PlayerScreenArgs::isLiveScreen looks at the URL the
    // screen was opened with.
    return m_args.liveStreamId.has_value() || isLiveStreamUrl(currentItem().url);
}

std::chrono::milliseconds PlayerScreenState::position() const
{
    return m_progress->state().position;
}

std::chrono::milliseconds PlayerScreenState::duration() const
{
    return m_progress->state().duration;
}

QCoro::Task<> PlayerScreenState::saveProgress()
{
    return m_progress->saveProgress();
}

void PlayerScreenState::onLifecycleChange(Qt::ApplicationState state)
{
    // Minimised, hidden or in the background (Windows also reports losing the focus as inactive: a save then is
    // harmless).
    if (state != Qt::ApplicationActive)
        spawn(m_progress->saveProgress(), QStringLiteral("player.progress"));
}

QDateTime PlayerScreenState::currentTime() const
{
    return clock().now();
}

Clock& PlayerScreenState::clock() const
{
    return m_services.clock ? *m_services.clock : Clock::system();
}

PlayerHooks& PlayerScreenState::hooks() const
{
    // One shared object stands in when no hooks were given, so callers need no null test.
    static PlayerHooks inert;
    return m_services.hooks ? *m_services.hooks : inert;
}

void PlayerScreenState::rebuild()
{
    if (m_mounted)
        Q_EMIT changed();
}

void PlayerScreenState::log(const QString& message) const
{
    AppLog::log(logTag, message);
}

void PlayerScreenState::setLoading(bool loading)
{
    m_status.loading = loading;
    rebuild();
}

void PlayerScreenState::showFailure(const QString& message)
{
    m_status.hasError = true;
    // Cleared together with setting the error, so that the loading indicator does not stay up with
    // the message.
    m_status.loading = false;
    m_status.errorMessage = message;
    rebuild();
}

void PlayerScreenState::setQueueIndex(int index)
{
    // The index is not checked here; currentItem() answers one out of range with an empty item.
    m_queueIndex = index;
}
