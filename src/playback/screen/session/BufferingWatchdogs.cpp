/*
 * Turns the player's buffering and position reports, plus a repeating timer, into a loading
 * indicator, larger caches and stream reconnects. A stall that outlasts the delay counts towards
 * the cache boost and arms the stall timer, whose timeout reconnects and arms it again while the
 * player still buffers. The frozen-clock check runs beside this with its own reference position
 * and stage, for a player that claims to play without buffering. Tasks that go on after a wait
 * hold a QPointer to the session, which may be gone by then.
 */
#include "playback/screen/session/BufferingWatchdogs.h"

#include "core/i18n/Translations.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "playback/screen/session/AudioOutputRecovery.h"
#include "playback/screen/session/PlaybackRecovery.h"
#include "playback/screen/session/PlaybackSession.h"

#include <QPointer>

#include <cstdlib>

using std::chrono::milliseconds;

namespace {

// The sign is dropped so that a jump back counts as movement too: 8000 ms to 5000 ms is a distance
// of 3000.
milliseconds distance(milliseconds a, milliseconds b)
{
    return milliseconds(std::llabs((a - b).count()));
}

} // namespace

BufferingWatchdogs::BufferingWatchdogs(PlaybackSession& session)
    : m_session(session)
    , m_stallTimer(session.clock().createTimer())
    , m_indicatorRecheck(session.clock().createTimer())
    , m_freezeTimer(session.clock().createTimer())
{
    // Left at 0, the first check of a playing item still at position 0 would see it stuck since
    // the epoch and reload the audio output at once.
    m_state.stuckSinceMs = session.clock().nowMs();
    m_stallTimer->setSingleShot(true);
    QObject::connect(m_stallTimer.get(), &ClockTimer::timeout, &m_session,
        [this] { spawn(onStallTimeout(), QStringLiteral("player.stall")); });
    m_indicatorRecheck->setSingleShot(true);
    QObject::connect(m_indicatorRecheck.get(), &ClockTimer::timeout, &m_session, [this] {
        if (PlayerBackend* player = m_session.player(); player && player->isBuffering())
            onBufferingChanged(true);
    });
    m_freezeTimer->setSingleShot(false);
    QObject::connect(m_freezeTimer.get(), &ClockTimer::timeout, &m_session, [this] { checkFrozenClock(); });
}

// Defined here because the header only forward-declares ClockTimer, and unique_ptr needs the
// complete type to delete it.
BufferingWatchdogs::~BufferingWatchdogs() = default;

bool BufferingWatchdogs::isStallWatchdogArmed() const
{
    return m_stallTimer->isActive();
}

void BufferingWatchdogs::start()
{
    m_freezeTimer->start(freezeCheckInterval);
}

void BufferingWatchdogs::stop()
{
    m_stallTimer->stop();
    m_indicatorRecheck->stop();
    m_freezeTimer->stop();
}

void BufferingWatchdogs::resetForNewItem()
{
    cancelStallWatchdog();
    m_state.stallReconnects = 0;
}

// Before the first position report the last advance is the epoch, so the delay has long passed and
// the first load shows its indicator at once.
bool BufferingWatchdogs::indicatorDue() const
{
    return m_session.clock().nowMs() - m_state.lastPositionAdvanceMs >= indicatorDelay.count();
}

void BufferingWatchdogs::onBufferingChanged(bool buffering)
{
    PlayerBackend* player = m_session.player();
    if (!player)
        return;
    const bool playing = player->isPlaying();
    const bool show = buffering && !playing && indicatorDue();
    if (m_session.isMounted() && show != m_session.status().loading)
        m_session.setLoading(show);

    if (show) {
        m_indicatorRecheck->stop();
        countBufferingEvent();
        armStallWatchdog();
        return;
    }
    // Playing clears the count, so the reconnect limit applies to reconnects with no report of
    // playing in between.
    if (playing) {
        cancelStallWatchdog();
        m_session.recovery().resetAttempts();
        m_state.stallReconnects = 0;
    }
    // Too soon after the picture moved to call it a stall, or reported while libmpv still counted the item as
    // playing (it reports buffering first). libmpv does not report buffering again while it goes on, so it is
    // looked at again once the delay is up.
    if (buffering) {
        // With the last advance 500 ms ago, 700 ms remain. The floor of 1 ms covers the clock
        // reaching the deadline after indicatorDue read it.
        const qint64 remaining = indicatorDelay.count() - (m_session.clock().nowMs() - m_state.lastPositionAdvanceMs);
        m_indicatorRecheck->start(playing ? indicatorDelay : milliseconds(std::max<qint64>(remaining, 1)));
    } else {
        m_indicatorRecheck->stop();
    }
}

void BufferingWatchdogs::notePositionAdvanced()
{
    m_state.lastPositionAdvanceMs = m_session.clock().nowMs();
    // libmpv may report the last position after it began to buffer: the look again waits from that position.
    PlayerBackend* player = m_session.player();
    if (player && player->isBuffering() && !player->isPlaying())
        m_indicatorRecheck->start(indicatorDelay);
    else
        m_indicatorRecheck->stop();
}

void BufferingWatchdogs::armStallWatchdog()
{
    // A running watchdog keeps its deadline and position; otherwise repeated buffering reports
    // could put the timeout off for ever.
    if (m_stallTimer->isActive())
        return;
    PlayerBackend* player = m_session.player();
    m_state.stallPositionAtArm = player ? player->position() : milliseconds(0);
    m_stallTimer->start(m_session.isLive() ? milliseconds(liveStallTimeout) : milliseconds(onDemandStallTimeout));
}

