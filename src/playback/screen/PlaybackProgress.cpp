/*
 * Follows the player's reports for the current queue item and derives from them the saved history
 * entry, the state sent to phones, the loading display and the step to the next item. Position and
 * duration live in m_state and belong to one item at a time: stepTo clears them and sets
 * awaitingLoad, and reports are ignored until onLoadStarted lifts it. Whatever must be kept of the
 * old item therefore has to be saved before stepTo runs. On leaving, saveOnExit stores the
 * position and may start a delayed reminder, while writeOnDispose writes it without a coroutine.
 */
#include "playback/screen/PlaybackProgress.h"

#include "core/stores/WatchHistoryStore.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "playback/notifications/NotificationService.h"
#include "playback/screen/BufferingWatchdogs.h"
#include "playback/screen/PlaybackRecovery.h"
#include "playback/screen/PlayerScreenState.h"

#include <QDebug>
#include <QPointer>

#include <cstdlib>

using std::chrono::milliseconds;

namespace {

// Absolute, so a jump backwards counts as movement too: after a seek from 600 s to 100 s the next
// advancing report is about 500 s from the last save.
milliseconds distance(milliseconds a, milliseconds b)
{
    return milliseconds(std::llabs((a - b).count()));
}

} // namespace

PlaybackProgress::PlaybackProgress(PlayerScreenState& screen)
    : m_screen(screen)
{
}

bool PlaybackProgress::hasCurrentEntry() const
{
    return m_state.position >= minimumSavedPosition && m_screen.queueIndex() >= 0
        && m_screen.queueIndex() < m_screen.queue().size();
}

// The index must lie within the queue, which callers check first. Exceptions from the store pass
// through, so callers catch them.
void PlaybackProgress::recordEntry(int index, milliseconds position)
{
    WatchHistoryStore* history = m_screen.m_services.history;
    if (!history)
        return;
    const PlayQueueItem& item = m_screen.queue().at(index);
    history->record(item.title, item.url, QStringLiteral("media"), item.icon, position.count(),
        m_state.duration.count(), item.seriesId);
}

QCoro::Task<> PlaybackProgress::saveProgress(std::optional<milliseconds> position, std::optional<int> index)
{
    if (m_screen.isLive())
        co_return;
    // The defaults are the current item and position; playNext and the other steps name them
    // explicitly for the item being left.
    const int at = index.value_or(m_screen.queueIndex());
    const milliseconds where = position.value_or(m_state.position);
    if (at < 0 || at >= m_screen.queue().size() || where < minimumSavedPosition)
        co_return;
    try {
        recordEntry(at, where);
        m_state.lastSavedPosition = where;
    } catch (const std::exception&) {
        // The next save tries again.
    }
}

void PlaybackProgress::onPositionChanged(milliseconds reported)
{
    // A late report of the item left would be saved under the new item's entry.
    if (m_state.awaitingLoad)
        return;
    const bool advanced = reported > m_state.position;
    m_state.position = reported;
    // A repeated or backward position is stored but proves no progress, so it neither saves nor
    // ends the loading state. The next higher report does.
    if (!advanced)
        return;

    if (distance(reported, m_state.lastSavedPosition) >= saveDistance)
        spawn(saveProgress(reported), QStringLiteral("player.progress"));
    // Paired phones hear of the position as often as it is saved, also for live, where nothing is saved.
    if (distance(reported, m_state.lastPublishedPosition) >= saveDistance) {
        m_state.lastPublishedPosition = reported;
        m_screen.publishRemoteState();
    }

    // Only an advancing position gets here, which is what shows that the stream really runs.
    m_screen.m_watchdogs->notePositionAdvanced();
    if (m_screen.status().loading && m_screen.isMounted()) {
        m_screen.setLoading(false);
        m_screen.m_watchdogs->cancelStallWatchdog();
    }

    // The time display follows at most about every 0.75 s, and only while it is shown; so does the up-next
    // card, which counts down also while the overlay is hidden.
    const qint64 now = m_screen.clock().nowMs();
    const bool upNextDue = m_screen.isUpNextDue();
    const bool upNextChanged = upNextDue != m_state.upNextDue;
    m_state.upNextDue = upNextDue;
    // The card's appearing or vanishing is drawn at once, past the refresh interval, and restarts
    // that interval.
    if (upNextChanged && m_screen.isMounted()) {
        m_state.lastUiRefreshMs = now;
        m_screen.rebuild();
    } else if ((m_screen.status().controlsVisible || upNextDue) && m_screen.isMounted()
        && now - m_state.lastUiRefreshMs > uiRefreshInterval.count()) {
        m_state.lastUiRefreshMs = now;
        m_screen.rebuild();
    }
}

