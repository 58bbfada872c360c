/*
 * Checks a client that answers catalog calls (categories, channels, movies, series, seasons,
 * stream links) from one M3U playlist instead of a provider API. A test queues scripted answers on
 * a local HTTP server or writes a file, builds a client on that address, and runs the client's
 * coroutines against a fake clock. The expectations cover how entries are sorted into kinds, how
 * bytes are decoded, which error text a bad body gives, and how often the server is asked.
 * Fixtures are rebuilt around each test, so request counts and queued answers start fresh.
 */
#include "core/ClientTestSupport.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"

#include "core/sources/PlaylistClient.h"
#include "platform/http/HttpClient.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>

namespace {

// Ids in the tests are zero-based positions in this list, so adding or moving an entry shifts
// them. Entries 0 to 3 are live, 4 is a movie and 5 to 7 are episodes of one show, deliberately
// out of order.
const QByteArray playlist = "#EXTM3U\n"
                            "#EXTINF:-1 tvg-id=\"tf1\" group-title=\"|FR| News\",|FR| TF1\n"
                            "http://h/a/0.ts\n"
                            "#EXTINF:-1 group-title=\"\",Loose channel\n"
                            "http://h/a/1\n"
                            "#EXTINF:-1 group-title=\"Sports\" tvg-country=\"BE\",FR - Match\n"
                            "http://h/a/2\n"
                            "#EXTINF:-1 group-title=\"Uncategorized\",Another\n"
                            "http://h/a/3\n"
                            "#EXTINF:-1 group-title=\"Films\" tvg-logo=\"l\",Movie One\n"
                            "http://h/a/4.MKV?x=1\n"
                            "#EXTINF:-1 group-title=\"Shows\" tvg-logo=\"h\",Harbor S02E01\n"
                            "http://h/series/u/p/5.mp4\n"
                            "#EXTINF:-1 group-title=\"Shows\",Harbor S01E03\n"
                            "http://h/series/u/p/6.mkv\n"
                            "#EXTINF:-1 group-title=\"Shows\",Harbor S01E01\n"
                            "http://h/series/u/p/7.mkv\n";

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. The helpers sit under plain private so that they are not run as tests.
class TestM3uSource : public QObject
{
    Q_OBJECT

private:
    // The client gets raw pointers to the HTTP client and the clock, so it must be gone before
    // cleanup() resets them; the tests hold it in locals or temporaries. The server argument may
    // be a web address, a file URL or a plain path.
    std::shared_ptr<PlaylistClient> makeClient(const QString& server, PlaylistClient::NameFilter keeps = {})
    {
        const PlaylistConfig config { QStringLiteral("List"), server, PlaylistConfig::m3uMarker, QString() };
        // An empty filter is replaced by one that keeps every name, so tests that pass none see
        // the whole playlist.
        if (!keeps)
            keeps = [](const QString&) { return true; };
        return std::make_shared<PlaylistClient>(
            config, PlaylistClient::Services { m_http.get(), nullptr, m_clock.get(), std::move(keeps) });
    }

    QString served(const QByteArray& body, const QByteArray& contentType = "audio/x-mpegurl")
    {
        m_server->enqueue(QStringLiteral("/list.m3u"), ScriptedAnswer::text(body, contentType));
        return m_server->url(QStringLiteral("/list.m3u")).toString();
    }

    std::unique_ptr<TempAppFolders> m_folders;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<FakeClock> m_clock;

private Q_SLOTS:
    void init()
    {
        m_folders = std::make_unique<TempAppFolders>();
        m_server = std::make_unique<ScriptedHttpServer>();
        m_http = std::make_unique<HttpClient>();
        m_clock = std::make_unique<FakeClock>();
    }

    void cleanup()
    {
        // Work still running on the global pool must end before the objects below are destroyed.
        QThreadPool::globalInstance()->waitForDone();
        m_clock.reset();
        m_http.reset();
        m_server.reset();
        m_folders.reset();
    }

