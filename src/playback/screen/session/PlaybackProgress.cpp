/*
 * Turns the player's position, length and end reports into history entries, updates for paired
 * phones and queue steps. Position reports drive most of it: each one is stored, and one that
 * moves forward may save, publish and end the loading state. A queue step saves the item left
 * first, then stepTo clears the reported values and sets awaitingLoad, which drops reports until
 * onLoadStarted. Leaving has two writes: saveOnExit, which can also start the reminder, and the
 * plain call writeOnDispose.
 */
#include "playback/screen/session/PlaybackProgress.h"

#include "core/stores/WatchHistoryStore.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "playback/notifications/NotificationService.h"
#include "playback/screen/session/BufferingWatchdogs.h"
#include "playback/screen/session/PlaybackRecovery.h"
#include "playback/screen/session/PlaybackSession.h"

#include <QDebug>
#include <QPointer>

#include <cstdlib>

using std::chrono::milliseconds;

namespace {

milliseconds distance(milliseconds a, milliseconds b)
{
    return milliseconds(std::llabs((a - b).count()));
}

} // namespace

PlaybackProgress::PlaybackProgress(PlaybackSession& session)
    : m_session(session)
{
}

bool PlaybackProgress::hasCurrentEntry() const
{
    return m_state.position >= minimumSavedPosition && m_session.queueIndex() >= 0
        && m_session.queueIndex() < m_session.queue().size();
}

// The index must lie inside the queue, since QList::at does not allow for a bad one. The length
// comes from the shared state, so the entry is right only for the item that state describes; the
// calls here pass the current index, before stepTo clears the length.
void PlaybackProgress::recordEntry(int index, milliseconds position)
{
    WatchHistoryStore* history = m_session.services().history;
    if (!history)
        return;
    const PlayQueueItem& item = m_session.queue().at(index);
    history->record(item.title, item.url, QStringLiteral("media"), item.icon, position.count(),
        m_state.duration.count(), item.seriesId);
}