void PlaybackProgress::onDurationChanged(milliseconds reported)
{
    if (m_state.awaitingLoad)
        return;
    if (m_screen.isMounted()) {
        // A live stream's length is its cached span and grows many times a second; the view shows whole seconds.
        const bool shownChanged = std::chrono::duration_cast<std::chrono::seconds>(reported)
            != std::chrono::duration_cast<std::chrono::seconds>(m_state.duration);
        // Stored even when nothing is redrawn: from 61200 to 61900 ms both show 61 s, and 62000 ms
        // then triggers a rebuild.
        m_state.duration = reported;
        if (shownChanged)
            m_screen.rebuild();
    }
    m_screen.m_recovery->onPlaybackReady();
}

void PlaybackProgress::onLoadStarted()
{
    m_state.awaitingLoad = false;
}

void PlaybackProgress::onCompleted()
{
    // The end of the item left is no end of the new one.
    if (m_state.awaitingLoad)
        return;
    // An end reported with no known length, or further than completionMargin before it, neither
    // marks the item as watched nor advances the queue.
    if (m_state.duration <= milliseconds(0) || m_state.position < m_state.duration - completionMargin)
        return;
    WatchHistoryStore* history = m_screen.m_services.history;
    if (!m_screen.isLive() && history) {
        try {
            history->markCompleted(m_screen.currentItem().url);
        } catch (const std::exception&) {
        }
    }
    if (m_screen.queueIndex() < m_screen.queue().size() - 1 && !m_state.switching && m_screen.settings().autoplayNext)
        playNext();
}

void PlaybackProgress::markWatchedIfNearlyDone()
{
    WatchHistoryStore* history = m_screen.m_services.history;
    if (m_screen.isLive() || !history || m_screen.queue().isEmpty() || m_state.duration <= milliseconds(0))
        return;
    if (double(m_state.position.count()) / double(m_state.duration.count()) < watchedRatio)
        return;
    try {
        history->markCompleted(m_screen.currentItem().url);
    } catch (const std::exception&) {
    }
}

// Callers check the index and save the old item first. The queue index has to change before
// currentItem is read, and awaitingLoad is set before the new item is opened so that leftover
// reports cannot fill the cleared state.
void PlaybackProgress::stepTo(int index)
{
    m_state.lastSavedPosition = milliseconds(0);
    m_state.lastPublishedPosition = milliseconds(0);
    // What the player reported belongs to the item left; the new one reports its own.
    m_state.position = milliseconds(0);
    m_state.duration = milliseconds(0);
    m_state.awaitingLoad = true;
    m_screen.setQueueIndex(index);
    m_screen.m_recovery->resetAttempts();
    spawn(m_screen.playItem(m_screen.currentItem().url), QStringLiteral("player.play"));
    m_screen.rebuild();
}

