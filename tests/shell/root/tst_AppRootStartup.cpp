/*
 * Runs the start-up sequence and the playlist changes of AppRootState against in-memory doubles,
 * without a window. RecordingSteps writes down the name of a step when it begins and can make one
 * step throw or hang. MemoryCatalog holds the playlists and, when given the same RecordingSteps,
 * adds its own two steps to that list, so one list shows the whole order. A test declares steps,
 * catalog and root in that order, so the root is destroyed first, then runs startUp() to its end
 * and compares the screen, the configuration, the client and the stored list.
 */
#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"
#include "shell/root/AppRootState.h"
#include "shell/root/RootCatalog.h"
#include "shell/root/StartupSteps.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTest>
#include <QTimer>

namespace {

// Records the steps as they run; a chosen step throws, and a chosen started step never finishes.
class RecordingSteps : public StartupSteps
{
public:
    // Step names in the order they began. MemoryCatalog appends here too, through step(), and the
    // tests compare the result with allSteps.
    QStringList ran;
    // Compared with the names passed to step(), so it has to be spelled as in allSteps. It must be
    // set before startUp(), because a step looks at it once, when it begins.
    QString failAt;
    QString hangAt;
    // Lets the step named in hangAt finish. A test that hangs a step sets this and runs the event
    // loop before the object goes away, since the suspended coroutine still reads these members.
    bool hangReleased = false;

    // The name is taken by value so that it lives in the coroutine frame across a suspension. A
    // QCoro task starts running when it is called, so the name is recorded even if nobody awaits
    // the task. An exception is kept in the task and rethrown where it is awaited.
    QCoro::Task<> step(QString name)
    {
        // Recorded before the failure check, so a failing step still counts as run: failAt
        // "migrate" leaves language, profile, migrate.
        ran << name;
        if (name == failAt)
            throw AppException(QStringLiteral("disk full"));
        // Polls the flag through a one-millisecond timer instead of blocking, so the event loop
        // and the rest of the start-up go on. A step with another name skips the loop and finishes
        // without suspending.
        while (name == hangAt && !hangReleased) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(1);
            // Suspends until the timer fires; the next pass then looks at hangReleased again.
            co_await tick;
        }
    }

    // These overrides are plain functions that hand on the task of step(), so the step begins
    // inside the call. The names are the ones listed in allSteps.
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
};

// The stored playlists in memory, with the store's rules, and a catalog that only counts its clearings.
class MemoryCatalog : public RootCatalog
{
public:
    // Without steps the catalog records nothing, and its active-playlist and source calls neither
    // fail nor hang. The tests about playlist changes use it that way.
    explicit MemoryCatalog(RecordingSteps* steps = nullptr)
        : m_steps(steps)
    {
    }

    // Public so that a test can seed and inspect it directly. Seeding this way skips the limit and
    // the activation rule of addPlaylist(), so the test marks the active playlist itself.
    QList<Playlist> playlists;
    int clears = 0;
    // Also the value stored in the token of each built source.
    int sourcesBuilt = 0;
    // Used before it is raised: the first id is pl_1, the next pl_2.
    int nextId = 1;