    void answersTheCatalogFromThePlaylist()
    {
        auto client = makeClient(served(playlist), [](const QString& name) { return !name.startsWith(u"FR - "); });
        const CategoryList live = runPassingWaits(client->getLiveCategories(), *m_clock);
        QCOMPARE(live.size(),
            3); // "|FR| News", "Uncategorized" (empty id), "Sports"; the second "Uncategorized" adds nothing
        QCOMPARE(live[1], (Category { "", "Uncategorized", 0, "", "Uncategorized" }));
        // Sports stays listed although the filter drops its one channel: the filter thins the
        // channels, not the categories.
        QCOMPARE(live[2].id, QStringLiteral("Sports"));

        const LiveChannelList channels = runPassingWaits(client->getLiveStreams(), *m_clock);
        QCOMPARE(channels.size(), 3); // the language filter drops "FR - Match"
        // The shown name comes from the title's own prefix, never from the group's name.
        QCOMPARE(channels[0], (LiveChannel { 0, "|FR| TF1", "", "tf1", "|FR| News", false, false, 0, "FR", "TF1" }));
        // A title without a language prefix leaves displayName empty, and shownName() then falls
        // back to the title itself.
        QCOMPARE(channels[1].displayName, QString());
        QCOMPARE(channels[1].shownName(), QStringLiteral("Loose channel"));
        const LiveChannelList news
            = runPassingWaits(client->getLiveStreams(false, QStringLiteral("|FR| News")), *m_clock);
        QCOMPARE(news.size(), 1);

        const MovieList movies = runPassingWaits(client->getVodStreams(), *m_clock);
        QCOMPARE(movies.size(), 1);
        QCOMPARE(movies[0].streamId, 4);
        // The link ends in "4.MKV?x=1": the query is cut off and the extension is lowercased.
        QCOMPARE(movies[0].containerExtension, QStringLiteral("mkv"));
        QCOMPARE(runPassingWaits(client->getVodCategories(), *m_clock).value(0).id, QStringLiteral("Films"));

        const SeriesList series = runPassingWaits(client->getSeries(), *m_clock);
        // Entries 5, 6 and 7 differ only in their SxxEyy suffix, so they fold into one series. It
        // takes its id from the first of them, and the cover "h" is the logo of that same entry.
        QCOMPARE(series.size(), 1);
        QCOMPARE(series[0].seriesId, 5);
        QCOMPARE(series[0].cover, QStringLiteral("h"));
        QCOMPARE(series[0].categoryId, QStringLiteral("Shows"));
        QCOMPARE(runPassingWaits(client->getSeriesCategories(), *m_clock).value(0).name, QStringLiteral("Shows"));

        const SeriesSeasons seasons = runPassingWaits(client->getSeriesInfo(5), *m_clock);
        // Seasons and episodes are ordered by number, not by place in the playlist: S02E01 comes
        // first there, yet Season 1 leads, and entry 7 (E01) precedes entry 6 (E03).
        QCOMPARE(seasons.size(), 2);
        QCOMPARE(seasons[0].label, QStringLiteral("Season 1"));
        QCOMPARE(seasons[0].episodes.size(), 2);
        QCOMPARE(seasons[0].episodes[0], (Episode { "7", 1, "Harbor S01E01", "mkv", "", "" }));
        QCOMPARE(seasons[0].episodes[1].episodeNum, 3);
        QCOMPARE(seasons[1].label, QStringLiteral("Season 2"));
        // Entry 6 is an episode of the series, but the series answers only to the id of its first
        // entry, 5.
        QVERIFY(runPassingWaits(client->getSeriesInfo(6), *m_clock).isEmpty());

        // Links are looked up by position regardless of the name filter, so the dropped channel 2
        // still has one. The link comes back as written in the playlist, whatever extension is
        // passed, and an id outside 0 to 7 gives an empty string.
        QCOMPARE(client->liveStreamUrl(2), QStringLiteral("http://h/a/2"));
        QCOMPARE(client->episodeStreamUrl(7, QStringLiteral("ignored")), QStringLiteral("http://h/series/u/p/7.mkv"));
        QCOMPARE(client->movieStreamUrl(99, QStringLiteral("mp4")), QString());
        QCOMPARE(client->liveStreamUrl(-1), QString());
        QVERIFY(runPassingWaits(client->getShortEpg(0, 2), *m_clock).isEmpty());
        const AccountInfo account = runPassingWaits(client->getAccountInfo(), *m_clock);
        QCOMPARE(account, (AccountInfo { "Active", std::nullopt, 1, 0 }));
        QCOMPARE(m_server->requestCount(), 1); // loaded once for all of it
    }

