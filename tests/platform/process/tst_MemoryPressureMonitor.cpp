// The system's low-memory warning reaches the program through the desktop portal on the session bus. A bus of the
// test's own plays the desktop: a portal that owns its name and warns, and a stranger that sends the same signal.
#include "platform/process/MemoryPressureMonitor.h"
#include "support/PrivateSessionBus.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

namespace {

// Generous: the bus runs in another process, and the machine may be loaded.
constexpr int busWaitMs = 30'000;

} // namespace

class TestMemoryPressureMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void thePortalsWarningIsReportedWithItsLevel()
    {
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        FakeDesktopPortal portal(bus);
        QVERIFY(portal.ownsName());
        MemoryPressureMonitor monitor;
        QVERIFY(monitor.listen(bus.connect(QStringLiteral("program"))));
        QVERIFY(!monitor.listen(bus.connect(QStringLiteral("program"))));
        QSignalSpy warnings(&monitor, &MemoryPressureMonitor::lowMemory);

        // The subscription travels to the bus on its own; a warning sent before it arrives is not heard, so the
        // portal warns until one is.
        QVERIFY(QTest::qWaitFor(
            [&] {
                portal.sendLowMemoryWarning(50);
                return warnings.size() > 0 || QTest::qWaitFor([&] { return warnings.size() > 0; }, 200);
            },
            busWaitMs));
        QCOMPARE(warnings.first().first().toInt(), 50);
        warnings.clear();
        QVERIFY(portal.sendLowMemoryWarning(255));
        QVERIFY(QTest::qWaitFor([&] { return warnings.size() > 0; }, busWaitMs));
        QCOMPARE(warnings.last().first().toInt(), 255);
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }

    void theSameSignalFromAnotherProgramIsIgnored()
    {
        PrivateSessionBus bus;
        QVERIFY(bus.isRunning());
        FakeDesktopPortal portal(bus);
        QVERIFY(portal.ownsName());
        MemoryPressureMonitor monitor;
        QVERIFY(monitor.listen(bus.connect(QStringLiteral("program"))));
        QSignalSpy warnings(&monitor, &MemoryPressureMonitor::lowMemory);
        QDBusConnection stranger = bus.connect(QStringLiteral("stranger"));
        QVERIFY(stranger.isConnected());

        // Each stranger's warning is followed by the portal's: once the portal's arrives, the stranger's, sent
        // first on a bus that keeps each sender's order, would have arrived too had it been let through.
        QVERIFY(QTest::qWaitFor(
            [&] {
                QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                    QStringLiteral("org.freedesktop.portal.MemoryMonitor"), QStringLiteral("LowMemoryWarning"));
                signal << QVariant::fromValue(uchar(255));
                stranger.send(signal);
                stranger.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                    QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                    QStringLiteral("GetId")));
                portal.sendLowMemoryWarning(50);
                return warnings.size() > 0 || QTest::qWaitFor([&] { return warnings.size() > 0; }, 200);
            },
            busWaitMs));
        for (const QList<QVariant>& warning : std::as_const(warnings))
            QCOMPARE(warning.first().toInt(), 50);
        QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }

    void withoutABusNothingIsListenedTo()
    {
        MemoryPressureMonitor monitor;
        QVERIFY(!monitor.listen(QDBusConnection(QStringLiteral("no such connection"))));
        QVERIFY(!monitor.isListening());
    }
};

QTEST_GUILESS_MAIN(TestMemoryPressureMonitor)
#include "tst_MemoryPressureMonitor.moc"
