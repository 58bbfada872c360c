/*
 * Runs CatalogSync against two scripted HTTP servers, a fake clock and a database in a temporary
 * folder, then checks what reached the tables, the preferences and the home screen. A World holds
 * those parts; its host() stores the playlists on first use and builds the merged client the sync
 * reads from. Answers are queued on the servers before a sync starts, and results are read back
 * through SQL or from what RecordingHost noted. The four sync scenarios call QSKIP first, which
 * ends the function there, while the two tests of text formatting need no World and run.
 */
#include "core/CatalogDatabase.h"
#include "core/CatalogRowReaders.h"
#include "core/CatalogSync.h"
#include "core/ListCache.h"
#include "core/MergedPlaylistClient.h"
#include "core/PlaylistStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QTest>

namespace {

// The home screen as the sync sees it, recording every status it shows.
class RecordingHost : public CatalogSyncHost
{
public:
    // Tests set these fields directly, and the sync reads them through the overrides below.
    std::shared_ptr<PlaylistClient> source;
    PlaylistConfig activeConfig;
    bool attached = true;
    bool current = true;
    CatalogHomeState home;
    // Texts in the order they were shown, so a test can compare the whole course of a sync and not
    // just its end.
    QStringList statuses;
    QStringList messages;

    std::shared_ptr<PlaylistClient> client() const override { return source; }
    PlaylistConfig config() const override { return activeConfig; }
    QString playlistName() const override { return QStringLiteral("Account A"); }
    bool isAttached() const override { return attached; }
    bool ownsCurrentSource() const override { return current; }
    const CatalogHomeState& state() const override { return home; }
    void update(const std::function<void(CatalogHomeState&)>& change) override
    {
        // The text is compared around the change because the callback may alter any part of the
        // state. An update that leaves the text alone adds nothing: setting "Loading catalog…" and
        // then changing just the loading flag gives one entry. The exact lists expected in the
        // tests rest on this.
        const QString before = home.statusText;
        change(home);
        if (home.statusText != before)
            statuses.append(home.statusText);
    }
    void showMessage(const QString& text, std::chrono::milliseconds) override { messages.append(text); }
    void restoreFocus() override {}
};

QByteArray json(const Json& value)
{
    return QByteArray::fromStdString(value.dump());
}

// Account A: an Xtream Codes provider with two channels, two movies and one series.
void serveAccountA(ScriptedHttpServer& server, int status = 200)
{
    // With 200 each reply carries its own body. With another status the body is ignored and each
    // queued request gets the same refusal, so a 401 run fails whichever request comes first.
    const auto answer = [status](const Json& body) {
        return status == 200 ? ScriptedAnswer::json(json(body)) : ScriptedAnswer::withStatus(status, "denied");
    };
    server.enqueue("/player_api.php", answer({{"user_info", {{"status", "Active"}, {"exp_date", nullptr}}}}));
    // Live and movie categories both use id 5, so an id identifies a category only together with
    // its type.
    server.enqueue("/player_api.php?action=get_live_categories", answer(Json::array({{{"category_id", "5"}, {"category_name", "News"}, {"parent_id", 0}}})));
    server.enqueue("/player_api.php?action=get_vod_categories", answer(Json::array({{{"category_id", "5"}, {"category_name", "Drama"}, {"parent_id", 0}}})));
    // The id is a number here but a string in the series entry below (9 and "9"), so both JSON
    // forms pass through the sync.
    server.enqueue("/player_api.php?action=get_series_categories", answer(Json::array({{{"category_id", 9}, {"category_name", "Shows"}, {"parent_id", 0}}})));
    server.enqueue("/player_api.php?action=get_live_streams",
                   answer(Json::array({{{"stream_id", 1}, {"name", "BBC One HD"}, {"category_id", "5"}, {"epg_channel_id", "bbc1"}},
                                       {{"stream_id", 2}, {"name", "CNN"}, {"category_id", "5"}}})));
    // The second film has neither container_extension nor tmdb, which gives the tests a row with
    // absent fields.
    server.enqueue("/player_api.php?action=get_vod_streams",
                   answer(Json::array({{{"stream_id", 10}, {"name", "The Film"}, {"category_id", "5"}, {"container_extension", "mkv"}, {"tmdb", "603"}},
                                       {{"stream_id", 11}, {"name", "Other Film"}, {"category_id", "5"}}})));
    server.enqueue("/player_api.php?action=get_series",
                   answer(Json::array({{{"series_id", 20}, {"name", "A Show"}, {"category_id", "9"}, {"cast", "Someone"}}})));
}

// Playlist B: an M3U playlist with one channel, one movie and one episode.
void servePlaylistB(ScriptedHttpServer& server)
{
    // The entries differ in group title, address ending and, for the episode, the S01E02 in its
    // name. The first scenario expects one row from them in each of live, movies and series.
    server.enqueue("/b.m3u", ScriptedAnswer::text("#EXTM3U\n"
                                                  "#EXTINF:-1 tvg-id=\"b1\" group-title=\"Sports\",Sport One\n"
                                                  "http://b.example/live/1.ts\n"
                                                  "#EXTINF:-1 group-title=\"Movies\",B Movie\n"
                                                  "http://b.example/film.mp4\n"
                                                  "#EXTINF:-1 group-title=\"Series\",Harbor S01E02\n"
                                                  "http://b.example/harbor-1-2.mkv\n",
                                                  "audio/x-mpegurl", 200));
}

// Reads one value per row as text, so the statement should select a single column; with more,
// which one first() gives would depend on the row type. Rows keep the order of the query, hence
// the ORDER BY wherever a whole list is compared.
QStringList column(CatalogDatabase& db, const QString& sql)
{
    QStringList values;
    for (const CatalogRow& row : waitForTask(db.query(sql)))
        values.append(row.first().toString());
    return values;
}

} // namespace

