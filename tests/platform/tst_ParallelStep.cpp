#include "platform/ParallelStep.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <latch>
#include <thread>

class TestParallelStep : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void takesTheResultWhereverTheStepStands_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::newRow("made by the pool before it is taken") << "made";
        QTest::newRow("taken while a pool thread makes it") << "running";
        QTest::newRow("taken before any thread has begun on it") << "waiting";
    }

    // Wherever the step stands when the loop takes it, the loop gets its result, the step runs exactly once, and
    // done is told once, on the thread that made it.
    void takesTheResultWhereverTheStepStands()
    {
        QFETCH(QString, stage);
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        // A pool kept busy by another job holds the step back until it is let go.
        std::latch blockerGoes(1);
        if (stage == QLatin1String("waiting"))
            pool.start([&blockerGoes] { blockerGoes.wait(); });
        std::latch stepBegan(1);
        std::latch stepGoesOn(1);
        std::atomic<int> runs = 0;
        std::atomic<int> told = 0;
        std::atomic<QThread*> madeOn = nullptr;
        std::atomic<QThread*> toldOn = nullptr;
        const bool holdStep = stage == QLatin1String("running");
        auto step = ParallelStep<int>::start(
            [&] {
                ++runs;
                madeOn = QThread::currentThread();
                stepBegan.count_down();
                if (holdStep)
                    stepGoesOn.wait();
                return 42;
            },
            [&] {
                ++told;
                toldOn = QThread::currentThread();
            },
            &pool);

        if (stage == QLatin1String("made")) {
            pool.waitForDone();
            QVERIFY(step->isDone());
        } else if (stage == QLatin1String("running")) {
            stepBegan.wait();
            QVERIFY(!step->isDone());
            // Let go from elsewhere while the loop waits in take().
            std::thread letGo([&stepGoesOn] { stepGoesOn.count_down(); });
            QCOMPARE(step->take(), 42);
            letGo.join();
        }
        QCOMPARE(step->take(), 42);
        QCOMPARE(step->take(), 42);
        if (stage == QLatin1String("waiting")) {
            // Made here, on the loop, while the pool was busy.
            QCOMPARE(madeOn.load(), QThread::currentThread());
            blockerGoes.count_down();
        } else {
            QVERIFY(madeOn.load() != QThread::currentThread());
        }
        pool.waitForDone();
        QCOMPARE(runs.load(), 1);
        QCOMPARE(told.load(), 1);
        QCOMPARE(toldOn.load(), madeOn.load());
    }
};

QTEST_GUILESS_MAIN(TestParallelStep)
#include "tst_ParallelStep.moc"
