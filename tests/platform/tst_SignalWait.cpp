// Waiting in a coroutine for one emission of a signal: the arguments arrive, and an emission queued for a wait
// that has already ended (timed out, its sender destroyed, its coroutine destroyed) reaches nothing.
#include "platform/SignalWait.h"
#include "support/TaskWait.h"

#include <QCoroTask>
#include <QtTest>

#include <coroutine>
#include <memory>

namespace {

class Emitter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void number(int value);
    void pair(int value, const QString& name);
    void ping();
    // Only this class emits these.
    void guarded(int value, QPrivateSignal);
    void knocked(QPrivateSignal);

public:
    void emitGuarded(int value) { Q_EMIT guarded(value, QPrivateSignal()); }
    void emitKnocked() { Q_EMIT knocked(QPrivateSignal()); }
};

QCoro::Task<std::optional<int>> waitForNumber(Emitter* emitter, std::optional<std::chrono::milliseconds> timeout)
{
    SignalWait<int> wait = waitForSignal(emitter, &Emitter::number, timeout);
    const std::optional<int> value = co_await wait;
    co_return value;
}

// A coroutine whose frame is destroyed with its handle, even while it is suspended: the way a frame ends early.
struct Suspendable
{
    struct promise_type
    {
        Suspendable get_return_object()
        {
            return Suspendable { std::coroutine_handle<promise_type>::from_promise(*this) };
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { std::terminate(); }
    };
    explicit Suspendable(std::coroutine_handle<promise_type> handle)
        : handle(handle)
    {
    }
    Suspendable(const Suspendable&) = delete;
    Suspendable& operator=(const Suspendable&) = delete;
    ~Suspendable()
    {
        if (handle)
            handle.destroy();
    }
    std::coroutine_handle<promise_type> handle;
};

Suspendable awaitNumberInto(Emitter* emitter, std::shared_ptr<std::optional<int>> seen)
{
    SignalWait<int> wait = waitForSignal(emitter, &Emitter::number, std::chrono::milliseconds(60000));
    *seen = co_await wait;
}

// Lets every queued call and expired timer run.
void settle()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace

class SignalWaitTest : public QObject
{
    Q_OBJECT

private slots:
    void givesTheArgumentsOfTheNextEmission()
    {
        Emitter emitter;
        QTimer::singleShot(0, &emitter, [&emitter] { Q_EMIT emitter.number(7); });
        QCOMPARE(waitForTask(waitForNumber(&emitter, std::nullopt)), std::optional<int>(7));

        auto waitForPair = [](Emitter* source) -> QCoro::Task<std::optional<std::tuple<int, QString>>> {
            SignalWait<std::tuple<int, QString>> wait = waitForSignal(source, &Emitter::pair);
            const std::optional<std::tuple<int, QString>> value = co_await wait;
            co_return value;
        };
        QTimer::singleShot(0, &emitter, [&emitter] { Q_EMIT emitter.pair(3, QStringLiteral("three")); });
        auto pairTask = waitForPair(&emitter);
        QCOMPARE(waitForTask(std::move(pairTask)), std::make_optional(std::make_tuple(3, QStringLiteral("three"))));

        // An emission between making the wait and awaiting it is not lost.
        auto emittedFirst = [](Emitter* source) -> QCoro::Task<bool> {
            SignalWait<std::tuple<>> wait = waitForSignal(source, &Emitter::ping);
            Q_EMIT source->ping();
            const std::optional<std::tuple<>> pinged = co_await wait;
            co_return pinged.has_value();
        };
        auto emittedTask = emittedFirst(&emitter);
        QVERIFY(waitForTask(std::move(emittedTask)));
    }

