/*
 * Starts the whole program against a scripted provider on the loopback address and checks what the
 * screens show, what the provider was asked for and what is left in the stored preferences. A test
 * prepares folders, a fake clock and a server, builds a ProgramRun over them, calls start(), and
 * then alternates between acting on the screens and waiting with runUntil until a condition holds.
 * Runs made over the same TempAppFolders share their stored state, so a second run shows what the
 * first one kept. The first run therefore sits in an inner block, which destroys it before the
 * preferences are read or the next run is built.
 */
#include "core/catalog/CatalogDatabase.h"
#include "core/log/AppLog.h"
#include "core/records/playlists/Playlist.h"
#include "core/ui/AppStyles.h"
#include "core/ui/artwork/ArtworkCache.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/screens/AddPlaylistScreen.h"
#include "core/ui/window/AppWindow.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/http/HttpClient.h"
#include "playback/ui/PlayerScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/root/AppRootState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/AppRoot.h"
#include "shell/ui/root/AppShell.h"
#include "shell/ui/root/DisclaimerDialog.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/LoopbackPorts.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>

namespace {

using AppWalk::runUntil;

const QSize windowSize(1280, 720);

// These two channels, with the one film and one series scripted below, make up the four tiles that
// homeSettled(4) waits for. The title "News One" and its id 101 are looked up again by the test
// that plays the channel.
QByteArray liveStreams()
{
    return R"([{"stream_id":101,"name":"News One","stream_icon":"","category_id":"1"},
               {"stream_id":102,"name":"Sports Two","stream_icon":"","category_id":"1"}])";
}

// A loopback Xtream Codes provider: the account answer, the three stream lists and an M3U playlist.
void scriptProvider(ScriptedHttpServer& server, const QByteArray& status = "Active")
{
    // The status is captured by value: the handler runs long after this function has returned,
    // when the referenced argument, often a temporary made from "Active", is gone.
    server.setHandler(QStringLiteral("/player_api.php"), [status](const RecordedRequest& request) {
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        // A request without an action is the account check. The raw string is closed and reopened
        // around the status, so passing "Expired" gives a well-formed answer for an account that
        // must be refused.
        if (action.isEmpty())
            return ScriptedAnswer::json(R"({"user_info":{"username":"alice","status":")" + status
                + R"(","exp_date":null,"max_connections":"1","active_cons":"0"},"server_info":{}})");
        if (action == QLatin1String("get_live_streams"))
            return ScriptedAnswer::json(liveStreams());
        if (action == QLatin1String("get_vod_streams"))
            return ScriptedAnswer::json(
                R"([{"stream_id":7,"name":"The Movie","stream_icon":"","container_extension":"mkv","category_id":"2"}])");
        if (action == QLatin1String("get_series"))
            return ScriptedAnswer::json(R"([{"series_id":9,"name":"The Show","cover":"","category_id":"3"}])");
        // An action not named above gets an empty array, which still parses as a list, so such a
        // request does not fail the start.
        return ScriptedAnswer::json("[]");
    });
}

// The single arg(base) fills both %1 marks. The two entries give the two tiles that homeSettled(2)
// waits for; the second entry has no tvg-id.
QByteArray m3uPlaylist(const QString& base)
{
    return QStringLiteral("#EXTM3U\n#EXTINF:-1 tvg-id=\"a\" group-title=\"News\",Channel A\n%1/streams/a.ts\n"
                          "#EXTINF:-1 group-title=\"News\",Channel B\n%1/streams/b.ts\n")
        .arg(base)
        .toUtf8();
}

// One start of the program over the same folders, as main makes it.
struct ProgramRun
{
    // The order of these three members matters: the shell is built from references to the services
    // and the window, so it comes last and, as members are destroyed in reverse, goes first.
    AppServices services;
    AppWindow window;
    AppShell shell;

    ProgramRun(const TempAppFolders& temp, FakeClock& clock)
        : services(temp.folders(), &clock)
        , shell(services, window)
    {
    }

    // Returns a bool for the caller's QVERIFY, as that macro can only leave the function it stands
    // in. The window is shown and activated before the shell starts, because the tests go on to
    // send it keys.
    bool start()
    {
        if (!WidgetTest::showAndActivate(&window, windowSize))
            return false;
        shell.start();
        return true;
    }
    // The base page lies beneath whatever is on top, so addScreen() already answers while the
    // disclaimer covers it. The two casts below give null while another screen is the base, which
    // the waits read as "not yet".
    QWidget* base() { return window.navigator().base(); }
    AddPlaylistScreen* addScreen() { return qobject_cast<AddPlaylistScreen*>(base()); }
    HomeScreen* home() { return qobject_cast<HomeScreen*>(base()); }
    // Home with its rows, and its catalog start over (the account check included): nothing still runs against
    // this run's services when it ends.
    bool homeSettled(int tiles)
    {
        // Until home is the base page this is null and the remaining checks are skipped. The tile
        // count must match exactly, so a home with only part of its lists does not pass.
        HomeScreen* screen = home();
        return screen && screen->tileCount() == tiles && !screen->state().loading()
            && screen->state().account().has_value();
    }
};

