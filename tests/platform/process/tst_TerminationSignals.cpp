#include "platform/process/TerminationSignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>

namespace {

// A window that counts the close requests it is sent.
class CountingWindow : public QWidget
{
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closeRequests;
        QWidget::closeEvent(event);
    }
};

} // namespace

class TestTerminationSignals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The signal ends the event loop normally; the window is left to the program's own leaving step, neither
    // closed nor hidden on the way (closing walks every widget of it).
    void aTerminationSignalEndsTheLoopAndLeavesTheWindowAsItIs()
    {
        CountingWindow window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        quitOnTerminationSignals();
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        // Should the signal not end the loop, the test does, with another code.
        QTimer stuck;
        stuck.setSingleShot(true);
        connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        stuck.start(30000);

        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(window.closeRequests, 0);
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestTerminationSignals)
#include "tst_TerminationSignals.moc"
