#include "playback/screen/PlayerScreenState.h"

#include "core/log/AppLog.h"
#include "platform/Clock.h"
#include "playback/screen/PlayerHooks.h"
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
    stuckSinceMs = clock().nowMs();
}

PlayerScreenState::~PlayerScreenState()
{
    dispose();
}

void PlayerScreenState::dispose()
{
    if (!m_started)
        return;
    m_started = false;
    m_mounted = false;
    disconnect(m_lifecycleSubscription);
    hooks().restoreDefaultRemoteCommandHandler();
    disconnect(m_downloadSubscription);
    disconnect(m_logSubscription);
    disconnect(m_audioDevicesSubscription);
    for (const QMetaObject::Connection& subscription : std::as_const(subscriptions))
        disconnect(subscription);
    subscriptions.clear();
    tvAudioRetryTimer.reset();
    freezeTimer.reset();
    cancelStallWatchdog();
    // The track memory listens to the player: it goes first.
    m_trackMemory.reset();
    // Empty when the mini player took it.
    m_player.reset();
}

std::unique_ptr<PlayerBackend> PlayerScreenState::handOverPlayer()
{
    handedToMiniPlayer = true;
    m_trackMemory.reset();
    return std::move(m_player);
}

QCoro::Task<> PlayerScreenState::exitPlayer()
{
    QPointer self(this);
    // Saving the position and the resume reminder come with progress saving; the seam runs already.
    if (position >= std::chrono::seconds(10) && queueIndex >= 0 && queueIndex < queue.size())
        co_await saveProgress();
    if (!self)
        co_return;
    // A short pause lets the last state reach paired phones before the page goes.
    co_await clock().sleep(std::chrono::milliseconds(100));
    if (!self || !m_mounted)
        co_return;
    Q_EMIT closeRequested();
}

PlayQueueItem PlayerScreenState::currentItem() const
{
    if (queueIndex < 0 || queueIndex >= queue.size())
        return {};
    return queue.at(queueIndex);
}

bool PlayerScreenState::isLive() const
{
    return m_args.liveStreamId.has_value() || isLiveStreamUrl(currentItem().url);
}

Clock& PlayerScreenState::clock() const
{
    return m_services.clock ? *m_services.clock : Clock::system();
}

PlayerHooks& PlayerScreenState::hooks() const
{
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

void PlayerScreenState::cancelStallWatchdog()
{
    stallTimer.reset();
}
