/*
 * Tests a clock whose time moves only when the test moves it. Coroutines that sleep and timers
 * that fire note the clock's time as they wake, and the cases compare those notes with exact
 * values, which no real clock would allow. Most cases start the clock at 0, so due times read as
 * plain sums of the durations.
 */
#include "support/FakeClock.h"

#include <QCoroTask>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// clock and done are held by reference across the sleep, so both must live until the coroutine has
// ended.
QCoro::Task<> sleepThenMark(Clock& clock, std::chrono::milliseconds duration, bool& done)
{
    co_await clock.sleep(duration);
    done = true;
}

QCoro::Task<> sleepTwice(Clock& clock, QList<qint64>& wokeAt)
{
    co_await clock.sleep(400ms);
    wokeAt.append(clock.nowMs());
    // This sleep is armed at 400, the moment of the first wake-up, and so ends at 400 + 800 =
    // 1200.
    co_await clock.sleep(800ms);
    wokeAt.append(clock.nowMs());
}

} // namespace

class TestFakeClock : public QObject
{
    Q_OBJECT
    std::optional<QCoro::Task<>> m_running;
    // The task is kept in a member because the callback that calls this returns while the sleep is
    // still pending.
    void spawnSleep(FakeClock& clock, bool& done) { m_running.emplace(sleepThenMark(clock, 600ms, done)); }

private Q_SLOTS:
    void sleepCompletesOnAdvanceNotBefore()
    {
        FakeClock clock;
        bool done = false;
        auto task = sleepThenMark(clock, 1000ms, done);
        clock.advance(999ms);
        // Gives a wake-up queued too early the chance to run, so that the check one millisecond
        // before the due time means something.
        QCoreApplication::processEvents();
        QVERIFY(!done);
        clock.advance(1ms);
        // No events are processed in between: the sleeper must have resumed inside advance itself.
        QVERIFY(done);
        QCOMPARE(clock.nowMs(), FakeClock::defaultStartMs + 1000);
    }

    void chainedSleepsRunInsideOneAdvance()
    {
        FakeClock clock(0);
        QList<qint64> wokeAt;
        auto task = sleepTwice(clock, wokeAt);
        // The second sleep is armed while this call is still running. It must count from 400 and
        // not from the final 10000, and must still end within the same call.
        clock.advance(10s);
        QCOMPARE(wokeAt, QList<qint64>({ 400, 1200 }));
        QCOMPARE(clock.nowMs(), 10000);
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void timersFireInTimeOrderWithTheirOwnTime()
    {
        FakeClock clock(0);
        QList<QPair<QString, qint64>> fired;
        auto slow = clock.createTimer();
        auto fast = clock.createTimer();
        auto tie = clock.createTimer();
        slow->setSingleShot(true);
        tie->setSingleShot(true);
        connect(slow.get(), &ClockTimer::timeout, this, [&] {
            fired.append({ QStringLiteral("slow"), clock.nowMs() });
        });
        connect(fast.get(), &ClockTimer::timeout, this, [&] {
            fired.append({ QStringLiteral("fast"), clock.nowMs() });
        });
        connect(tie.get(), &ClockTimer::timeout, this, [&] { fired.append({ QStringLiteral("tie"), clock.nowMs() }); });
        slow->start(250ms);
        fast->start(100ms); // repeating
        tie->start(200ms); // due with fast's second round, which was armed later (at 100): tie goes first
        // fast fires at 100 and is armed again for 200, where tie goes before it; slow follows at
        // 250. The last round at 300 shows that a timer due exactly at the end of the advance
        // still fires.
        clock.advance(300ms);
        const QList<QPair<QString, qint64>> expected
            = { { QStringLiteral("fast"), 100 }, { QStringLiteral("tie"), 200 }, { QStringLiteral("fast"), 200 },
                  { QStringLiteral("slow"), 250 }, { QStringLiteral("fast"), 300 } };
        QCOMPARE(fired, expected);
        QVERIFY(fast->isActive());
        QVERIFY(!slow->isActive());
        fast->stop();
        clock.advance(1s);
        QCOMPARE(fired.size(), expected.size());
    }

    void callbacksMayCreateAndDestroyTimers()
    {
        FakeClock clock(0);
        std::unique_ptr<ClockTimer> first = clock.createTimer();
        std::unique_ptr<ClockTimer> second = clock.createTimer();
        std::unique_ptr<ClockTimer> created;
        QList<qint64> fired;
        connect(first.get(), &ClockTimer::timeout, this, [&] {
            fired.append(clock.nowMs());
            // second was started after first, so first fires before it. Once destroyed here it
            // must stay silent, or its -1 would show up in the list.
            second.reset(); // was due at the same time
            first.reset(); // the firing timer itself
            created = clock.createTimer();
            created->setSingleShot(true);
            connect(created.get(), &ClockTimer::timeout, this, [&] { fired.append(clock.nowMs()); });
            // Started at 100 in the middle of the advance, this timer is due at 150 and must fire
            // before the advance reaches 500.
            created->start(50ms);
        });
        connect(second.get(), &ClockTimer::timeout, this, [&] { fired.append(-1); });
        first->setSingleShot(true);
        first->start(100ms);
        second->start(100ms);
        clock.advance(500ms);
        QCOMPARE(fired, QList<qint64>({ 100, 150 }));
    }

    void setNowJumpsWithoutFiring()
    {
        FakeClock clock(0);
        auto timer = clock.createTimer();
        int count = 0;
        connect(timer.get(), &ClockTimer::timeout, this, [&] { ++count; });
        timer->setSingleShot(true);
        timer->start(1000ms);
        // The jump passes the due time of 1000, yet the timer stays pending with that time.
        // advanceToNextTimer then fires it without turning the clock back from 5000, and finds
        // nothing more to fire the second time.
        clock.setNowMs(5000);
        QCOMPARE(count, 0);
        QCOMPARE(clock.nextDueMs(), std::optional<qint64>(1000));
        QVERIFY(clock.advanceToNextTimer());
        QCOMPARE(count, 1);
        QCOMPARE(clock.nowMs(), 5000);
        QVERIFY(!clock.advanceToNextTimer());
    }

    void waitsForATaskToReachItsSleep()
    {
        FakeClock clock(0);
        bool done = false;
        // A real timer starts the sleep 20 ms later, so the wait below begins while the fake clock
        // has no active timer.
        QTimer::singleShot(20, this, [&] { spawnSleep(clock, done); });
        QVERIFY(clock.waitForActiveTimers());
        QCOMPARE(clock.nextDueMs(), std::optional<qint64>(600));
        clock.advance(600ms);
        QVERIFY(done);
    }

    void timersOutliveTheirClockSafely()
    {
        auto clock = std::make_unique<FakeClock>();
        auto timer = clock->createTimer();
        timer->start(10ms);
        // The timer is left without its clock: it must become inactive, and a later start must
        // have no effect.
        clock.reset();
        QVERIFY(!timer->isActive());
        timer->start(10ms);
        QVERIFY(!timer->isActive());
    }
};

QTEST_GUILESS_MAIN(TestFakeClock)
#include "tst_FakeClock.moc"