// Lets the program run, moving the fake clock on so that the provider client's retry waits pass at once.
QList<Playlist> storedPlaylists(const TempAppFolders& temp)
{
    // Reads through preferences opened afresh, not through those of a run. Call it only once a
    // playlist has been saved: a missing key gives empty text, which is not valid JSON.
    auto preferences = temp.openPreferences();
    const QString text = preferences->stringOr(PreferenceKeys::playlistsList.key(), QString());
    QList<Playlist> playlists;
    for (const Json& element : Json::parse(text.toStdString()))
        playlists << Playlist::fromJson(element);
    return playlists;
}

QStringList names(CatalogDatabase& database, const QString& table)
{
    QStringList values;
    // A table name cannot be bound as an SQL parameter, so it is put into the text; pass only
    // fixed names. The sorting makes the result independent of the order in which rows were
    // stored.
    const QString sql = QStringLiteral("SELECT name FROM %1 ORDER BY name").arg(table);
    for (const CatalogRow& row : waitForTask(database.query(sql)))
        values << row.value(QStringLiteral("name")).toString();
    return values;
}

} // namespace

// Each test makes its own folders, clock and server. What they share is held by the process: the
// animation scale, the log and the artwork cache.
class TestFirstRunEndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    // The log is emptied before each test because failuresShowTheirMessage searches every line for
    // the password, which other tests use too.
    void init() { AppLog::reset(); }

    void xtreamAccountFromFirstStartToHomeAndBack()
    {
        TempAppFolders temp;
        FakeClock clock;
        ScriptedHttpServer provider;
        scriptProvider(provider);
        {
            ProgramRun run(temp, clock);
            QVERIFY(run.start());
            QVERIFY(runUntil(clock, [&] { return run.addScreen() != nullptr; }));
            QTRY_VERIFY(run.window.findChild<DisclaimerDialog*>());
            // Depth 2 is the add-playlist screen with the disclaimer over it; Return agrees, and
            // the depth falls to 1.
            QTRY_COMPARE(run.window.navigator().depth(), 2);
            WidgetTest::sendKey(Qt::Key_Return);
            QTRY_COMPARE(run.window.navigator().depth(), 1);

            AddPlaylistScreen* screen = run.addScreen();
            screen->controller().setTab(AddPlaylistController::Tab::xtream);
            screen->serverField()->setText(QStringLiteral("127.0.0.1:%1").arg(provider.port()));
            screen->usernameField()->setText(QStringLiteral("alice"));
            screen->passwordField()->setText(QStringLiteral("s3cret"));
            // Return is sent from the password field, so this also checks that the form can be
            // submitted without going to the connect button.
            screen->passwordField()->setFocus();
            WidgetTest::sendKey(Qt::Key_Return);
            QVERIFY(runUntil(clock, [&] { return run.homeSettled(4); }));
            QCOMPARE(run.home()->statusShown(), QString());
            QTest::qWait(30);
            WidgetTest::saveScreenshot(&run.window, QStringLiteral("home-first"));
            // One account check and three stream lists make four. It is a lower bound, since
            // further actions are answered as well and would raise the count.
            QVERIFY(provider.requestCount(QStringLiteral("/player_api.php")) >= 4);
            // The synchronisation kept what the provider listed.
            CatalogDatabase& database = run.services.database();
            QCOMPARE(names(database, QStringLiteral("live")),
                QStringList({ QStringLiteral("News One"), QStringLiteral("Sports Two") }));
            QCOMPARE(names(database, QStringLiteral("movies")), QStringList({ QStringLiteral("The Movie") }));
            QCOMPARE(names(database, QStringLiteral("series")), QStringList({ QStringLiteral("The Show") }));

            // A live channel of the home plays in the player over it; Back returns home.
            run.services.setExtraPlayerOptions({ { "ao", "null" }, { "vo", "null" } });
            auto* tile = qobject_cast<FocusableTile*>(run.home()->tileTitled(QStringLiteral("News One")));
            QVERIFY(tile);
            // Activated directly, so the step does not depend on which tile has the focus.
            tile->activate();
            QTRY_VERIFY(qobject_cast<PlayerScreen*>(run.window.navigator().topPage()));
            // This may refer into the player screen's own state, so both comparisons come before
            // Escape closes the player.
            const auto& args = qobject_cast<PlayerScreen*>(run.window.navigator().topPage())->state().args();
            QCOMPARE(args.title, QStringLiteral("News One"));
            // The address is built from the server, the account as typed and the stream id: for
            // "News One" it ends in /live/alice/s3cret/101.ts.
            QCOMPARE(args.url, QStringLiteral("http://127.0.0.1:%1/live/alice/s3cret/101.ts").arg(provider.port()));
            WidgetTest::sendKey(Qt::Key_Escape);
            QVERIFY(runUntil(clock, [&] { return run.window.navigator().topPage() == run.base(); }));
        }
        const QList<Playlist> stored = storedPlaylists(temp);
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored[0].isActive);
        QVERIFY(stored[0].enabled);
        QCOMPARE(stored[0].name, QStringLiteral("My IPTV"));
        QCOMPARE(stored[0].config.server, QStringLiteral("http://127.0.0.1:%1").arg(provider.port()));
        QCOMPARE(temp.openPreferences()->getBool(PreferenceKeys::disclaimerAccepted.key()), true);

        // The second start goes straight home, from the kept lists, without fetching them again. A request the
        // first run sent just before it closed (the player's guide lookup, say) may still wait in the provider's
        // socket: it is let in and answered before the count starts.
        QTest::qWait(100);
        QTRY_COMPARE(provider.openConnectionCount(), 0);
        provider.clearRequests();
        ProgramRun second(temp, clock);
        QList<QString> shown;
        // Connected before start(), so that even a screen shown only for a moment is recorded.
        // Looking at the final page alone would miss an add-playlist screen that flashed up first.
        connect(&second.window.navigator(), &Navigator::topChanged, this,
            [&](QWidget* top) { shown << QString::fromLatin1(top ? top->metaObject()->className() : "none"); });
        QVERIFY(second.start());
        QVERIFY(runUntil(clock, [&] { return second.homeSettled(4); }));
        QVERIFY(!shown.contains(QStringLiteral("AddPlaylistScreen")));
        // Only the account check reaches the provider; the rows come from the catalog database.
        QVERIFY(runUntil(clock, [&] { return provider.requestCount(QStringLiteral("/player_api.php")) >= 1; }));
        // The wait above ends at the first request. This pause gives an unwanted second one time
        // to arrive before the exact count is taken.
        QTest::qWait(30);
        const QList<RecordedRequest> requests = provider.requests(QStringLiteral("/player_api.php"));
        QCOMPARE(requests.size(), 1);
        QVERIFY(!requests[0].query.hasQueryItem(QStringLiteral("action")));
        // The targets are gathered only for the failure message, so that a wrong count also tells
        // what was asked. This count covers all paths, not just the account address.
        QStringList asked;
        for (const RecordedRequest& request : provider.requests())
            asked << QString::fromUtf8(request.target);
        QVERIFY2(provider.requestCount() == 1, qPrintable(asked.join(QStringLiteral(", "))));
        QVERIFY(!second.window.findChild<DisclaimerDialog*>());
    }

    // A picture on any screen is fetched over the program's one HTTP client, and no picture is fetched once the
    // program's objects are gone; the next run shows it from the disk as it is made, without asking again.
    void picturesComeThroughTheProgramsClient()
    {
        QImage painted(40, 60, QImage::Format_RGB32);
        painted.fill(Qt::darkCyan);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QVERIFY(painted.save(&png, "PNG"));
        ScriptedHttpServer server;
        // The buffer is captured by reference, which holds because it is declared before the
        // server and so outlives it.
        server.setHandler(QStringLiteral("/art/poster-shell.png"), [&png](const RecordedRequest&) {
            ScriptedAnswer answer;
            answer.body = png.data();
            answer.contentType = "image/png";
            return answer;
        });
        TempAppFolders temp;
        FakeClock clock;
        {
            // start() is not called in this test: making the program's objects is enough for a
            // picture to find its loader.
            ProgramRun run(temp, clock);
            int replies = 0;
            // Counts replies on the program's own network manager. A picture fetched through
            // another manager would still load, but would leave this at 0.
            QObject::connect(run.services.http().networkAccessManager(), &QNetworkAccessManager::finished,
                &run.services, [&replies] { ++replies; });
            ArtworkImage poster(
                server.url(QStringLiteral("/art/poster-shell.png")).toString(), ArtworkImage::Fit::cover);
            QTRY_COMPARE_WITH_TIMEOUT(poster.state(), ArtworkImage::State::loaded, 10000);
            QCOMPARE(replies, 1);
        }
        QVERIFY(!ArtworkImage::loader());

        // As the program does before it ends: what the pool still writes reaches the disk.
        QThreadPool::globalInstance()->waitForDone();
        // The shared cache belongs to the process and outlives the run. Unless it is emptied, the
        // next picture could come from it and prove nothing about the disk.
        ArtworkCache::shared().clear();
        {
            ProgramRun run(temp, clock);
            ArtworkImage poster(
                server.url(QStringLiteral("/art/poster-shell.png")).toString(), ArtworkImage::Fit::cover);
            // Compared without waiting: the picture must be loaded by the time its constructor
            // returns.
            QCOMPARE(poster.state(), ArtworkImage::State::loaded);
        }
        // Counted over both runs, so the second picture caused no request.
        QCOMPARE(server.requestCount(), 1);
    }

    void m3uLinkAndFile_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("link") << false;
        QTest::newRow("file") << true;
    }
    // Runs once with a link and once with a file. Both hold the same playlist text, so the same
    // two tiles are expected and only the stored name differs.
    void m3uLinkAndFile()
    {
        QFETCH(bool, fromFile);
        TempAppFolders temp;
        // With the disclaimer already accepted, no dialog lies over the add-playlist screen to
        // take the Return key.
        temp.openPreferences()->setBool(PreferenceKeys::disclaimerAccepted.key(), true);
        FakeClock clock;
        ScriptedHttpServer provider;
        const QString base = provider.url(QStringLiteral("")).toString();
        const QByteArray playlist = m3uPlaylist(base);
        provider.setHandler(QStringLiteral("/list.m3u"),
            [playlist](const RecordedRequest&) { return ScriptedAnswer::text(playlist, "audio/x-mpegurl"); });
        const QString filePath = temp.root() + QStringLiteral("/Channels.m3u");
        {
            // The inner block closes the file, which writes out its buffered content before the
            // program reads it.
            QFile file(filePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(m3uPlaylist(base));
        }
        {
            ProgramRun run(temp, clock);
            QVERIFY(run.start());
            QVERIFY(runUntil(clock, [&] { return run.addScreen() != nullptr; }));
            AddPlaylistScreen* screen = run.addScreen();
            if (fromFile) {
                screen->controller().setTab(AddPlaylistController::Tab::file);
                // The function passed in stands for the file chooser and answers with the path at
                // once. It is a coroutine reading its own capture, so the lambda must live until
                // it ends; waitFor completes within this statement, while the temporary still
                // exists.
                QCoro::waitFor(screen->controller().pickM3uFile(
                    [filePath]() -> QCoro::Task<std::optional<QString>> { co_return filePath; }));
            } else {
                screen->controller().setUrlText(provider.url(QStringLiteral("/list.m3u")).toString());
            }
            screen->connectButton()->setFocus();
            WidgetTest::sendKey(Qt::Key_Return);
            QVERIFY(runUntil(clock, [&] { return run.homeSettled(2); }));
        }
        const QList<Playlist> stored = storedPlaylists(temp);
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored[0].isActive);
        QVERIFY(stored[0].config.isM3u());
        // No name is entered in either case. A file gives its name with the extension, a link
        // gives its host without the port.
        QCOMPARE(stored[0].name, fromFile ? QStringLiteral("Channels.m3u") : QStringLiteral("127.0.0.1"));

        ProgramRun second(temp, clock);
        QVERIFY(second.start());
        QVERIFY(runUntil(clock, [&] { return second.homeSettled(2); }));
    }

    // A stored playlist nested far too deep to read, beside a good one: the start opens the good one's home, not
    // the add-playlist screen.
    void aDeepStoredPlaylistHidesNotTheOthersAtStart()
    {
        TempAppFolders temp;
        FakeClock clock;
        ScriptedHttpServer provider;
        scriptProvider(provider);
        {
            Playlist good;
            good.id = QStringLiteral("pl_1");
            good.name = QStringLiteral("Kept");
            good.config
                = PlaylistConfig { QStringLiteral("Kept"), QStringLiteral("http://127.0.0.1:%1").arg(provider.port()),
                      QStringLiteral("alice"), QStringLiteral("secret") };
            good.isActive = true;
            // 100,000 opening brackets followed by as many closing ones: well-formed JSON, whose
            // only trouble is its depth.
            const QString deep = QString(100'000, u'[') + QString(100'000, u']');
            auto preferences = temp.openPreferences();
            preferences->setBool(PreferenceKeys::disclaimerAccepted.key(), true);
            // The stored text is one array holding the good playlist first and the deep one
            // second. It is written straight to the preferences, as if an earlier run had left it
            // there.
            preferences->setString(PreferenceKeys::playlistsList.key(),
                u'[' + QString::fromStdString(good.toJson().dump()) + u',' + deep + u']');
        }
        ProgramRun run(temp, clock);
        QList<QString> shown;
        connect(&run.window.navigator(), &Navigator::topChanged, this,
            [&](QWidget* top) { shown << QString::fromLatin1(top ? top->metaObject()->className() : "none"); });
        QVERIFY(run.start());
        QVERIFY(runUntil(clock, [&] { return run.home() && !run.home()->state().loading(); }));
        QVERIFY(!shown.contains(QStringLiteral("AddPlaylistScreen")));
        // Waited for separately, as the account answer may come after the rows. It shows that the
        // good playlist's server was really asked.
        QVERIFY(runUntil(clock, [&] { return run.home()->state().account().has_value(); }));
    }

    void failuresShowTheirMessage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("expired account") << "expired"
                                         << "Account is not active or expired.";
        QTest::newRow("wrong credentials") << "401"
                                           << "Connection failed: HTTP 401 from provider: Unauthorized";
        QTest::newRow("html answer") << "html"
                                     << "Connection restricted from your location.\n\nCheck your connection or "
                                        "contact your provider.";
        QTest::newRow("unreachable server") << "unreachable"
                                            << "Connection failed: Network unreachable — could not contact provider.";
        QTest::newRow("invalid m3u") << "m3u"
                                     << "Connection failed: Not a valid M3U playlist";
    }
    // Each row makes connecting fail in its own way, then checks the message word for word and
    // that the failure leaves nothing behind: no busy state, no other base screen, no stored
    // playlist.
    void failuresShowTheirMessage()
    {
        QFETCH(QString, kind);
        TempAppFolders temp;
        temp.openPreferences()->setBool(PreferenceKeys::disclaimerAccepted.key(), true);
        FakeClock clock;
        ScriptedHttpServer provider;
        // The three account failures are scripted on /player_api.php. The "unreachable" row needs
        // no answer there, since its link names another port, and the "m3u" row uses /bad.m3u
        // instead.
        if (kind == QLatin1String("expired"))
            scriptProvider(provider, "Expired");
        else if (kind == QLatin1String("401"))
            provider.enqueue(
                QStringLiteral("/player_api.php"), ScriptedAnswer::text("Unauthorized", "text/plain", 401));
        else if (kind == QLatin1String("html"))
            provider.enqueue(QStringLiteral("/player_api.php"),
                ScriptedAnswer::text("<!DOCTYPE HTML><html><body>Blocked</body></html>", "text/html"));
        provider.enqueue(QStringLiteral("/bad.m3u"), ScriptedAnswer::text("just some text\n"));

        ProgramRun run(temp, clock);
        QVERIFY(run.start());
        QVERIFY(runUntil(clock, [&] { return run.addScreen() != nullptr; }));
        AddPlaylistScreen* screen = run.addScreen();
        if (kind == QLatin1String("m3u")) {
            screen->controller().setUrlText(provider.url(QStringLiteral("/bad.m3u")).toString());
        } else {
            // For "unreachable" the link points to a loopback port on which nothing listens, so
            // the connection itself fails.
            const quint16 port = kind == QLatin1String("unreachable") ? closedLoopbackPort() : provider.port();
            // A playlist link of this form carries the account in its query. The program checks
            // that account at /player_api.php, which is why the answers above are scripted there
            // and not on /get.php.
            screen->controller().setUrlText(
                QStringLiteral("http://127.0.0.1:%1/get.php?username=alice&password=s3cret&type=m3u_plus").arg(port));
        }
        screen->connectButton()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // Waiting through runUntil moves the fake clock on, so pauses between retries do not hold
        // up the test in real time.
        QVERIFY(runUntil(clock, [&] { return !screen->errorShown().isEmpty(); }));
        // QTEST compares with the "message" column of the current data row.
        QTEST(screen->errorShown(), "message");
        QVERIFY(!screen->controller().busy());
        QCOMPARE(run.base(), static_cast<QWidget*>(screen));
        // A failed attempt must not be saved, or the next start would open with a playlist that
        // never worked.
        QVERIFY(temp.openPreferences()->stringOr(PreferenceKeys::playlistsList.key(), QString()).isEmpty());
        // No credentials in the log.
        for (const QString& line : AppLog::logLines())
            QVERIFY2(!line.contains(QStringLiteral("s3cret")), qPrintable(line));
    }
};

// Provides main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestFirstRunEndToEnd)
#include "tst_FirstRunEndToEnd.moc"