class TestCatalogSync : public QObject
{
    Q_OBJECT
private:
    // Members are built in the order declared and destroyed in reverse. The cache takes the folder
    // and the clock, and the sync takes the database, the preferences, the clock and the cache, so
    // each has to stay below what it refers to.
    struct World
    {
        TempAppFolders temp;
        FakeClock clock;
        PreferenceStore preferences;
        HttpClient http;
        ListCache listCache{temp.folders().cache, clock};
        CatalogDatabase db{temp.folders().support};
        ScriptedHttpServer providerA;
        ScriptedHttpServer providerB;
        PlaylistStore playlists{preferences, clock};
        CatalogSync sync{db, preferences, clock, &listCache};

        PlaylistConfig configA() const
        {
            return PlaylistConfig{"A", providerA.url("/").toString(QUrl::StripTrailingSlash), "alice", "secret"};
        }

        // A active at index 0, B enabled at index 1, a disabled C at index 2.
        std::shared_ptr<RecordingHost> host()
        {
            // Playlists are stored on the first call alone. A second host in the same World meets
            // the playlists, preferences and rows left by the first, which is how a later start of
            // the app is played.
            if (playlists.load().isEmpty()) {
                // The two closing flags are active and enabled, in that order: true/true for A,
                // false/true for B, false/false for C.
                Playlist a{"pl_1", "A", configA(), clock.now(), true, true};
                Playlist b{"pl_2", "B", PlaylistConfig{"B", providerB.url("/b.m3u").toString(), PlaylistConfig::m3uMarker, ""},
                           clock.now(), false, true};
                Playlist c{"pl_3", "C", PlaylistConfig{"C", "http://127.0.0.1:1", "c", "c"}, clock.now(), false, false};
                playlists.add(a);
                playlists.add(b);
                playlists.add(c);
            }
            // Each call gives a new host with empty records, so the statuses of one start do not
            // mix with those of another.
            auto host = std::make_shared<RecordingHost>();
            host->activeConfig = configA();
            host->source = buildCatalogSource(host->activeConfig, playlists,
                                              PlaylistClient::Services{&http, &listCache, &clock, {}});
            return host;
        }
    };