void PlaybackProgress::playNext()
{
    // switching stays set for switchLock after a step, so a second request within that time, or a
    // completion, does not skip an item.
    if (m_state.switching || m_screen.queueIndex() >= m_screen.queue().size() - 1)
        return;
    markWatchedIfNearlyDone();
    // A QCoro task starts running when called and saveProgress never suspends, so the write is
    // done before stepTo clears the position.
    spawn(saveProgress(m_state.position, m_screen.queueIndex()), QStringLiteral("player.progress"));
    // -1 matches no queue index, so an earlier dismissal no longer applies.
    m_screen.m_view.dismissedUpNextIndex = -1;
    m_state.switching = true;
    stepTo(m_screen.queueIndex() + 1);

    QPointer<PlayerScreenState> alive(&m_screen);
    // Everything is passed as a parameter, not captured: the lambda object is gone when playNext
    // returns, while the coroutine's own parameters last through the sleep. self is touched only
    // if the screen still exists.
    auto unlock = [](QPointer<PlayerScreenState> alive, Clock& clock, PlaybackProgress* self) -> QCoro::Task<> {
        co_await clock.sleep(switchLock);
        if (alive)
            self->m_state.switching = false;
    };
    spawn(unlock(alive, m_screen.clock(), this), QStringLiteral("player.progress"));
}

void PlaybackProgress::playPrevious()
{
    if (m_screen.queueIndex() <= 0)
        return;
    spawn(saveProgress(m_state.position, m_screen.queueIndex()), QStringLiteral("player.progress"));
    m_screen.m_view.dismissedUpNextIndex = -1;
    stepTo(m_screen.queueIndex() - 1);
}

void PlaybackProgress::playQueueIndex(int index)
{
    if (index < 0 || index >= m_screen.queue().size())
        return;
    spawn(saveProgress(m_state.position, m_screen.queueIndex()), QStringLiteral("player.progress"));
    stepTo(index);
}

QCoro::Task<> PlaybackProgress::saveOnExit()
{
    if (!hasCurrentEntry())
        co_return;
    QPointer<PlayerScreenState> alive(&m_screen);
    co_await saveProgress();
    // The screen may have been destroyed during the wait, so alive is tested before m_screen is
    // used.
    if (!alive || m_screen.isLive())
        co_return;
    // Spawned, not awaited, because it sleeps for reminderDelay and would hold up the exit. It
    // gets the values as arguments and reads no member after the sleep.
    spawn(scheduleResumeReminder(m_screen.m_services.notifications, m_screen.clock(), m_state.duration.count(),
              m_state.position.count(), m_screen.currentItem().title),
        QStringLiteral("player.reminder"));
}

void PlaybackProgress::writeOnDispose()
{
    if (!hasCurrentEntry())
        return;
    try {
        recordEntry(m_screen.queueIndex(), m_state.position);
    } catch (const std::exception&) {
    }
}

std::optional<PlaybackProgress::Reminder> PlaybackProgress::resumeReminder(
    qint64 durationMs, qint64 positionMs, const QString& title)
{
    // An unknown length gives ratio 0 and so no reminder, as does 0.9 or more. At 1500000 of
    // 6000000 ms the ratio is 0.25 and the text says 75 min remaining.
    const double ratio = durationMs < 1 ? 0 : double(positionMs) / double(durationMs);
    if (!(ratio > 0 && ratio < 0.9))
        return std::nullopt;
    const qint64 minutes = qRound64(double(durationMs - positionMs) / 60'000.0);
    return Reminder { NotificationService::reminderId(title, 50'000), QStringLiteral("Continue Watching"),
        title + QStringLiteral(" - ") + QString::number(minutes) + QStringLiteral(" min remaining") };
}

QCoro::Task<> PlaybackProgress::scheduleResumeReminder(
    NotificationService* notifications, Clock& clock, qint64 durationMs, qint64 positionMs, QString title)
{
    if (!notifications)
        co_return;
    co_await notifications->ensureInitialized();
    // Built before the sleep, so the text keeps the minutes left at exit.
    const std::optional<Reminder> reminder = resumeReminder(durationMs, positionMs, title);
    if (!reminder)
        co_return;
    qDebug().noquote() << QStringLiteral("Scheduled resume reminder for \"%1\" in 24h").arg(title);
    co_await clock.sleep(reminderDelay);
    const NotificationService::Channel channel = NotificationService::resumeReminders();
    co_await notifications->show(reminder->body, channel.id, channel.name, reminder->id, reminder->title);
}
