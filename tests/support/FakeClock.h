#pragma once

#include "support/LoadedMachine.h"

#include "platform/Clock.h"

#include <QList>

#include <chrono>
#include <optional>

class FakeClockTimer;

// A clock that moves only when the test says so. advance() fires every timer that falls due, in time order
// (ties in start order), with nowMs() reading each timer's due time while it fires. After each firing the
// posted events are delivered, so a coroutine woken by a timer (Clock::sleep resumes through a queued call)
// runs and can start its next timer inside the same advance().
class FakeClock : public Clock
{
public:
    // 2024-01-01T00:00:00Z
    static constexpr qint64 defaultStartMs = 1'704'067'200'000;

    explicit FakeClock(qint64 startMs = defaultStartMs);
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    qint64 nowMs() const override { return m_nowMs; }
    std::unique_ptr<ClockTimer> createTimer() override;

    // Moves the time without firing timers (a jump of the wall clock); timers keep their due times.
    void setNowMs(qint64 nowMs) { m_nowMs = nowMs; }
    void advance(std::chrono::milliseconds duration);
    // Moves to the next due timer and fires it (and any due at the same time); false when none is active.
    bool advanceToNextTimer();

    int activeTimerCount() const;
    // Spins the real event loop until at least count timers are active (a task under test reached its wait,
    // after real network traffic say); false on time-out.
    bool waitForActiveTimers(int count = 1, int timeoutMs = LoadedMachine::waitMs) const;
    std::optional<qint64> nextDueMs() const;

private:
    friend class FakeClockTimer;

    FakeClockTimer* nextDue(qint64 limitMs) const;
    void fire(FakeClockTimer* timer);

    qint64 m_nowMs;
    quint64 m_sequence = 0;
    QList<FakeClockTimer*> m_timers;
};