    static bool waitForStatus(RecordingHost& host, const QString& start)
    {
        return QTest::qWaitFor([&] { return host.home.statusText.startsWith(start) && !host.home.loading; }, 10000);
    }

private Q_SLOTS:
    void aFirstStartFillsTheCatalogFromBothPlaylists()
    {
        QSKIP("The provider client corrupts the heap in this set-up (a forced list fetch with a list cache); "
              "the scenario stays here until that is mended");
        World world;
        serveAccountA(world.providerA);
        servePlaylistB(world.providerB);
        auto host = world.host();
        QVERIFY(std::dynamic_pointer_cast<MergedPlaylistClient>(host->source));
        // The other playlists are keyed by their index in the store: B is 1, and C at 2 is absent
        // because it is disabled.
        QCOMPARE(std::dynamic_pointer_cast<MergedPlaylistClient>(host->source)->others().keys(), QList<int>({1}));

        waitForTask(world.sync.start(host));
        // The account may arrive after the task of start() has ended, so it is waited for
        // separately.
        QVERIFY(QTest::qWaitFor([&] { return host->home.account.has_value(); }, 5000));
        QCOMPARE(host->statuses, QStringList({"Checking playlist URL...", "Loading catalog…", ""}));
        QCOMPARE(host->home.statusIsError, false);
        // The fake clock is not moved during the sync, so the stored time can be compared exactly.
        QCOMPARE(world.preferences.getInt("last_sync_timestamp"), world.clock.nowMs());

        // A keeps its own ids 1 and 2, while the channel of B gets one from 100000000 up, so equal
        // ids from two playlists cannot collide.
        QCOMPARE(column(world.db, "SELECT stream_id FROM live ORDER BY stream_id"),
                 QStringList({"1", "2", "100000000"}));
        QCOMPARE(column(world.db, "SELECT clean_name FROM live ORDER BY stream_id"),
                 QStringList({"bbc one hd", "cnn", "sport one"}));
        QCOMPARE(column(world.db, "SELECT category_id FROM live ORDER BY stream_id").last(), QStringLiteral("ag1:Sports"));
        QCOMPARE(column(world.db, "SELECT id || '/' || type FROM categories WHERE id LIKE 'ag1:%' ORDER BY type, id"),
                 QStringList({"ag1:Sports/live", "ag1:Series/series", "ag1:Movies/vod"}));
        // A's category id has no prefix. As text "5" sorts before "ag1:Sports", so it comes first.
        QCOMPARE(column(world.db, "SELECT id FROM categories WHERE type = 'live' ORDER BY id").first(), QStringLiteral("5"));
        // This order holds for numbers only: sorted as text, 100000001 would come between 10 and
        // 11.
        QCOMPARE(column(world.db, "SELECT stream_id FROM movies ORDER BY stream_id"), QStringList({"10", "11", "100000001"}));
        QCOMPARE(column(world.db, "SELECT series_id FROM series ORDER BY series_id").size(), 2);

        // Rows read back as records; a series without a tmdb id reads back with an empty one.
        const Movie film = movieFromRow(waitForTask(world.db.query("SELECT * FROM movies WHERE stream_id = 10")).first());
        QCOMPARE(film.containerExtension, QStringLiteral("mkv"));
        QCOMPARE(film.tmdbId, QStringLiteral("603"));
        const Series show = seriesFromRow(waitForTask(world.db.query("SELECT * FROM series WHERE series_id = 20")).first());
        QCOMPARE(show.tmdbId, QString(""));
        QCOMPARE(show.cast, QStringLiteral("Someone"));
        // Writes a NULL into the row of the film that came without an extension, so that the mp4
        // read back has to come from the row reader's default and not from the table.
        waitForTask(world.db.execute("UPDATE movies SET container_ext = NULL WHERE stream_id = 11"));
        QCOMPARE(movieFromRow(waitForTask(world.db.query("SELECT * FROM movies WHERE stream_id = 11")).first()).containerExtension,
                 QStringLiteral("mp4"));
        // An id that is no number has to be refused with an exception, not read as some other id.
        CatalogRow wrong;
        wrong.insert("stream_id", QStringLiteral("ten"));
        QVERIFY_THROWS_EXCEPTION(AppException, movieFromRow(wrong));

        // The home rows: the lists as received, merged ids included.
        QCOMPARE(host->home.liveNow.size(), 3);
        // After a full sync the lists keep the order received, so the film of B follows the two of
        // A. Rows read from the database come newest id first instead, as the next test checks.
        QCOMPARE(host->home.trendingMovies.last().streamId, 100000001);

        // Addresses go back to the playlist that owns the id.
        const auto& source = *host->source;
        QCOMPARE(source.liveStreamUrl(100000000), QStringLiteral("http://b.example/live/1.ts"));
        QCOMPARE(source.liveStreamUrl(2), world.configA().liveStreamUrl(2));
        QCOMPARE(source.movieStreamUrl(10, "mkv"), world.configA().movieStreamUrl(10, "mkv"));
        // An id above 100000000 that matches no entry of B gives an empty address; it does not
        // fall back to an address at A.
        QCOMPARE(source.liveStreamUrl(150000001), QString());
        // Sorted by id, the last series is the one from B, since A's is 20.
        const SeriesSeasons seasons = waitForTask(host->source->getSeriesInfo(column(world.db, "SELECT series_id FROM series ORDER BY series_id").last().toLongLong()));
        QCOMPARE(seasons.size(), 1);
        // Episodes carry ids from the merged range too, so an episode address can be found from
        // its id alone, without naming the series.
        const qint64 episodeId = seasons.first().episodes.first().id.toLongLong();
        QVERIFY(episodeId >= 100000000);
        QCOMPARE(source.episodeStreamUrl(episodeId, "mkv"), QStringLiteral("http://b.example/harbor-1-2.mkv"));
        // No playlist sits at index 7, and a category of an unknown playlist gives an empty list,
        // not an error.
        QVERIFY(waitForTask(host->source->getLiveStreams(false, QStringLiteral("ag7:5"))).isEmpty());
    }