    // A signal private to its class (a timer's time-out, say) delivers its own arguments and nothing for its tag.
    void givesTheArgumentsOfAPrivateSignal()
    {
        Emitter emitter;
        auto waitForGuarded = [](Emitter* source) -> QCoro::Task<std::optional<int>> {
            SignalWait<int> wait = waitForSignal(source, &Emitter::guarded);
            const std::optional<int> value = co_await wait;
            co_return value;
        };
        QTimer::singleShot(0, &emitter, [&emitter] { emitter.emitGuarded(11); });
        auto guardedTask = waitForGuarded(&emitter);
        QCOMPARE(waitForTask(std::move(guardedTask)), std::optional<int>(11));

        auto waitForKnock = [](Emitter* source) -> QCoro::Task<bool> {
            SignalWait<std::tuple<>> wait = waitForSignal(source, &Emitter::knocked);
            source->emitKnocked();
            const std::optional<std::tuple<>> knocked = co_await wait;
            co_return knocked.has_value();
        };
        auto knockTask = waitForKnock(&emitter);
        QVERIFY(waitForTask(std::move(knockTask)));

        auto waitForTimer = []() -> QCoro::Task<bool> {
            QTimer timer;
            timer.setSingleShot(true);
            SignalWait<std::tuple<>> wait = waitForSignal(&timer, &QTimer::timeout);
            timer.start(0);
            const std::optional<std::tuple<>> fired = co_await wait;
            co_return fired.has_value();
        };
        auto timerTask = waitForTimer();
        QVERIFY(waitForTask(std::move(timerTask)));
    }

    void endsWithNoneWhenTheTimeRunsOut()
    {
        Emitter emitter;
        QCOMPARE(waitForTask(waitForNumber(&emitter, std::chrono::milliseconds(10))), std::nullopt);
        // Emissions after the end reach nothing.
        Q_EMIT emitter.number(1);
        settle();
    }

    // The emission is queued in the same round of timers in which the wait times out, so it is delivered after
    // the wait, its timer and its coroutine's frame are gone.
    void anEmissionQueuedBeforeTheTimeOutReachesNothing()
    {
        Emitter emitter;
        std::optional<std::optional<int>> result;
        auto waiting = [&]() -> QCoro::Task<> {
            auto task = waitForNumber(&emitter, std::chrono::milliseconds(30));
            result = co_await std::move(task);
        };
        QCoro::Task<> running = waiting();
        QTimer emitting;
        emitting.setSingleShot(true);
        emitting.setTimerType(Qt::PreciseTimer);
        connect(&emitting, &QTimer::timeout, &emitter, [&emitter] { Q_EMIT emitter.number(5); });
        emitting.start(1);
        QTest::qSleep(100); // both timers are due when the loop next runs, the emitter's first
        settle();
        QVERIFY(result.has_value());
        QCOMPARE(*result, std::nullopt);
        Q_EMIT emitter.number(6);
        settle();
    }

    void endsWhenTheSendersOwnerIsDestroyed_data()
    {
        QTest::addColumn<bool>("emitFirst");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("an emission queued before") << true << std::optional<int>(4);
        QTest::newRow("no emission") << false << std::optional<int>();
    }
    void endsWhenTheSendersOwnerIsDestroyed()
    {
        QFETCH(bool, emitFirst);
        QFETCH(std::optional<int>, expected);
        auto owner = std::make_unique<QObject>();
        auto* emitter = new Emitter(owner.get());
        std::optional<std::optional<int>> result;
        auto waiting = [&]() -> QCoro::Task<> {
            auto task = waitForNumber(emitter, std::chrono::milliseconds(60000));
            result = co_await std::move(task);
        };
        QCoro::Task<> running = waiting();
        if (emitFirst)
            Q_EMIT emitter->number(4);
        owner.reset();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, expected);
    }

    void aDestroyedCoroutineIsNeverResumed()
    {
        Emitter emitter;
        auto seen = std::make_shared<std::optional<int>>();
        {
            Suspendable suspended = awaitNumberInto(&emitter, seen);
            QVERIFY(!suspended.handle.done());
            Q_EMIT emitter.number(8); // queued for the wait that the frame's end destroys
        }
        Q_EMIT emitter.number(9);
        settle();
        QVERIFY(!seen->has_value());
    }

    void aNullSenderGivesNoneAtOnce() { QCOMPARE(waitForTask(waitForNumber(nullptr, std::nullopt)), std::nullopt); }
};

QTEST_GUILESS_MAIN(SignalWaitTest)
#include "tst_SignalWait.moc"
