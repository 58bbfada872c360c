/*
 * Applies what the option sheets choose. The picture, speed and subtitle choices are kept as
 * indexes into PlayerOptionLists, shown through rebuild and then sent to the player in spawned
 * tasks, so the interface does not wait for the player. A refused write is swallowed and the
 * chosen option stays displayed. The sleep timer runs on two timers, one for the displayed
 * remainder and one that leaves the screen, and runWithKeysSuspended sets the flag that makes
 * handleKey ignore presses.
 */
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "playback/player/PlayerOptions.h"
#include "playback/screen/PlayerOptionLists.h"
#include "playback/screen/state/PlayerScreenState.h"

#include <QPointer>

#include <algorithm>

// What the option sheets choose: speed, fit, subtitle size, the sleep timer, the autoplay switch and an item of
// the Episodes sheet. None of it is stored but the autoplay switch; it holds for every item of this screen.

namespace {

// Has to match the 60 seconds that onSleepTick subtracts, or the displayed remainder drifts from
// the real timer.
constexpr std::chrono::seconds sleepTickInterval { 60 };

} // namespace

void PlayerScreenState::cyclePlaybackSpeed()
{
    // Wraps to the first speed after the last: with five entries, index 4 is followed by 0.
    m_options.speedIndex = (m_options.speedIndex + 1) % int(PlayerOptionLists::playbackSpeeds.size());
    rebuild();
    if (PlayerBackend* player = m_session->player()) {
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine. Captures would die with the lambda at the end of this block, while the
        // task may still be waiting.
        auto apply = [](QPointer<PlayerBackend> player, double rate) -> QCoro::Task<> {
            try {
                if (player)
                    co_await player->setRate(rate);
            } catch (const std::exception&) {
            }
        };
        spawn(apply(player, PlayerOptionLists::playbackSpeeds.at(m_options.speedIndex)), QStringLiteral("player.rate"));
    }
}

void PlayerScreenState::setFitMode(int index)
{
    // The index is checked against the labels only, so fitAspectRatios needs an entry for every
    // label, or the lookup in applyFitMode goes out of range.
    if (index < 0 || index >= PlayerOptionLists::fitModeLabels.size())
        return;
    m_options.fitModeIndex = index;
    rebuild();
    applyFitMode();
}

// libmpv scales the picture itself: keepaspect off stretches it, panscan 1 fills the screen and cuts what
// overflows, the aspect override forces a ratio.
void PlayerScreenState::applyFitMode()
{
    PlayerBackend* player = m_session->player();
    if (!player)
        return;
    const int index = m_options.fitModeIndex;
    const std::optional<double> ratio = PlayerOptionLists::fitAspectRatios.at(index);
    // All three properties are written for every mode, so nothing of the previous one remains:
    // going from index 2 to 0 sends panscan 0 again.
    const QString keepAspect = index == 1 ? QStringLiteral("no") : QStringLiteral("yes");
    const QString panscan = index == 2 ? QStringLiteral("1") : QStringLiteral("0");
    // 17 significant digits carry a double through text without loss; -1 tells mpv not to override
    // the aspect.
    const QString aspect = ratio ? QString::number(*ratio, 'g', 17) : QStringLiteral("-1");
    auto apply
        = [](QPointer<PlayerBackend> player, QString keepAspect, QString panscan, QString aspect) -> QCoro::Task<> {
        co_await PlaybackSession::trySetMpvProperty(player, QStringLiteral("keepaspect"), keepAspect);
        co_await PlaybackSession::trySetMpvProperty(player, QStringLiteral("panscan"), panscan);
        co_await PlaybackSession::trySetMpvProperty(player, QStringLiteral("video-aspect-override"), aspect);
    };
    spawn(apply(player, keepAspect, panscan, aspect), QStringLiteral("player.fit"));
}

void PlayerScreenState::setSubtitleScale(int index)
{
    if (index < 0 || index >= PlayerOptionLists::subtitleScales.size())
        return;
    m_options.subtitleScaleIndex = index;
    rebuild();
    spawn(PlaybackSession::trySetMpvProperty(m_session->player(), QStringLiteral("sub-scale"),
              QString::number(PlayerOptionLists::subtitleScales.at(index))),
        QStringLiteral("player.subtitles"));
}

void PlayerScreenState::liftSubtitles(double coveredFraction)
{
    const int margin = PlayerOptions::subtitleMarginY(coveredFraction);
    PlayerBackend* player = m_session->player();
    // The margin last sent is remembered to skip repeated writes. Without a player it is not
    // recorded, so a later call still sends it.
    if (!player || margin == m_subtitleMarginY)
        return;
    m_subtitleMarginY = margin;
    spawn(PlaybackSession::trySetMpvProperty(player, QStringLiteral("sub-margin-y"), QString::number(margin)),
        QStringLiteral("player.subtitles"));
}

// Both timers are dropped first, so a new choice replaces a running one and zero or less switches
// it off. With 30 minutes the remainder starts at 1800 seconds and the first tick shows 1740.
void PlayerScreenState::setSleepTimer(int minutes)
{
    m_sleepTimer.reset();
    m_sleepTick.reset();
    if (minutes <= 0) {
        m_options.sleepMinutes = 0;
        m_options.sleepRemainingSeconds = 0;
        rebuild();
        return;
    }
    m_options.sleepMinutes = minutes;
    m_options.sleepRemainingSeconds = minutes * 60;
    rebuild();
    m_sleepTick = makeTimer(false, [this] { onSleepTick(); });
    m_sleepTick->start(sleepTickInterval);
    m_sleepTimer = makeTimer(true, [this] {
        if (m_sleepTick)
            m_sleepTick->stop();
        if (m_session->isMounted())
            requestExit();
    });
    m_sleepTimer->start(std::chrono::minutes(minutes));
}

void PlayerScreenState::onSleepTick()
{
    if (!m_session->isMounted())
        return;
    // The clamp keeps the display from going below zero if a tick comes late; leaving the screen
    // depends on m_sleepTimer alone.
    m_options.sleepRemainingSeconds = std::clamp(m_options.sleepRemainingSeconds - 60, 0, m_options.sleepMinutes * 60);
    rebuild();
}

void PlayerScreenState::toggleAutoplayNext()
{
    m_session->setAutoplayNext(!m_session->settings().autoplayNext);
}

void PlayerScreenState::playQueueIndex(int index)
{
    m_session->playQueueIndex(index);
}

// The flag is cleared on success and on failure alike, otherwise the keys would stay dead after an
// action that throws. The exception still reaches the caller, and self is tested because the
// screen may be destroyed while the action runs.
QCoro::Task<QVariant> PlayerScreenState::runWithKeysSuspended(std::function<QCoro::Task<QVariant>()> action)
{
    QPointer self(this);
    m_view.keysSuspended = true;
    QVariant result;
    try {
        result = co_await action();
    } catch (...) {
        if (self)
            m_view.keysSuspended = false;
        throw;
    }
    if (self)
        m_view.keysSuspended = false;
    co_return result;
}
