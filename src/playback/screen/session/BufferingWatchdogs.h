#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

class ClockTimer;
class PlaybackSession;

// How the player screen watches itself while a stream plays: IPTV streams stall, and a picture can freeze while
// libmpv still reports playing.
//
// - The loading indicator shows when the player buffers, is not playing, and the position has not moved for
//   1.2 s; a buffering report that comes sooner is looked at again once the 1.2 s are up, so a real stall is
//   never missed (libmpv reports buffering once, right after the last picture).
// - A shown indicator arms the stall watchdog (12 s live, 25 s on demand); when it fires and the player still
//   buffers at the same position, the stream is reconnected (an on-demand item resumes where it stood), up to
//   30 times per item, then "Stream stopped responding." ends it.
// - The third stall within a fixed 120 s window turns on larger caches, once per screen.
// - Every 2 s the frozen-clock check compares the position while the player claims to play: stuck 6 s reloads
//   the audio output, 16 s reconnects the stream, 35 s starts counting again.
//
// All timers come from the screen's clock. All on the event loop; the tasks never throw.
class BufferingWatchdogs
{
public:
    struct State
    {
        qint64 lastPositionAdvanceMs = 0; // the last time the position moved forward (epoch at first)
        int stallReconnects = 0; // reconnects of the current item by the stall watchdog
        std::chrono::milliseconds stallPositionAtArm { 0 }; // the position when the watchdog was armed
        int bufferingCount = 0; // stalls in the current window
        qint64 bufferingWindowStartMs = 0; // the first stall of the window (epoch at first)
        bool bufferBoosted = false; // the larger caches are on (for the rest of the screen)
        std::chrono::milliseconds freezeReferencePosition { 0 }; // the position the frozen-clock check compares
        qint64 stuckSinceMs = 0; // since when the position has not moved while playing
        int freezeStage = 0; // 0 watching, 1 audio output reloaded, 2 stream reconnected
    };

    static constexpr std::chrono::milliseconds indicatorDelay { 1200 };
    static constexpr std::chrono::seconds liveStallTimeout { 12 };
    static constexpr std::chrono::seconds onDemandStallTimeout { 25 };
    // A position that moved less than this while buffering is still the same stall.
    static constexpr std::chrono::milliseconds stallTolerance { 500 };
    static constexpr int maxStallReconnects = 30;
    static constexpr std::chrono::seconds boostWindow { 120 };
    static constexpr int stallsBeforeBoost = 3;
    static constexpr std::chrono::seconds freezeCheckInterval { 2 };
    // A position that moved less than this between checks counts as stuck.
    static constexpr std::chrono::milliseconds freezeTolerance { 300 };
    static constexpr std::chrono::seconds freezeAudioAfter { 6 };
    static constexpr std::chrono::seconds freezeReconnectAfter { 16 };
    static constexpr std::chrono::seconds freezeRestartAfter { 35 };
    // An on-demand item reconnected past this resumes where it stood; before it, it starts again.
    static constexpr std::chrono::milliseconds resumeAfter { 2000 };

    explicit BufferingWatchdogs(PlaybackSession& session);
    ~BufferingWatchdogs();

    const State& state() const { return m_state; }
    bool isStallWatchdogArmed() const;

    // Starts the 2-second frozen-clock check (the screen's start).
    void start();
    // Cancels every timer (dispose).
    void stop();
    // A new item: the watchdog is cancelled and its reconnects counted afresh.
    void resetForNewItem();

    // The player's buffering report.
    void onBufferingChanged(bool buffering);
    // The position moved forward (progress tells): the indicator's delay restarts.
    void notePositionAdvanced();
    void cancelStallWatchdog();
    // Stops the player and opens the current item again; an on-demand item resumes where it stood.
    QCoro::Task<> reconnectStream();
    // The check run every 2 s.
    void checkFrozenClock();

private:
    bool indicatorDue() const;
    void armStallWatchdog();
    QCoro::Task<> onStallTimeout();
    void countBufferingEvent();
    QCoro::Task<> boostBuffering();

    PlaybackSession& m_session;
    State m_state;
    std::unique_ptr<ClockTimer> m_stallTimer;
    std::unique_ptr<ClockTimer> m_indicatorRecheck;
    std::unique_ptr<ClockTimer> m_freezeTimer;
};
