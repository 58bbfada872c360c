// The tests' checks wait for work on other threads as long as a heavily loaded machine needs, beyond Qt's own
// few seconds, and still go on as soon as the work is done.
#include "support/LoadedMachine.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

class TestLoadedMachine : public QObject
{
    Q_OBJECT

private slots:
    void aCheckWaitsForSlowWorkElsewhere()
    {
        // Work on another thread that takes longer than Qt's default wait of five seconds, as a drawing did on a
        // busy machine.
        std::atomic<bool> done = false;
        std::unique_ptr<QThread> worker(QThread::create([&done] {
            QThread::msleep(6000);
            done = true;
        }));
        worker->start();
        QTRY_VERIFY(done.load());
        worker->wait();
    }
};

QTEST_GUILESS_MAIN(TestLoadedMachine)
#include "tst_LoadedMachine.moc"