void BufferingWatchdogs::cancelStallWatchdog()
{
    m_stallTimer->stop();
}

QCoro::Task<> BufferingWatchdogs::onStallTimeout()
{
    PlayerBackend* player = m_session.player();
    // Armed at 60000 ms, a position of 60400 is still the same stall and reconnects; 60500 is not,
    // and the watchdog then stays off until the indicator is next due.
    if (!m_session.isMounted() || !player || !player->isBuffering()
        || distance(player->position(), m_state.stallPositionAtArm) >= stallTolerance)
        co_return;

    if (m_state.stallReconnects >= maxStallReconnects) {
        m_session.showFailure(translate(QStringLiteral("player.streamStopped")));
        co_return;
    }
    m_state.stallReconnects += 1;
    m_session.log(QStringLiteral("stall watchdog: reconnect #%1 (%2)")
                      .arg(m_state.stallReconnects)
                      .arg(m_session.isLive() ? QStringLiteral("live") : QStringLiteral("vod")));
    QPointer<PlaybackSession> alive(&m_session);
    co_await reconnectStream();
    if (!alive || !m_session.isMounted())
        co_return;
    // The player is fetched again because it may have changed during the wait. Arming here also
    // notes the new position, without relying on another buffering report.
    if (PlayerBackend* current = m_session.player(); current && current->isBuffering())
        armStallWatchdog();
}

QCoro::Task<> BufferingWatchdogs::reconnectStream()
{
    PlayerBackend* player = m_session.player();
    if (!player)
        co_return;
    const QString url = m_session.currentItem().url;
    if (!m_session.isLive() && player->position() > resumeAfter)
        m_session.recovery().resumeAt(player->position().count());
    co_await m_session.reopen(url, true);
}

void BufferingWatchdogs::countBufferingEvent()
{
    const qint64 now = m_session.clock().nowMs();
    // A fixed window from its first stall, not a sliding one.
    if (now - m_state.bufferingWindowStartMs > milliseconds(boostWindow).count()) {
        m_state.bufferingWindowStartMs = now;
        m_state.bufferingCount = 0;
    }
    m_state.bufferingCount += 1;
    if (m_state.bufferingCount >= stallsBeforeBoost && !m_state.bufferBoosted) {
        // Set before the task starts, so a further stall cannot start a second boost while the
        // first is waiting.
        m_state.bufferBoosted = true;
        spawn(boostBuffering(), QStringLiteral("player.boost"));
    }
}

QCoro::Task<> BufferingWatchdogs::boostBuffering()
{
    QPointer<PlaybackSession> alive(&m_session);
    static const QList<std::pair<QString, QString>> boost {
        { QStringLiteral("cache-secs"), QStringLiteral("600") },
        { QStringLiteral("demuxer-readahead-secs"), QStringLiteral("180") },
        { QStringLiteral("cache-pause-wait"), QStringLiteral("4") },
        { QStringLiteral("cache-pause-initial"), QStringLiteral("yes") },
    };
    for (const auto& [name, value] : boost) {
        if (!alive || !m_session.player())
            co_return;
        // A refused value leaves the default; the others still help.
        co_await PlaybackSession::trySetMpvProperty(m_session.player(), name, value);
    }
    if (alive)
        m_session.log(QString::fromUtf8("slow link \u2014 buffering boosted silently"));
}

void BufferingWatchdogs::checkFrozenClock()
{
    PlayerBackend* player = m_session.player();
    if (!m_session.isMounted() || !player)
        return;
    const qint64 now = m_session.clock().nowMs();
    const milliseconds position = player->position();
    if (!player->isPlaying() || player->isBuffering()) {
        m_state.freezeReferencePosition = position;
        m_state.stuckSinceMs = now;
        return;
    }
    // The reference moves only once the tolerance is reached, so slow movement adds up: 200 ms per
    // check is stuck at the first check and moving at the second, at 400 ms.
    if (distance(position, m_state.freezeReferencePosition) >= freezeTolerance) {
        m_state.freezeReferencePosition = position;
        m_state.stuckSinceMs = now;
        m_state.freezeStage = 0;
        m_session.audioRecovery().onClockMoving();
        return;
    }

    const milliseconds stuck(now - m_state.stuckSinceMs);
    // Each check takes at most one step. With checks 2 s apart, a stopped clock reloads audio at
    // about 6 s, reconnects at 16 s and starts over at 36 s, the first check past 35.
    if (m_state.freezeStage == 0 && stuck >= freezeAudioAfter) {
        m_state.freezeStage = 1;
        m_session.log(QString::fromUtf8("freeze detected: playing but clock stuck %1s \u2014 reloading audio output")
                          .arg(std::chrono::duration_cast<std::chrono::seconds>(stuck).count()));
        m_session.audioRecovery().recoverAfterFreeze();
    } else if (m_state.freezeStage == 1 && stuck >= freezeReconnectAfter) {
        m_state.freezeStage = 2;
        m_session.log(QString::fromUtf8("freeze persists \u2014 reconnecting stream"));
        spawn(reconnectStream(), QStringLiteral("player.freeze"));
    } else if (m_state.freezeStage == 2 && stuck >= freezeRestartAfter) {
        m_state.freezeStage = 0;
        m_state.stuckSinceMs = now;
    }
}