    // Bodies and types are wrapped in QByteArray because Qt Test stores a bare literal as a
    // QString, which would not match the column. A \x escape swallows every hex digit after it, so
    // the character that follows one must not be 0-9 or a-f.
    void decodesByTheServedCharset_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("title");
        // A lone E9 byte before a line break is not valid UTF-8, so this title can only come out
        // right when read as Latin-1. The next row has the same lack of a charset but valid UTF-8,
        // which must win.
        QTest::newRow("Latin-1 without a charset")
            << QByteArray("#EXTM3U\n#EXTINF:-1,Caf\xe9\nhttp://h/1\n") << QByteArray("audio/x-mpegurl") << "Café";
        QTest::newRow("UTF-8 served as audio/mpegurl without a charset")
            << QByteArray("#EXTM3U\n#EXTINF:-1,Cin\xc3\xa9ma \xd9\x82\xd9\x86\xd8\xa7\xd8\xa9\nhttp://h/1\n")
            << QByteArray("audio/mpegurl") << "Cinéma قناة";
        QTest::newRow("UTF-8 without any type")
            << QByteArray("#EXTM3U\n#EXTINF:-1,Caf\xc3\xa9\nhttp://h/1\n") << QByteArray() << "Café";
        QTest::newRow("UTF-8 with its charset") << QByteArray("#EXTM3U\n#EXTINF:-1,Caf\xc3\xa9\nhttp://h/1\n")
                                                << QByteArray("audio/x-mpegurl; charset=utf-8") << "Café";
        QTest::newRow("Latin-1 with its charset") << QByteArray("#EXTM3U\n#EXTINF:-1,Caf\xe9\nhttp://h/1\n")
                                                  << QByteArray("text/plain; charset=ISO-8859-1") << "Café";
        // The mark must not hide the #EXTM3U header, and the carriage returns must not end up in
        // the title or the link.
        QTest::newRow("UTF-8 with a byte-order mark, CRLF")
            << QByteArray("\xef\xbb\xbf#EXTM3U\r\n#EXTINF:-1,Caf\xc3\xa9\r\nhttp://h/1\r\n") << QByteArray() << "Café";
    }

