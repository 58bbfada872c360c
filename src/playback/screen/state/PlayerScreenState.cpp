/*
 * Ties the player screen's life to one owned PlaybackSession: the session's signals pass up to the
 * view, while exit, next and previous pass down to it. onStart opens the session first, then hooks
 * up the remote, the download and cast watches, the timers and the background lookups. dispose
 * undoes this, with m_started keeping the two in step, so a repeated call of either does nothing.
 * The lookup of a live channel's programmes runs on its own and can finish after the screen has
 * gone.
 */
#include "playback/screen/state/PlayerScreenState.h"

#include "core/sources/PlaylistClient.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "playback/screen/PlayerHooks.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

constexpr std::chrono::seconds noteDuration { 4 };

} // namespace

PlayerScreenState::PlayerScreenState(PlayerScreenArgs args, PlayerServices services, QObject* parent)
    : QObject(parent)
    , m_session(std::make_unique<PlaybackSession>(std::move(args), std::move(services)))
{
    connect(m_session.get(), &PlaybackSession::changed, this, &PlayerScreenState::changed);
    connect(m_session.get(), &PlaybackSession::playerCreated, this, &PlayerScreenState::playerCreated);
    connect(m_session.get(), &PlaybackSession::closeRequested, this, &PlayerScreenState::closeRequested);
    connect(m_session.get(), &PlaybackSession::noteRequested, this, &PlayerScreenState::noteRequested);
    connect(m_session.get(), &PlaybackSession::positionAdvanced, this, [this] { onPositionAdvanced(); });
    // Next and previous bring the up-next card back for the item they reach.
    connect(m_session.get(), &PlaybackSession::steppingToNeighbour, this, [this] { m_view.dismissedUpNextIndex = -1; });
}

PlayerScreenState::~PlayerScreenState()
{
    dispose();
}

// The order matters where a step needs an earlier one: the session has the queue before the favourite and
// offline state of its current item are asked for.
void PlayerScreenState::onStart()
{
    if (m_started)
        return;
    // Set before the session starts: if that throws, the flag still lets dispose, and so the
    // destructor, release what was begun.
    m_started = true;
    m_session->start();

    PlayerHooks& hooks = m_session->hooks();
    hooks.installRemoteCommandHandler(*this);
    spawn(loadFavoriteState(), QStringLiteral("player.favorite"));
    spawn(checkOfflineCopy(), QStringLiteral("player.offline"));
    m_downloadSubscription = hooks.watchDownloadProgress(*this);
    m_castLossSubscription = hooks.watchCastLoss(*this);

    // Waits for the next turn of the event loop, after onStart has returned. With this as context,
    // the call is dropped if the view model is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_session->isMounted())
            Q_EMIT focusRequested();
    });

    // The control overlay's hide timer starts with the controls.
    restartControlsHideTimer();
    spawn(loadNowNext(), QStringLiteral("player.nownext"));
}

void PlayerScreenState::dispose()
{
    if (!m_started)
        return;
    m_started = false;
    // The timers go before the session, since their callbacks read it.
    m_controlsHideTimer.reset();
    m_volumeOverlayTimer.reset();
    m_sleepTimer.reset();
    m_sleepTick.reset();
    disconnect(m_downloadSubscription);
    disconnect(m_castLossSubscription);
    m_session->dispose();
    m_session->hooks().restoreDefaultRemoteCommandHandler();
}

void PlayerScreenState::rebuild()
{
    m_session->notifyChanged();
}

void PlayerScreenState::showNote(const QString& text)
{
    Q_EMIT noteRequested(text, noteDuration);
}

void PlayerScreenState::requestExit()
{
    m_session->requestExit();
}

void PlayerScreenState::playNext()
{
    m_session->playNext();
}

void PlayerScreenState::playPrevious()
{
    m_session->playPrevious();
}

QCoro::Task<> PlayerScreenState::loadNowNext()
{
    const PlayerScreenArgs& args = m_session->args();
    if (m_nowNext.loaded || !args.client || !args.liveStreamId)
        co_return;
    // Marked before the wait, so a second call during the request does not ask again. A failed or
    // empty answer leaves it set too, and there is no retry.
    m_nowNext.loaded = true;
    QPointer self(this);
    // This copy keeps the client alive over the wait even if the session, which holds the
    // arguments, is destroyed.
    const std::shared_ptr<PlaylistClient> client = args.client;
    const qint64 streamId = *args.liveStreamId;
    try {
        EpgProgramList programs = co_await client->getShortEpg(streamId, 2);
        // self has to be tested first, because m_session is a member of the object that may be
        // gone.
        if (!self || !m_session->isMounted() || programs.isEmpty())
            co_return;
        m_nowNext.programs = std::move(programs);
        rebuild();
    } catch (const std::exception&) {
    }
}
