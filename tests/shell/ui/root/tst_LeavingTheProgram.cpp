// The program leaves without deleting its window (the process ends with it): what the open pages hold must be saved
// by the leaving step itself, whether the window was closed or a termination signal ended the loop. Here a film
// plays in the player over the home when the program leaves.
#include "core/log/AppLog.h"
#include "core/stores/WatchHistoryStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/window/AppWindow.h"
#include "platform/Spawn.h"
#include "playback/screen/session/PlaybackSession.h"
#include "playback/ui/PlayerScreen.h"
#include "settings/ProfileStore.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/AppShell.h"
#include "shell/ui/root/ScreenFactory.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QFile>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

using AppWalk::runUntil;
using AppWalk::storedHistory;

const QString media = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts");

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLeavingTheProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }

    void aFilmPlayingWhenTheProgramLeavesKeepsItsPosition_data()
    {
        QTest::addColumn<bool>("windowClosed");
        QTest::newRow("termination signal") << false;
        QTest::newRow("window closed") << true;
    }
    void aFilmPlayingWhenTheProgramLeavesKeepsItsPosition()
    {
        QFETCH(bool, windowClosed);
        TempAppFolders temp;
        FakeClock clock;
        ScriptedHttpServer provider;
        AppWalk::answerOneChannelAccount(provider);
        const QString preferencesPath = temp.preferencesPath();
        AppWalk::agreeAndAddLivingRoom(
            *temp.openPreferences(), clock, QStringLiteral("http://127.0.0.1:%1").arg(provider.port()));
        AppServices services(temp.folders(), &clock);
        // From 20 s on: the first position report is past the ten seconds a history entry needs.
        services.setExtraPlayerOptions({ { "ao", "null" }, { "vo", "null" }, { "start", "20" } });
        auto window = std::make_unique<AppWindow>();
        auto shell = std::make_unique<AppShell>(services, *window);
        QVERIFY(WidgetTest::showAndActivate(window.get(), QSize(1280, 720)));
        shell->start();
        QVERIFY(runUntil(clock, [&] {
            auto* home = qobject_cast<HomeScreen*>(window->navigator().base());
            return home && !home->state().loading();
        }));
        QPointer<QWidget> home = window->navigator().base();

        PlayerScreenArgs args;
        args.title = QStringLiteral("Long Film");
        args.url = media;
        spawn(shell->pages().play(args), QStringLiteral("test"));
        QTRY_VERIFY(qobject_cast<PlayerScreen*>(window->navigator().topPage()));
        QPointer<PlayerScreen> player = qobject_cast<PlayerScreen*>(window->navigator().topPage());
        PlaybackSession& session = player->state().session();
        // The film plays on past the position the history last heard of.
        QTRY_VERIFY_WITH_TIMEOUT(session.status().playing && session.position() >= std::chrono::seconds(20), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!storedHistory(preferencesPath).isEmpty(), 10000);
        const qint64 lastWritten = storedHistory(preferencesPath).first().positionMs;
        QTRY_VERIFY_WITH_TIMEOUT(session.position().count() >= lastWritten + 1500, 20000);
        const qint64 reached = session.position().count();

        // The loop has ended, one way or the other, and the program leaves.
        if (windowClosed)
            window->close();
        window->leaveProgram();

        // The player has let go of the film, and the history holds where it stood.
        QVERIFY(!session.isMounted());
        QVERIFY(!session.player());
        const QList<WatchHistoryEntry> entries = storedHistory(preferencesPath);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().url, media);
        QCOMPARE(entries.first().title, QStringLiteral("Long Film"));
        QVERIFY2(entries.first().positionMs >= reached,
            qPrintable(QStringLiteral("%1 stored, %2 reached").arg(entries.first().positionMs).arg(reached)));
        // Nothing of the window was deleted to get there.
        QVERIFY(player);
        QVERIFY(home);

        // A window that is deleted after all (as here) writes nothing more.
        const QByteArray saved = fileBytes(preferencesPath);
        shell.reset();
        window.reset();
        QCOMPARE(fileBytes(preferencesPath), saved);
    }
};

QTEST_MAIN(TestLeavingTheProgram)
#include "tst_LeavingTheProgram.moc"
