/*
 * Keeps virtual time for tests: a timer registers with its clock when constructed, and start()
 * stamps it with a due time and a sequence number. advance() fixes its target once, then keeps
 * asking nextDue() for the earliest active timer up to it and hands that to fire(). Clock and
 * timers hold plain pointers to each other, so both destructors undo the link and either side may
 * go first.
 */
#include "FakeClock.h"

#include <QCoreApplication>
#include <QTest>

class FakeClockTimer : public ClockTimer
{
public:
    explicit FakeClockTimer(FakeClock* clock)
        : m_clock(clock)
    {
        m_clock->m_timers.append(this);
    }
    ~FakeClockTimer() override
    {
        if (m_clock) {
            m_clock->m_timers.removeOne(this);
        }
    }

    void start(std::chrono::milliseconds interval) override
    {
        if (!m_clock) {
            return;
        }
        m_interval = std::max<qint64>(interval.count(), 0);
        m_dueMs = m_clock->m_nowMs + m_interval;
        // A restart takes a new number too, so the timer moves behind others already due at the
        // same millisecond.
        m_sequence = ++m_clock->m_sequence;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }

    FakeClock* m_clock;
    qint64 m_interval = 0;
    qint64 m_dueMs = 0;
    quint64 m_sequence = 0;
    bool m_active = false;
    bool m_singleShot = false; // like QTimer
};

FakeClock::FakeClock(qint64 startMs)
    : m_nowMs(startMs)
{
}

FakeClock::~FakeClock()
{
    // The timers belong to whoever called createTimer(), so they are detached here, not deleted; a
    // later start() on one does nothing.
    for (FakeClockTimer* timer : std::as_const(m_timers)) {
        timer->m_clock = nullptr;
        timer->m_active = false;
    }
}

std::unique_ptr<ClockTimer> FakeClock::createTimer()
{
    return std::make_unique<FakeClockTimer>(this);
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    // From 1000, advancing by 500 gives a target of 1500: a repeating 200 ms timer started at 1000
    // fires at 1200 and 1400 and is left due at 1600.
    const qint64 target = m_nowMs + std::max<qint64>(duration.count(), 0);
    while (FakeClockTimer* timer = nextDue(target)) {
        fire(timer);
    }
    // A handler may itself have moved the clock beyond the target, and that time must not be taken
    // back.
    m_nowMs = std::max(m_nowMs, target);
}

bool FakeClock::advanceToNextTimer()
{
    const std::optional<qint64> due = nextDueMs();
    if (!due) {
        return false;
    }
    // After setNowMs() has jumped past a due time the difference is negative; it becomes 0, and
    // the overdue timer fires without the clock moving.
    advance(std::chrono::milliseconds(std::max<qint64>(*due - m_nowMs, 0)));
    return true;
}

int FakeClock::activeTimerCount() const
{
    int count = 0;
    for (const FakeClockTimer* timer : m_timers) {
        count += timer->m_active ? 1 : 0;
    }
    return count;
}

bool FakeClock::waitForActiveTimers(int count, int timeoutMs) const
{
    return QTest::qWaitFor([this, count] { return activeTimerCount() >= count; }, timeoutMs);
}

std::optional<qint64> FakeClock::nextDueMs() const
{
    if (const FakeClockTimer* timer = nextDue(std::numeric_limits<qint64>::max())) {
        return timer->m_dueMs;
    }
    return std::nullopt;
}

FakeClockTimer* FakeClock::nextDue(qint64 limitMs) const
{
    FakeClockTimer* best = nullptr;
    for (FakeClockTimer* timer : m_timers) {
        if (!timer->m_active || timer->m_dueMs > limitMs) {
            continue;
        }
        if (!best || timer->m_dueMs < best->m_dueMs
            || (timer->m_dueMs == best->m_dueMs && timer->m_sequence < best->m_sequence)) {
            best = timer;
        }
    }
    return best;
}

void FakeClock::fire(FakeClockTimer* timer)
{
    m_nowMs = std::max(m_nowMs, timer->m_dueMs);
    if (timer->m_singleShot) {
        // Cleared before the signal, so that a handler which calls start() again leaves the timer
        // active.
        timer->m_active = false;
    } else {
        // A zero interval would fire forever inside one advance; a repeating timer moves on by at least 1 ms.
        timer->m_dueMs += std::max<qint64>(timer->m_interval, 1);
        timer->m_sequence = ++m_sequence;
    }
    // The handler may stop, restart or delete this timer or any other, or create new ones: nothing of the
    // timer is touched after this line, and the next one is looked up afresh.
    Q_EMIT timer->timeout();
    QCoreApplication::sendPostedEvents();
}