    void decodesByTheServedCharset()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        auto client = makeClient(served(body, contentType));
        const M3uEntryList entries = runPassingWaits(client->loadM3u(), *m_clock);
        QCOMPARE(entries.size(), 1);
        QTEST(entries[0].title, "title");
        QCOMPARE(entries[0].url, QStringLiteral("http://h/1"));
    }

    void failsOnWhatIsNotAPlaylist_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no header") << QByteArray("hello\n#EXTINF:-1,x\nhttp://h/1\n") << "Not a valid M3U playlist";
        // An #EXTINF line with no link after it yields no entry, so the header alone is not
        // enough.
        QTest::newRow("no entries") << QByteArray("#EXTM3U\n#EXTINF:-1,cut off\n") << "Playlist contains no channels";
        // The message quotes the page without its leading line break and space.
        QTest::newRow("HTML page") << QByteArray("\n <html><body>blocked</body></html>")
                                   << "HTTP 200 from provider: <html><body>blocked</body></html>";
    }

    void failsOnWhatIsNotAPlaylist()
    {
        QFETCH(QByteArray, body);
        // All rows are served as text/html, so the differing messages depend on the body, not on
        // the type. Asking for the account is enough to trigger the load and surface its error.
        auto client = makeClient(served(body, "text/html"));
        QTEST(failureOf(client->getAccountInfo(), *m_clock), "failure");
    }

    void sharesOneLoadBetweenTheSyncTasks()
    {
        ScriptedAnswer slow = ScriptedAnswer::text(playlist, "audio/x-mpegurl");
        // The delay keeps the first load in flight while the other calls start.
        slow.headerDelayMs = 80;
        m_server->enqueue(QStringLiteral("/list.m3u"), slow);
        auto client = makeClient(m_server->url(QStringLiteral("/list.m3u")).toString());
        // The client is a by-value parameter, so the coroutine frame keeps it alive across each
        // co_await.
        auto sync = [](std::shared_ptr<PlaylistClient> c) -> QCoro::Task<qsizetype> {
            // QCoro tasks start running when called, so all six are under way before the first
            // co_await. Awaiting each call on its own line would run them in turn and no longer
            // test the sharing.
            auto a = c->getLiveCategories(true);
            auto b = c->getVodCategories(true);
            auto d = c->getSeriesCategories(true);
            auto e = c->getLiveStreams(true);
            auto f = c->getVodStreams(true);
            auto g = c->getSeries(true);
            const auto aList = co_await std::move(a);
            qsizetype total = aList.size();
            const auto bList = co_await std::move(b);
            total += bList.size();
            const auto dList = co_await std::move(d);
            total += dList.size();
            const auto eList = co_await std::move(e);
            total += eList.size();
            const auto fList = co_await std::move(f);
            total += fList.size();
            const auto gList = co_await std::move(g);
            total += gList.size();
            co_return total;
        };
        // Without a filter all four live channels count, giving 11 in total. All six calls force a
        // reload, yet they join the one already running.
        QCOMPARE(runPassingWaits(sync(client), *m_clock), qsizetype(3 + 1 + 1 + 4 + 1 + 1));
        QCOMPARE(m_server->requestCount(), 1);
        // A forced load after that one fetches again.
        runPassingWaits(client->loadM3u(true), *m_clock);
        QCOMPARE(m_server->requestCount(), 2);
    }

    void keepsThePlaylistWhenAReloadFails()
    {
        // The answers are used in order: the first load succeeds and the forced one gets the 404.
        m_server->enqueue(QStringLiteral("/list.m3u"),
            { ScriptedAnswer::text(playlist, "audio/x-mpegurl"), ScriptedAnswer::withStatus(404) });
        auto client = makeClient(m_server->url(QStringLiteral("/list.m3u")).toString());
        QCOMPARE(runPassingWaits(client->loadM3u(), *m_clock).size(), 8);
        QCOMPARE(failureOf(client->loadM3u(true), *m_clock), QStringLiteral("HTTP 404 from provider"));
        // The failed reload reports its error but leaves the eight entries in place, so links keep
        // working.
        QCOMPARE(client->m3uEntries()->size(), 8);
        QCOMPARE(client->liveStreamUrl(0), QStringLiteral("http://h/a/0.ts"));
        client->clearCaches(); // the loaded playlist stays
        QCOMPARE(client->liveStreamUrl(0), QStringLiteral("http://h/a/0.ts"));
    }

    void readsLocalFiles()
    {
        const QString path = m_folders->root() + QStringLiteral("/list.m3u");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xef\xbb\xbf#EXTM3U\n#EXTINF:-1,Caf\xc3\xa9\nhttp://h/1\n");
        // Closing flushes the buffered bytes; the client opens the file by itself and could
        // otherwise read it short.
        file.close();
        QCOMPARE(runPassingWaits(makeClient(path)->loadM3u(), *m_clock).value(0).title, QStringLiteral("Café"));
        const QString url = QUrl::fromLocalFile(path).toString();
        QCOMPARE(runPassingWaits(makeClient(url)->loadM3u(), *m_clock).size(), 1);

        QVERIFY(!failureOf(makeClient(path + QStringLiteral(".missing"))->loadM3u(), *m_clock).isEmpty());
        // WriteOnly truncates the file, so the earlier UTF-8 text is gone. Each check builds a new
        // client, so no loaded playlist carries over.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#EXTM3U\n#EXTINF:-1,Caf\xe9\nhttp://h/1\n");
        file.close();
        // A local file is held to UTF-8: the E9 byte that is read as Latin-1 over HTTP is an error
        // here.
        QCOMPARE(failureOf(makeClient(path)->loadM3u(), *m_clock),
            QStringLiteral("Failed to decode data using encoding 'utf-8'"));
        // An empty file is no playlist.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(failureOf(makeClient(path)->loadM3u(), *m_clock), QStringLiteral("Not a valid M3U playlist"));
        QCOMPARE(m_server->requestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestM3uSource)
#include "tst_M3uSource.moc"
