/*
 * Runs the start-up sequence of AppRootState with one double that answers all of its steps, the
 * active playlist and the catalog source included. Step names gather in one list in the order they
 * begin, and a chosen step can throw or hang. A test sets the double up first, then builds the
 * root on it, waits for startUp() and compares the recorded names, the screen, the configuration
 * and the log.
 */
#include "core/AppLog.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"
#include "shell/AppRootState.h"
#include "shell/StartupSteps.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTest>
#include <QTimer>

namespace {

// Records the steps as they run; a chosen step throws, and a chosen started step never finishes.
class RecordingSteps : public StartupSteps
{
public:
    QStringList ran;
    QString failAt;
    QString hangAt;
    // What activePlaylist() answers. Left unset, start-up finds no playlist and must end on the
    // add-playlist screen.
    std::optional<Playlist> stored;
    // Read on each pass of the waiting loop, so setting it ends the wait at the next timer tick.
    bool hangReleased = false;

    // Serves all the overrides below. It runs as soon as it is called, so a step that nobody
    // awaits is recorded too, and a thrown exception stays in the task until someone awaits it.
    QCoro::Task<> step(QString name)
    {
        // Comes before the throw, so the failing step is the last name in the list.
        ran << name;
        if (name == failAt)
            throw AppException(QStringLiteral("disk full"));
        // Waits on short timers so that the event loop stays free while the step hangs.
        while (name == hangAt && !hangReleased) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(1);
            co_await tick;
        }
    }

    QCoro::Task<> loadUiLanguage() override { return step(QStringLiteral("language")); }
    QCoro::Task<> restoreActiveProfile() override { return step(QStringLiteral("profile")); }
    QCoro::Task<> migrateLegacyConfig() override { return step(QStringLiteral("migrate")); }
    QCoro::Task<> removeBlockedPlaylists() override { return step(QStringLiteral("blocked")); }
    QCoro::Task<> convertM3uXtreamLinks() override { return step(QStringLiteral("convert")); }
    QCoro::Task<> recoverDownloads() override { return step(QStringLiteral("downloads")); }
    QCoro::Task<> loadLanguageFilter() override { return step(QStringLiteral("filter")); }
    QCoro::Task<> removeObsoleteApiKey() override { return step(QStringLiteral("obsoleteKey")); }
    QCoro::Task<> runAutoBackup() override { return step(QStringLiteral("backup")); }
    QCoro::Task<> fetchRuntimeDocument() override { return step(QStringLiteral("runtime")); }
    // Records the step before answering, so a failure set for "active" is thrown and no playlist
    // is returned.
    QCoro::Task<std::optional<Playlist>> activePlaylist() override
    {
        co_await step(QStringLiteral("active"));
        co_return stored;
    }
    // The client is null even on success; these tests look at the order of the steps and do not
    // use a client.
    QCoro::Task<std::shared_ptr<PlaylistClient>> buildCatalogSource() override
    {
        co_await step(QStringLiteral("source"));
        co_return std::shared_ptr<PlaylistClient>();
    }
};

// The expected order with a stored playlist. Without one, the last name, "source", is left out.
const QStringList allSteps = {"language", "profile",     "migrate", "blocked", "convert", "downloads", "filter",
                              "obsoleteKey", "backup", "runtime", "active",  "source"};

// Complete enough for the root to show a name and a server, which the first test reads back.
Playlist storedPlaylist()
{
    Playlist playlist;
    playlist.id = QStringLiteral("pl_1");
    playlist.name = QStringLiteral("Home");
    playlist.config = PlaylistConfig{QStringLiteral("Home"), QStringLiteral("http://h"), QStringLiteral("u"),
                                     QStringLiteral("p")};
    playlist.isActive = true;
    return playlist;
}

} // namespace

class TestAppRootStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runsEveryStepInOrder()
    {
        // The log is compared as a whole below, so it has to start empty.
        AppLog::reset();
        RecordingSteps steps;
        steps.stored = storedPlaylist();
        AppRootState root(steps);
        QCOMPARE(root.screen(), AppRootState::Screen::splash);
        int changes = 0;
        connect(&root, &AppRootState::changed, this, [&] { ++changes; });
        QCoro::waitFor(root.startUp());
        QCOMPARE(steps.ran, allSteps);
        QVERIFY(!root.loading());
        QCOMPARE(root.config()->server, QStringLiteral("http://h"));
        QCOMPARE(root.playlistName(), QStringLiteral("Home"));
        // One signal is expected for the whole sequence, not one for each step.
        QCOMPARE(changes, 1);
        QStringList logged;
        // Cuts each line down to the text after the marker, so the front of the line plays no
        // part.
        for (const QString& line : AppLog::logLines())
            logged << line.section(QStringLiteral("[startup] "), 1);
        QCOMPARE(logged, QStringList({"interface language", "profile", "legacy playlist", "blocked playlists",
                                      "M3U links with credentials", "download recovery started", "language filter",
                                      "obsolete key removal started", "automatic backup started",
                                      "runtime document", "active playlist", "catalog source"}));
    }

    void withoutAPlaylistTheAddScreenFollowsTheSplash()
    {
        RecordingSteps steps;
        AppRootState root(steps);
        QCoro::waitFor(root.startUp());
        // Eleven of the twelve names: a source is not asked for when there is no playlist.
        QCOMPARE(steps.ran, allSteps.mid(0, allSteps.size() - 1));
        QCOMPARE(root.screen(), AppRootState::Screen::addPlaylist);
    }

    // An error that escapes an awaited step skips every later step, silently; the started steps before it
    // still ran.
    void aThrowingStepSkipsTheLaterSteps_data()
    {
        QTest::addColumn<QString>("failAt");
        for (const char* awaited : {"profile", "migrate", "blocked", "convert", "filter", "active", "source"})
            QTest::newRow(awaited) << QString::fromLatin1(awaited);
    }
    void aThrowingStepSkipsTheLaterSteps()
    {
        QFETCH(QString, failAt);
        RecordingSteps steps;
        steps.stored = storedPlaylist();
        steps.failAt = failAt;
        AppRootState root(steps);
        QCoro::waitFor(root.startUp());
        // Everything up to and including the failing step: for "blocked", at index 3, four names.
        QCOMPARE(steps.ran, allSteps.mid(0, allSteps.indexOf(failAt) + 1));
        QVERIFY(!root.loading());
        // Earlier rows may have left lines in the log, so the check is limited to the last one.
        QVERIFY(AppLog::logLines().last().endsWith(QStringLiteral("[startup] start-up ended early: disk full")));
        // The playlist is restored only when its step completed, so a stored playlist still leads to the
        // add-playlist screen; "source" failing keeps the configuration without a client.
        QCOMPARE(root.screen(), AppRootState::Screen::addPlaylist);
        // Only a failure in "source" comes late enough for the configuration to be set already.
        QCOMPARE(root.config().has_value(), failAt == QLatin1String("source"));
    }

    void aFailingStartedStepGoesToTheErrorGuardAndTheSequenceGoesOn()
    {
        QStringList reported;
        // Captures a local list by reference in a global handler, so it has to be removed within
        // this test.
        setUncaughtErrorHandler([&](const QString& tag, std::exception_ptr error) {
            reported << tag + QStringLiteral(": ") + AppException::messageOf(error);
        });
        RecordingSteps steps;
        steps.failAt = QStringLiteral("downloads");
        AppRootState root(steps);
        QCoro::waitFor(root.startUp());
        // Done ahead of the comparisons, because a failing one leaves the function immediately.
        setUncaughtErrorHandler({});
        QCOMPARE(steps.ran, allSteps.mid(0, allSteps.size() - 1));
        QCOMPARE(reported, QStringList{QStringLiteral("uncaught: disk full")});
    }

    void aHangingStartedStepDoesNotDelayTheFirstScreen()
    {
        RecordingSteps steps;
        steps.hangAt = QStringLiteral("backup");
        AppRootState root(steps);
        QCoro::waitFor(root.startUp());
        QVERIFY(!root.loading());
        // "active" comes after "backup" in the order, so finding it shows that the sequence went
        // past the hanging step.
        QVERIFY(steps.ran.contains(QStringLiteral("active")));
        // Without the release and the short wait the coroutine would still be suspended on members
        // of steps when they are destroyed.
        steps.hangReleased = true;
        QTest::qWait(5);
    }
};

QTEST_GUILESS_MAIN(TestAppRootStartup)
#include "tst_AppRootStartup.moc"