// Nothing in here waits, and a QCoro task starts running when called, so the entry is written
// before the call returns. The queue steps rely on this when they reset the state right after
// spawning a save.
QCoro::Task<> PlaybackProgress::saveProgress(std::optional<milliseconds> position, std::optional<int> index)
{
    if (m_session.isLive())
        co_return;
    const int at = index.value_or(m_session.queueIndex());
    const milliseconds where = position.value_or(m_state.position);
    if (at < 0 || at >= m_session.queue().size() || where < minimumSavedPosition)
        co_return;
    try {
        recordEntry(at, where);
        // Moved only after the write succeeded: after a failure the distance stays at 10 s or
        // more, so the next forward report tries again.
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
    // A seek back from 100 s to 50 s only stores the new position. The next report, say 50.5 s,
    // moves forward and lies 44.5 s from a save at 95 s, so it is saved at once.
    const bool advanced = reported > m_state.position;
    m_state.position = reported;
    if (!advanced)
        return;

    if (distance(reported, m_state.lastSavedPosition) >= saveDistance)
        spawn(saveProgress(reported), QStringLiteral("player.progress"));
    // Paired phones hear of the position as often as it is saved, also for live, where nothing is saved.
    if (distance(reported, m_state.lastPublishedPosition) >= saveDistance) {
        m_state.lastPublishedPosition = reported;
        m_session.publishRemoteState();
    }

    m_session.watchdogs().notePositionAdvanced();
    // A moving position proves that the stream runs, so the indicator and the watchdog end here
    // without waiting for a buffering report.
    if (m_session.status().loading && m_session.isMounted()) {
        m_session.setLoading(false);
        m_session.watchdogs().cancelStallWatchdog();
    }

    // The time display and the up-next card follow it.
    Q_EMIT m_session.positionAdvanced(reported);
}

void PlaybackProgress::onDurationChanged(milliseconds reported)
{
    if (m_state.awaitingLoad)
        return;
    if (m_session.isMounted()) {
        // A live stream's length is its cached span and grows many times a second; the view shows whole seconds.
        const bool shownChanged = std::chrono::duration_cast<std::chrono::seconds>(reported)
            != std::chrono::duration_cast<std::chrono::seconds>(m_state.duration);
        m_state.duration = reported;
        if (shownChanged)
            m_session.notifyChanged();
    }
    m_session.recovery().onPlaybackReady();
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
    // An item of 3600 s completes from 3588 s on. An end reported earlier, as when a stream breaks
    // off, neither marks it watched nor plays the next one; nor does an unknown length.
    if (m_state.duration <= milliseconds(0) || m_state.position < m_state.duration - completionMargin)
        return;
    WatchHistoryStore* history = m_session.services().history;
    if (!m_session.isLive() && history) {
        try {
            history->markCompleted(m_session.currentItem().url);
        } catch (const std::exception&) {
        }
    }
    if (m_session.queueIndex() < m_session.queue().size() - 1 && !m_state.switching
        && m_session.settings().autoplayNext)
        playNext();
}

// Uses the current item and its reported values, so it has to run before stepTo. An item of 2700 s
// counts as watched from 2484 s.
void PlaybackProgress::markWatchedIfNearlyDone()
{
    WatchHistoryStore* history = m_session.services().history;
    if (m_session.isLive() || !history || m_session.queue().isEmpty() || m_state.duration <= milliseconds(0))
        return;
    if (double(m_state.position.count()) / double(m_state.duration.count()) < watchedRatio)
        return;
    try {
        history->markCompleted(m_session.currentItem().url);
    } catch (const std::exception&) {
    }
}

void PlaybackProgress::stepTo(int index)
{
    m_state.lastSavedPosition = milliseconds(0);
    m_state.lastPublishedPosition = milliseconds(0);
    // What the player reported belongs to the item left; the new one reports its own.
    m_state.position = milliseconds(0);
    m_state.duration = milliseconds(0);
    // Set before playItem is called, because that task may run at once: set afterwards, it could
    // undo an onLoadStarted that had already come and drop the new item's reports.
    m_state.awaitingLoad = true;
    m_session.setQueueIndex(index);
    m_session.recovery().resetAttempts();
    spawn(m_session.playItem(m_session.currentItem().url), QStringLiteral("player.play"));
    m_session.notifyChanged();
}

void PlaybackProgress::playNext()
{
    // The lock keeps a second press, or the end of the item arriving during a switch, from
    // skipping an item.
    if (m_state.switching || m_session.queueIndex() >= m_session.queue().size() - 1)
        return;
    markWatchedIfNearlyDone();
    spawn(saveProgress(m_state.position, m_session.queueIndex()), QStringLiteral("player.progress"));
    Q_EMIT m_session.steppingToNeighbour();
    m_state.switching = true;
    stepTo(m_session.queueIndex() + 1);

    QPointer<PlaybackSession> alive(&m_session);
    // The lambda captures nothing on purpose: its closure dies when playNext returns, while the
    // sleeping task keeps its parameters. The raw self pointer is touched only once the session is
    // known to be alive.
    auto unlock = [](QPointer<PlaybackSession> alive, Clock& clock, PlaybackProgress* self) -> QCoro::Task<> {
        co_await clock.sleep(switchLock);
        if (alive)
            self->m_state.switching = false;
    };
    spawn(unlock(alive, m_session.clock(), this), QStringLiteral("player.progress"));
}

// Neither checks nor takes the switch lock, so quick presses each go back one item, and it does
// not mark the item left as watched.
void PlaybackProgress::playPrevious()
{
    if (m_session.queueIndex() <= 0)
        return;
    spawn(saveProgress(m_state.position, m_session.queueIndex()), QStringLiteral("player.progress"));
    Q_EMIT m_session.steppingToNeighbour();
    stepTo(m_session.queueIndex() - 1);
}

void PlaybackProgress::playQueueIndex(int index)
{
    if (index < 0 || index >= m_session.queue().size())
        return;
    // Saved while the queue index and the position still belong to the item left.
    spawn(saveProgress(m_state.position, m_session.queueIndex()), QStringLiteral("player.progress"));
    stepTo(index);
}

QCoro::Task<> PlaybackProgress::saveOnExit()
{
    if (!hasCurrentEntry())
        co_return;
    QPointer<PlaybackSession> alive(&m_session);
    co_await saveProgress();
    if (!alive || m_session.isLive())
        co_return;
    // Spawned rather than awaited, since it sleeps for a day and leaving must not wait for that.
    spawn(scheduleResumeReminder(m_session.services().notifications, m_session.clock(), m_state.duration.count(),
              m_state.position.count(), m_session.currentItem().title),
        QStringLiteral("player.reminder"));
}

void PlaybackProgress::writeOnDispose()
{
    if (!hasCurrentEntry())
        return;
    try {
        recordEntry(m_session.queueIndex(), m_state.position);
    } catch (const std::exception&) {
    }
}

std::optional<PlaybackProgress::Reminder> PlaybackProgress::resumeReminder(
    qint64 durationMs, qint64 positionMs, const QString& title)
{
    const double ratio = durationMs < 1 ? 0 : double(positionMs) / double(durationMs);
    // At 1500 s of 3600 s the ratio is about 0.42 and the text says 35 min remaining. At 3240 s it
    // is 0.9, so there is no reminder.
    if (!(ratio > 0 && ratio < 0.9))
        return std::nullopt;
    const qint64 minutes = qRound64(double(durationMs - positionMs) / 60'000.0);
    return Reminder { NotificationService::reminderId(title, 50'000), QStringLiteral("Continue Watching"),
        title + QStringLiteral(" - ") + QString::number(minutes) + QStringLiteral(" min remaining") };
}

// The title is taken by value so that the task owns it after the session is gone. The
// notifications object is used again after the sleep and must live until then.
QCoro::Task<> PlaybackProgress::scheduleResumeReminder(
    NotificationService* notifications, Clock& clock, qint64 durationMs, qint64 positionMs, QString title)
{
    if (!notifications)
        co_return;
    co_await notifications->ensureInitialized();
    const std::optional<Reminder> reminder = resumeReminder(durationMs, positionMs, title);
    if (!reminder)
        co_return;
    qDebug().noquote() << QStringLiteral("Scheduled resume reminder for \"%1\" in 24h").arg(title);
    co_await clock.sleep(reminderDelay);
    const NotificationService::Channel channel = NotificationService::resumeReminders();
    co_await notifications->show(reminder->body, channel.id, channel.name, reminder->id, reminder->title);
}
