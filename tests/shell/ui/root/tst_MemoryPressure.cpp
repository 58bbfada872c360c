// The system's low-memory warning, from the desktop portal on the session bus, reaches the running program: it
// drops the pictures it keeps decoded and says so in the log. The session bus is the test's own, with a stand-in
// portal on it.
#include "core/log/AppLog.h"
#include "core/ui/AppStyles.h"
#include "core/ui/artwork/ArtworkCache.h"
#include "core/ui/window/AppWindow.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/AppShell.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/PrivateSessionBus.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QImage>
#include <QTest>

#include <memory>

namespace {

const QString warningLine = QStringLiteral("memory pressure — clearing image cache");

} // namespace

class TestMemoryPressure : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        AppStyles::setAnimationScale(0);
        QVERIFY(m_bus.isRunning());
        // Read when the program first asks for the session bus, which is after its start.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    }

    void theSystemsWarningClearsTheKeptPictures()
    {
        AppLog::reset();
        TempAppFolders temp;
        FakeClock clock;
        ScriptedHttpServer provider;
        AppWalk::answerOneChannelAccount(provider);
        AppWalk::agreeAndAddLivingRoom(
            *temp.openPreferences(), clock, QStringLiteral("http://127.0.0.1:%1").arg(provider.port()));
        AppServices services(temp.folders(), &clock);
        auto window = std::make_unique<AppWindow>();
        auto shell = std::make_unique<AppShell>(services, *window);
        QVERIFY(WidgetTest::showAndActivate(window.get(), QSize(1280, 720)));
        shell->start();
        QVERIFY(AppWalk::runUntil(clock, [&] {
            auto* home = qobject_cast<HomeScreen*>(window->navigator().base());
            return home && !home->state().loading();
        }));
        QImage poster(120, 180, QImage::Format_RGB32);
        poster.fill(Qt::darkCyan);
        ArtworkCache::shared().insert(QStringLiteral("poster"), poster);
        QVERIFY(ArtworkCache::shared().count() > 0);
        QVERIFY(!AppLog::memoryText().contains(warningLine));

        // The program listens a moment after its start; the portal warns until it is heard.
        FakeDesktopPortal portal(m_bus);
        QVERIFY(portal.ownsName());
        QVERIFY(QTest::qWaitFor(
            [&] {
                portal.sendLowMemoryWarning(100);
                return QTest::qWaitFor([] { return AppLog::memoryText().contains(warningLine); }, 250);
            },
            60'000));
        QCOMPARE(ArtworkCache::shared().count(), 0);
        const QStringList lines = AppLog::logLines().filter(warningLine);
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.first().contains(QStringLiteral("mem")), qPrintable(lines.first()));
    }

private:
    PrivateSessionBus m_bus;
};

QTEST_MAIN(TestMemoryPressure)
#include "tst_MemoryPressure.moc"
