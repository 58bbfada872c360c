#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class Clock;
class NotificationService;
class PlaybackSession;

// Keeps the watch position of on-demand items in the active profile's history: every 10 s of playback, when
// playback pauses, when the app leaves the foreground, when the queue steps and when the screen closes. At the end
// of an item it marks the entry watched and plays the next queue item when autoplay is on. Leaving an item part-way
// schedules a reminder to continue, 24 hours later in the running process (never for a live channel).
//
// A live channel saves nothing while it plays; closing the screen after 10 s or more writes its entry. Saves are
// single read-modify-write steps of the history list; two that overlap leave the later one. All on the event loop;
// the tasks never throw (a failed history write is ignored, the next save tries again).
class PlaybackProgress
{
public:
    struct State
    {
        std::chrono::milliseconds position { 0 }; // the last reported position
        std::chrono::milliseconds duration { 0 }; // the last reported length
        std::chrono::milliseconds lastSavedPosition { 0 }; // the position of the last save that succeeded
        std::chrono::milliseconds lastPublishedPosition { 0 }; // the position last sent to paired phones
        bool switching = false; // a next-item switch is under way (2 s)
        // The queue stepped and the player has not begun loading the new item: what it reports is still of the
        // item left, and is never taken for the new one's.
        bool awaitingLoad = false;
    };

    // What a resume reminder shows.
    struct Reminder
    {
        int id = 0;
        QString title; // "Continue Watching"
        QString body; // the item title, " - ", the minutes left, " min remaining"
    };

    static constexpr std::chrono::seconds saveDistance { 10 };
    // Nothing under this is worth a history entry.
    static constexpr std::chrono::seconds minimumSavedPosition { 10 };
    // An item completes when it ends no further than this from its length.
    static constexpr std::chrono::seconds completionMargin { 12 };
    static constexpr double watchedRatio = 0.92;
    static constexpr std::chrono::seconds switchLock { 2 };
    static constexpr std::chrono::hours reminderDelay { 24 };

    explicit PlaybackProgress(PlaybackSession& session);

    const State& state() const { return m_state; }

    // Writes the entry of the queue item at index (default: the current one) at position (default: the last
    // reported one). Nothing for live, outside the queue or under 10 whole seconds.
    QCoro::Task<> saveProgress(
        std::optional<std::chrono::milliseconds> position = std::nullopt, std::optional<int> index = std::nullopt);

    void onPositionChanged(std::chrono::milliseconds position);
    void onDurationChanged(std::chrono::milliseconds duration);
    void onCompleted();
    // The player began loading the item opened last: its reports count from here.
    void onLoadStarted();

    void markWatchedIfNearlyDone();
    void playNext();
    void playPrevious();
    // The Episodes sheet's choice: saves the item left and opens the chosen one from its start (also the current
    // one); unlike next, it neither waits for nor blocks other switches.
    void playQueueIndex(int index);

    // The first step of leaving: waits for the save and schedules the reminder (never for live).
    QCoro::Task<> saveOnExit();
    // The last write of dispose, not through saveProgress and also for live.
    void writeOnDispose();

    // The reminder for leaving at positionMs of durationMs, or none when the item is all but done (90 %) or its
    // length is unknown.
    static std::optional<Reminder> resumeReminder(qint64 durationMs, qint64 positionMs, const QString& title);
    // Shows that reminder 24 h later on notifications' resume channel. Runs detached: it outlives the screen and
    // ends with the process. A failing notification fails the task.
    static QCoro::Task<> scheduleResumeReminder(
        NotificationService* notifications, Clock& clock, qint64 durationMs, qint64 positionMs, QString title);

private:
    bool hasCurrentEntry() const;
    void recordEntry(int index, std::chrono::milliseconds position);
    void stepTo(int index);

    PlaybackSession& m_session;
    State m_state;
};