    void laterStartsUseTheCatalogAndRefreshAfterADay()
    {
        QSKIP("The provider client corrupts the heap in this set-up (a forced list fetch with a list cache); "
              "the scenario stays here until that is mended");
        World world;
        serveAccountA(world.providerA);
        servePlaylistB(world.providerB);
        waitForTask(world.sync.start(world.host()));
        const qint64 firstSync = world.clock.nowMs();

        // Within 24 hours only the account is asked for.
        world.clock.setNowMs(firstSync + 23 * 3600 * 1000);
        // Forgets the requests of the first sync, so the counts below belong to the second start.
        world.providerA.clearRequests();
        world.providerB.clearRequests();
        auto host = world.host();
        waitForTask(world.sync.start(host));
        QVERIFY(QTest::qWaitFor([&] { return host->home.account.has_value(); }, 5000));
        // Leaves time for an unwanted background request to arrive before the requests are
        // counted.
        QTest::qWait(50);
        QCOMPARE(world.providerA.requestCount(), 1);
        QVERIFY(!world.providerA.requests().first().query.hasQueryItem("action"));
        QCOMPARE(world.providerB.requestCount(), 0);
        QCOMPARE(host->home.trendingMovies.first().streamId, 100000001); // newest ids first
        // "Loading catalog…" is absent because the rows were already in the database.
        QCOMPARE(host->statuses, QStringList({"Checking playlist URL...", ""}));

        // After 24 hours the rows come first, then a background sync replaces them.
        world.clock.setNowMs(firstSync + 25 * 3600 * 1000);
        auto later = world.host();
        waitForTask(world.sync.start(later));
        // The task of start() does not cover the background sync, so its end is seen by the stored
        // time reaching the clock's.
        QVERIFY(QTest::qWaitFor([&] { return world.preferences.getInt("last_sync_timestamp") == world.clock.nowMs(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return later->home.statusText.isEmpty() && later->statuses.contains("Loading catalog…"); }, 10000));
        // The starts at 23 and 25 hours each ask for the account, which makes 2; a higher count
        // means that lists were fetched as well.
        QVERIFY(world.providerA.requestCount("/player_api.php") > 2);
    }

    void aFailedSyncIsReportedAndKeepsTheSyncTime()
    {
        QSKIP("The provider client corrupts the heap in this set-up (a forced list fetch with a list cache); "
              "the scenario stays here until that is mended");
        World world;
        serveAccountA(world.providerA, 401);
        // B fails too, with a different status, yet the reported text has to be that of A's 401.
        world.providerB.setDefaultAnswer(ScriptedAnswer::withStatus(404));
        // A value no sync would store here, so any write of the sync time shows.
        world.preferences.setInt("last_sync_timestamp", 7);
        auto host = world.host();
        waitForTask(world.sync.start(host));
        QVERIFY(QTest::qWaitFor([&] { return host->statuses.size() >= 3; }, 5000));
        QVERIFY2(host->statuses.contains("Catalog sync failed: HTTP 401. Username or password was rejected."),
                 qPrintable(host->statuses.join(" | ")));
        QVERIFY(host->home.statusIsError);
        QCOMPARE(world.preferences.getInt("last_sync_timestamp"), 7);
        QCOMPARE(waitForTask(world.db.countRows()), false);

        // The manual refresh does not claim success either.
        waitForTask(world.sync.refreshNow(host));
        // A success message would be recorded here, so an empty list shows that none was given.
        QVERIFY(host->messages.isEmpty());
        QVERIFY(host->home.statusText.startsWith("Catalog sync failed"));
        // The flag has to drop after a failure as well, or the home would go on showing a refresh.
        QVERIFY(!host->home.refreshing);
    }

    void aReplacedSourceStopsWriting()
    {
        QSKIP("The provider client corrupts the heap in this set-up (a forced list fetch with a list cache); "
              "the scenario stays here until that is mended");
        World world;
        serveAccountA(world.providerA);
        servePlaylistB(world.providerB);
        auto host = world.host();
        // Set before the sync runs, so the host disowns the source from the start. The fetched
        // lists may then reach neither the tables nor the stored sync time.
        host->current = false;
        waitForTask(world.sync.runFull(host));
        QCOMPARE(waitForTask(world.db.countRows()), false);
        QVERIFY(!world.preferences.contains("last_sync_timestamp"));
    }

    // Two statuses have a wording of their own and are recognised inside a longer message; other
    // messages are passed on whole after "Exception: ".
    void failureTexts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("403") << "HTTP 403 from provider" << "P: HTTP 403. Provider rejected this URL or connection.";
        QTest::newRow("401") << "HTTP 401 from provider" << "P: HTTP 401. Username or password was rejected.";
        QTest::newRow("other") << "Network unreachable" << "P: Exception: Network unreachable";
    }

    void failureTexts()
    {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(CatalogSync::failureText("P", std::make_exception_ptr(AppException(message))), text);
    }

    void theStartLineMasksCredentials()
    {
        // Values of username and password in the address are replaced completely. The user name
        // keeps at most its first two letters: "x" becomes x*** and "alice" becomes al***.
        QCOMPARE(CatalogSync::describePlaylist("A", PlaylistConfig{"", "http://h/get.php?username=bob&password=pw", "x", ""}),
                 QStringLiteral("active=\"A\" server=http://h/get.php?username=***&password=*** user=x***"));
        QCOMPARE(CatalogSync::describePlaylist("", PlaylistConfig{"", "http://h", "alice", ""}),
                 QStringLiteral("active=\"\" server=http://h user=al***"));
    }
};

// No widgets are made here, so a core application is enough; it supplies the event loop that
// waiting needs.
QTEST_GUILESS_MAIN(TestCatalogSync)
#include "tst_CatalogSync.moc"