    // A copy: QCoro's return_value moves from a non-const lvalue, which would empty the member.
    QCoro::Task<QList<Playlist>> loadPlaylists() override { co_return QList<Playlist>(playlists); }
    // Returns false and stores nothing once ten playlists exist. The first playlist is made active
    // whatever the caller set; a later one keeps its own mark, and the marks of the others are
    // left alone, so moving the mark is up to the caller. Ids are not checked for duplicates.
    QCoro::Task<bool> addPlaylist(Playlist playlist) override
    {
        if (playlists.size() >= 10)
            co_return false;
        if (playlists.isEmpty())
            playlist.isActive = true;
        playlists << playlist;
        co_return true;
    }
    // Replaces the whole record of the first playlist with the same id, its active mark included.
    // An unknown id changes nothing and reports nothing.
    QCoro::Task<> updatePlaylist(Playlist playlist) override
    {
        for (Playlist& p : playlists) {
            if (p.id == playlist.id) {
                p = playlist;
                break;
            }
        }
        co_return;
    }
    // Sets the mark on the matching playlist and takes it from the others in one pass. An unknown
    // id leaves none marked, which activePlaylist() later settles by choosing the first.
    QCoro::Task<> setActivePlaylist(QString id) override
    {
        for (Playlist& p : playlists)
            p.isActive = p.id == id;
        co_return;
    }
    QCoro::Task<> removePlaylist(QString id) override
    {
        bool wasActive = false;
        // Runs backwards because removeAt() shifts the entries behind the removed one; those still
        // to be visited keep their index.
        for (qsizetype i = playlists.size() - 1; i >= 0; --i) {
            if (playlists[i].id == id) {
                wasActive = wasActive || playlists[i].isActive;
                playlists.removeAt(i);
            }
        }
        // The mark moves only when the marked playlist went. From A and an active B, removing B
        // marks A; removing A leaves B marked. With nothing left the loop does not run.
        if (wasActive) {
            for (qsizetype i = 0; i < playlists.size(); ++i)
                playlists[i].isActive = i == 0;
        }
        co_return;
    }
    // More than a lookup: when playlists exist but none is marked, it marks the first one in the
    // store and returns that. An empty store gives no value.
    QCoro::Task<std::optional<Playlist>> activePlaylist() override
    {
        if (m_steps)
            co_await m_steps->step(QStringLiteral("active"));
        // Has to come before the fallback below, which reads the first entry.
        if (playlists.isEmpty())
            co_return std::nullopt;
        for (const Playlist& p : playlists) {
            if (p.isActive)
                co_return p;
        }
        playlists[0].isActive = true;
        // An explicit copy, as in loadPlaylists(), so the stored entry stays whole.
        co_return Playlist(playlists[0]);
    }
    QString newPlaylistId() override { return QStringLiteral("pl_%1").arg(nextId++); }
    QCoro::Task<> clearCatalog() override
    {
        ++clears;
        co_return;
    }
    QCoro::Task<std::shared_ptr<PlaylistClient>> buildCatalogSource() override
    {
        if (m_steps)
            co_await m_steps->step(QStringLiteral("source"));
        // Counted after the step, so a build that fails in the step is not counted.
        ++sourcesBuilt;
        // The root only keeps the source and compares identities; a distinct token per build stands in for it.
        auto token = std::make_shared<int>(sourcesBuilt);
        // Shares ownership of the integer but points to it as a client, so the pointer may be
        // compared or tested for null and must not be dereferenced. Two tokens alive at once have
        // different addresses, which is why a test that compares clients holds on to the older
        // one.
        co_return std::shared_ptr<PlaylistClient>(token, reinterpret_cast<PlaylistClient*>(token.get()));
    }

private:
    // Not owned and may be null. The tests declare the steps before the catalog, so they outlive
    // it.
    RecordingSteps* m_steps;
};

// The complete order when a playlist is stored. "source" stands last because a client is built
// only for a playlist that was found; the tests without one expect the list minus its last entry,
// eleven of twelve.
const QStringList allSteps = { "language", "profile", "migrate", "blocked", "convert", "downloads", "filter",
    "obsoleteKey", "backup", "runtime", "active", "source" };

// Returns a new, active playlist on each call. A test that needs several changes the id and the
// mark, since repeated calls give the same id.
Playlist storedPlaylist()
{
    Playlist playlist;
    playlist.id = QStringLiteral("pl_stored");
    playlist.name = QStringLiteral("Home");
    playlist.config = PlaylistConfig { QStringLiteral("Home"), QStringLiteral("http://h"), QStringLiteral("u"),
        QStringLiteral("p") };
    playlist.isActive = true;
    return playlist;
}

} // namespace

// Each test builds its own steps, catalog and root. The log and the uncaught-error handler are
// shared by the whole process, so a test that depends on them resets them or reads only the part
// it needs.
class TestAppRootStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runsEveryStepInOrder()
    {
        // The whole log is compared below, so lines left by earlier work have to go first.
        AppLog::reset();
        RecordingSteps steps;
        MemoryCatalog catalog(&steps);
        catalog.playlists << storedPlaylist();
        AppRootState root(steps, catalog);
        // The splash must already be showing before startUp() is called.
        QCOMPARE(root.screen(), AppRootState::Screen::splash);
        int changes = 0;
        connect(&root, &AppRootState::changed, this, [&] { ++changes; });
        QCoro::waitFor(root.startUp());
        QCOMPARE(steps.ran, allSteps);
        QVERIFY(!root.loading());
        QCOMPARE(root.config()->server, QStringLiteral("http://h"));
        QCOMPARE(root.playlistName(), QStringLiteral("Home"));
        // Start-up announces itself once, at the end result, rather than once per step.
        QCOMPARE(changes, 1);
        // Keeps the text after the marker, so whatever a log line carries in front of it does not
        // matter: "... [startup] profile" becomes "profile". The log has wordings of its own, and
        // the entries ending in "started" tell of work that start-up sets going.
        QStringList logged;
        for (const QString& line : AppLog::logLines())
            logged << line.section(QStringLiteral("[startup] "), 1);
        QCOMPARE(logged,
            QStringList(
                { "interface language", "profile", "legacy playlist", "blocked playlists", "M3U links with credentials",
                    "download recovery started", "language filter", "obsolete key removal started",
                    "automatic backup started", "runtime document", "active playlist", "catalog source" }));
    }

    void withoutAPlaylistTheAddScreenFollowsTheSplash()
    {
        RecordingSteps steps;
        MemoryCatalog catalog(&steps);
        AppRootState root(steps, catalog);
        QCoro::waitFor(root.startUp());
        // With no active playlist there is nothing to build a client for, so "source" is missing.
        QCOMPARE(steps.ran, allSteps.mid(0, allSteps.size() - 1));
        QCOMPARE(root.screen(), AppRootState::Screen::addPlaylist);
    }

    // An error that escapes an awaited step skips every later step, silently; the started steps before it
    // still ran.
    void aThrowingStepSkipsTheLaterSteps_data()
    {
        // "downloads", "obsoleteKey" and "backup" have no row because a failure there does not end
        // the sequence in the same way; the next test shows it for "downloads".
        QTest::addColumn<QString>("failAt");
        for (const char* awaited : { "profile", "migrate", "blocked", "convert", "filter", "active", "source" })
            QTest::newRow(awaited) << QString::fromLatin1(awaited);
    }
    void aThrowingStepSkipsTheLaterSteps()
    {
        QFETCH(QString, failAt);
        RecordingSteps steps;
        MemoryCatalog catalog(&steps);
        catalog.playlists << storedPlaylist();
        steps.failAt = failAt;
        AppRootState root(steps, catalog);
        QCoro::waitFor(root.startUp());
        // The failing step itself is included: for "convert", at index 4, the first five names are
        // expected.
        QCOMPARE(steps.ran, allSteps.mid(0, allSteps.indexOf(failAt) + 1));
        QVERIFY(!root.loading());
        // The log is not reset between the rows, so only its last line is looked at.
        QVERIFY(AppLog::logLines().last().endsWith(QStringLiteral("[startup] start-up ended early: disk full")));
        // The playlist is restored only when its step completed, so a stored playlist still leads to the
        // add-playlist screen; "source" failing keeps the configuration without a client.
        QCOMPARE(root.screen(), AppRootState::Screen::addPlaylist);
        // By the time "source" runs, the active playlist has been read and its configuration kept.
        // A failure in any other row comes before that.
        QCOMPARE(root.config().has_value(), failAt == QLatin1String("source"));
    }

    void aFailingStartedStepGoesToTheErrorGuardAndTheSequenceGoesOn()
    {
        QStringList reported;
        // The handler is global and writes to a local list, so it must not stay installed after
        // this test.
        setUncaughtErrorHandler([&](const QString& tag, std::exception_ptr error) {
            reported << tag + QStringLiteral(": ") + AppException::messageOf(error);
        });
        RecordingSteps steps;
        steps.failAt = QStringLiteral("downloads");
        MemoryCatalog catalog(&steps);
        AppRootState root(steps, catalog);
        QCoro::waitFor(root.startUp());
        // Removed before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave the handler pointing at a list that is gone.
        setUncaughtErrorHandler({});
        // The failure of "downloads" shortens nothing; "source" is missing only because no
        // playlist is stored.
        QCOMPARE(steps.ran, allSteps.mid(0, allSteps.size() - 1));
        QCOMPARE(reported, QStringList { QStringLiteral("uncaught: disk full") });
    }

    void aHangingStartedStepDoesNotDelayTheFirstScreen()
    {
        RecordingSteps steps;
        steps.hangAt = QStringLiteral("backup");
        MemoryCatalog catalog(&steps);
        AppRootState root(steps, catalog);
        QCoro::waitFor(root.startUp());
        QVERIFY(!root.loading());
        QVERIFY(steps.ran.contains(QStringLiteral("active")));
        // Releases the suspended step, then runs the event loop for five milliseconds so that its
        // one-millisecond timer can fire and the coroutine can end while steps still exists.
        steps.hangReleased = true;
        QTest::qWait(5);
    }

    void firstPlaylistIsStoredActiveAndTheCatalogCleared()
    {
        RecordingSteps steps;
        MemoryCatalog catalog;
        AppRootState root(steps, catalog);
        QCoro::waitFor(root.startUp());
        QCOMPARE(root.screen(), AppRootState::Screen::addPlaylist);
        QVERIFY(!root.client());
        // The configuration carries no name, so the default name "My IPTV" is expected below.
        const PlaylistConfig config { QString(), QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("p") };
        QVERIFY(QCoro::waitFor(root.addPlaylistAndActivate(config)));
        QCOMPARE(catalog.playlists.size(), 1);
        QCOMPARE(catalog.playlists[0].name, QStringLiteral("My IPTV"));
        QVERIFY(catalog.playlists[0].isActive);
        QVERIFY(catalog.playlists[0].enabled);
        // The single clearing comes from the addition; the start-up before it cleared nothing.
        QCOMPARE(catalog.clears, 1);
        QCOMPARE(root.screen(), AppRootState::Screen::home);
        QCOMPARE(root.playlistName(), QStringLiteral("My IPTV"));
        QVERIFY(root.client());
    }

    void aSecondPlaylistUnmarksTheFirst()
    {
        RecordingSteps steps;
        MemoryCatalog catalog;
        catalog.playlists << storedPlaylist();
        AppRootState root(steps, catalog);
        QCoro::waitFor(root.startUp());
        // Held until the end so that its token stays allocated and the next client cannot have the
        // same address.
        const auto firstClient = root.client();
        QVERIFY(QCoro::waitFor(root.addPlaylistAndActivate(PlaylistConfig {
            QStringLiteral("Two"), QStringLiteral("http://x/a.m3u"), PlaylistConfig::m3uMarker, {} })));
        QCOMPARE(catalog.playlists.size(), 2);
        // addPlaylist() of the catalog does not touch older marks, so the root has to move the
        // mark.
        QVERIFY(!catalog.playlists[0].isActive);
        QVERIFY(catalog.playlists[1].isActive);
        QCOMPARE(root.playlistName(), QStringLiteral("Two"));
        QVERIFY(root.client() != firstClient);
    }

    void atTenPlaylistsTheRootRefusesBeforeChangingAnything()
    {
        RecordingSteps steps;
        MemoryCatalog catalog;
        // Seeded directly to reach the limit of ten. The fourth playlist is the marked one, so a
        // fallback to the first would show up in the comparison of the lists.
        for (int i = 0; i < 10; ++i) {
            Playlist p = storedPlaylist();
            p.id = QStringLiteral("pl_old%1").arg(i);
            p.isActive = i == 3;
            catalog.playlists << p;
        }
        AppRootState root(steps, catalog);
        QCoro::waitFor(root.startUp());
        // Copies of the list and the client from before the refused call. The catalog would refuse
        // the eleventh itself, but by then the root could already have cleared the stored catalog
        // or replaced the client.
        const auto before = catalog.playlists;
        const auto client = root.client();
        QStringList messages;
        connect(&root, &AppRootState::message, this, [&](const QString& text) { messages << text; });
        QVERIFY(!QCoro::waitFor(root.addPlaylistAndActivate(PlaylistConfig {
            QStringLiteral("Eleven"), QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("p") })));
        QCOMPARE(catalog.playlists, before);
        QCOMPARE(catalog.clears, 0);
        QCOMPARE(root.client(), client);
        QCOMPARE(root.playlistName(), QStringLiteral("Home"));
        QCOMPARE(messages, QStringList { AppRootState::playlistLimitMessage() });
    }

    void removingTheActivePlaylist()
    {
        RecordingSteps steps;
        MemoryCatalog catalog;
        Playlist first = storedPlaylist();
        first.id = QStringLiteral("pl_a");
        first.name = QStringLiteral("A");
        first.isActive = false;
        first.enabled = false;
        // Keeps the active mark from storedPlaylist(), so start-up opens B although A comes first.
        Playlist second = storedPlaylist();
        second.id = QStringLiteral("pl_b");
        second.name = QStringLiteral("B");
        catalog.playlists << first << second;
        AppRootState root(steps, catalog);
        QCoro::waitFor(root.startUp());
        QCOMPARE(root.playlistName(), QStringLiteral("B"));
        // The first stored playlist takes over, even though it is disabled.
        QCoro::waitFor(root.removeActivePlaylist());
        QCOMPARE(root.playlistName(), QStringLiteral("A"));
        QCOMPARE(root.screen(), AppRootState::Screen::home);
        QVERIFY(catalog.playlists[0].isActive);
        // Removing the last one leads to the add-playlist screen over an empty catalog.
        QCoro::waitFor(root.removeActivePlaylist());
        QVERIFY(catalog.playlists.isEmpty());
        QCOMPARE(root.screen(), AppRootState::Screen::addPlaylist);
        // One clearing for each of the two removals, the one that leaves nothing included.
        QCOMPARE(catalog.clears, 2);
    }

    void switchingClearsTheCatalogAndBuildsANewSource()
    {
        RecordingSteps steps;
        MemoryCatalog catalog;
        catalog.playlists << storedPlaylist();
        AppRootState root(steps, catalog);
        QCoro::waitFor(root.startUp());
        const auto client = root.client();
        // Has the id of the stored playlist and differs in its name alone. The test does not put
        // it into the catalog, so the name seen afterwards comes from the playlist handed to the
        // switch.
        Playlist other = storedPlaylist();
        other.name = QStringLiteral("Other");
        QCoro::waitFor(root.switchToPlaylist(other));
        QCOMPARE(catalog.clears, 1);
        QCOMPARE(root.playlistName(), QStringLiteral("Other"));
        QVERIFY(root.client() != client);
    }

    void playlistsFromThePhone_data()
    {
        // An invalid username stands for a phone that sent only a link, and an empty server for an
        // entry that must be refused.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QVariant>("username");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("message");
        // The blanks around the address must be gone from the stored server.
        QTest::newRow("credentials given") << " http://prov.tv:8080 " << QVariant(QStringLiteral("u"))
                                           << "http://prov.tv:8080" << AppRootState::addedFromPhoneMessage();
        // The account is in the query of the link, so the stored server is cut back to scheme and
        // host; the plain list link in the next row is kept whole.
        QTest::newRow("get.php link") << "http://prov.tv/get.php?username=u&password=p" << QVariant()
                                      << "http://prov.tv" << AppRootState::addedFromPhoneMessage();
        QTest::newRow("m3u link") << "https://lists.tv/a.m3u" << QVariant() << "https://lists.tv/a.m3u"
                                  << AppRootState::addedFromPhoneMessage();
        QTest::newRow("not a link") << "hello" << QVariant() << "" << AppRootState::unreadableFromPhoneMessage();
        // Only web servers: the HTTP client would read local files and resources too.
        QTest::newRow("file account") << "file:///etc" << QVariant(QStringLiteral("u")) << ""
                                      << AppRootState::unreadableFromPhoneMessage();
        QTest::newRow("ftp get.php link") << "ftp://prov.tv/get.php?username=u&password=p" << QVariant() << ""
                                          << AppRootState::unreadableFromPhoneMessage();
        QTest::newRow("qrc account") << "qrc:/x" << QVariant(QStringLiteral("u")) << ""
                                     << AppRootState::unreadableFromPhoneMessage();
    }
    void playlistsFromThePhone()
    {
        QFETCH(QString, url);
        QFETCH(QVariant, username);
        QFETCH(QString, server);
        RecordingSteps steps;
        MemoryCatalog catalog;
        AppRootState root(steps, catalog);
        QCoro::waitFor(root.startUp());
        QStringList messages;
        connect(&root, &AppRootState::message, this, [&](const QString& text) { messages << text; });
        // An invalid variant becomes an absent value, which differs from a text that was sent but
        // is empty. The password is present exactly when the username is.
        const std::optional<QString> user = username.isValid() ? std::optional(username.toString()) : std::nullopt;
        const std::optional<QString> password = username.isValid() ? std::optional(QStringLiteral("p")) : std::nullopt;
        QCoro::waitFor(root.addPlaylistFromRemote(url, user, password));
        // value(0) yields an empty text when no message came, so a missing message fails the
        // comparison instead of reading past the list.
        QTEST(messages.value(0), "message");
        // An expected server means a playlist was stored, and no expected server means the store
        // stayed empty.
        QCOMPARE(catalog.playlists.isEmpty(), server.isEmpty());
        if (!server.isEmpty())
            QCOMPARE(catalog.playlists[0].config.server, server);
    }
};

QTEST_GUILESS_MAIN(TestAppRootStartup)
#include "tst_AppRootStartup.moc"
