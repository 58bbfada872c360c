/*
 * Checks the client for a single provider against a scripted HTTP server: retries, decoding,
 * lenient reading of lists, and caching in memory and on disk. init() creates server, HTTP client,
 * clock and cache afresh, makeClient() ties them into a client, and runPassingWaits or failureOf
 * runs its coroutines while the fake clock records the retry waits. A second client on the same
 * cache plays the part of a restart: its memory is empty but the files are still there. Request
 * counts then tell whether a list came from the server or from a cache.
 */
#include "core/ClientTestSupport.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"

#include "core/log/AppLog.h"
#include "core/sources/ListCache.h"
#include "core/sources/PlaylistClient.h"
#include "platform/http/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThreadPool>

using std::chrono::milliseconds;

// Lets a list of answers be stored in a QVariant, as the test table columns require. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(QList<ScriptedAnswer>)

namespace {

// A scripted route may name just part of the query. The user, the password and other items the
// client adds do not keep a request from matching it.
const QString api = QStringLiteral("/player_api.php");

// brokenIds holds positions counted from 0, not ids: position 5 normally has id 6 and gets the
// unreadable "#6" instead. Names count from 0 too, so "Channel 1" has id 2.
QByteArray liveItems(int count, const QList<int>& brokenIds = {})
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i) {
        Json item = { { "num", i + 1 }, { "name", "Channel " + std::to_string(i) }, { "stream_id", i + 1 },
            { "category_id", "1" } };
        if (brokenIds.contains(i))
            item["stream_id"] = "#" + std::to_string(i + 1);
        items.push_back(item);
    }
    return QByteArray::fromStdString(items.dump());
}

// One category whose name makes the list half a megabyte long, ending in tail.
QByteArray longCategoryList(const QByteArray& tail = {})
{
    // tail goes inside the name at its very end, so a bad byte there is met after half a megabyte
    // of good ones and a check of just the beginning would miss it.
    return "[{\"category_id\":\"1\",\"category_name\":\"" + QByteArray(512 * 1024, 'a') + tail + "\"}]";
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each row of its table, so
// files, requests and clock do not carry over. The application log is shared by the whole process,
// which is why tests that read it clear it first.
class TestPlaylistClient : public QObject
{
    Q_OBJECT

private:
    // The password holds an &, which separates query items, so it arrives whole only if the client
    // escapes it. suffix changes the spelling of the server address while the server stays the
    // same. The client gets plain pointers to the members, so it has to be gone before cleanup()
    // destroys them; a local of the test is.
    std::shared_ptr<PlaylistClient> makeClient(const QString& user = QStringLiteral("u"),
        milliseconds timeout = PlaylistClient::defaultTimeout, PlaylistClient::NameFilter keeps = {},
        const QString& suffix = {})
    {
        const PlaylistConfig config { QStringLiteral("Test"),
            m_server->url(QStringLiteral("/")).toString(QUrl::StripTrailingSlash) + suffix, user,
            QStringLiteral("p&w") };
        return std::make_shared<PlaylistClient>(
            config, PlaylistClient::Services { m_http.get(), m_cache.get(), m_clock.get(), std::move(keeps) }, timeout);
    }

    // Repeats the client's own naming, source key and then cache key: live_all, live_7 for a
    // category, live_cats. A key changed in the client has to be changed in the tests too, because
    // a check that a file does not exist would go on passing with the old name.
    QString cacheFile(const PlaylistClient& client, const QString& cacheKey)
    {
        return m_cache->filePathFor(client.sourceKey() + u'_' + cacheKey);
    }

    // The disk write is started without waiting; give it the time it needs.
    static bool waitForFile(const QString& path)
    {
        // Waits for up to 500 rounds of 5 ms, about 2.5 seconds. qWait keeps the event loop
        // running meanwhile, which a plain sleep would stop.
        for (int i = 0; i < 500 && !QFile::exists(path); ++i)
            QTest::qWait(5);
        return QFile::exists(path);
    }

    // Declared in the order init() fills them. The cache comes last because it is built from the
    // folders and the clock.
    std::unique_ptr<TempAppFolders> m_folders;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<ListCache> m_cache;

private Q_SLOTS:
    void init()
    {
        m_folders = std::make_unique<TempAppFolders>();
        m_server = std::make_unique<ScriptedHttpServer>();
        m_http = std::make_unique<HttpClient>();
        m_clock = std::make_unique<FakeClock>();
        m_cache = std::make_unique<ListCache>(m_folders->folders().cache, *m_clock);
    }

    void cleanup()
    {
        // Cache writes started without waiting may still be running on the pool.
        QThreadPool::globalInstance()->waitForDone();
        // Reverse order of init(): the cache goes before the clock and the folders it was built
        // from, and the temporary folders go last, when nothing here can write into them any more.
        m_cache.reset();
        m_clock.reset();
        m_http.reset();
        m_server.reset();
        m_folders.reset();
    }

    // The last answer repeats once the list runs out, so a single one can serve five attempts.
    // Waits grow with the attempt number n: 400 * n ms after a page instead of data or a broken
    // exchange, 600 * n ms after status 403, 429, 456, 502 or 503. The fifth attempt is followed
    // by a wait as well, hence five waits for five requests. An empty failure means that the call
    // succeeded.
    void retriesUnderTheLadder_data()
    {
        QTest::addColumn<QList<ScriptedAnswer>>("answers");
        QTest::addColumn<QList<qint64>>("waits");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("failure");

        const QByteArray page = "  \r\n<!DOCTYPE html><p>Service busy</p>\n";
        // A page sent with status 200 is recognised by its content, past the leading blanks and
        // line breaks, and is quoted trimmed in the message. The content type does not decide it:
        // decodesByTheContentType reads a JSON list sent as text/html.
        QTest::newRow("HTML page five times") << QList<ScriptedAnswer> { ScriptedAnswer::text(page, "text/html") }
                                              << QList<qint64> { 400, 800, 1200, 1600, 2000 } << 5
                                              << "HTTP 200 from provider: <!DOCTYPE html><p>Service busy</p>";
        QTest::newRow("page behind a byte-order mark")
            << QList<ScriptedAnswer> { ScriptedAnswer::text("\xEF\xBB\xBF<html></html>", "text/html") }
            << QList<qint64> { 400, 800, 1200, 1600, 2000 } << 5 << "HTTP 200 from provider: <html></html>";
        QTest::newRow("busy twice, then data") << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(503, "busy"),
            ScriptedAnswer::withStatus(503, "busy"), ScriptedAnswer::json("[]") }
                                               << QList<qint64> { 600, 1200 } << 3 << "";
        QTest::newRow("401 stops at once")
            << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(401, " Unauthorized \n") } << QList<qint64> {} << 1
            << "HTTP 401 from provider: Unauthorized";
        QTest::newRow("404 without a body") << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(404) }
                                            << QList<qint64> {} << 1 << "HTTP 404 from provider";
        QTest::newRow("other 2xx stops at once") << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(204) }
                                                 << QList<qint64> {} << 1 << "HTTP 204 from provider";
        // A short body is quoted in the message, as in the rows above, but these 200 bytes are
        // not. Status 500 also ends the call at once, unlike 502 and 503.
        QTest::newRow("long body is left out")
            << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(500, QByteArray(200, 'x')) } << QList<qint64> {} << 1
            << "HTTP 500 from provider";
        QTest::newRow("403 every time")
            << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(403, "Forbidden") }
            << QList<qint64> { 600, 1200, 1800, 2400, 3000 } << 5
            << "Provider blocked the request (HTTP 403). Your IP may be rate-limited by the "
               "IPTV provider. Wait 15–60 min and retry.";
        QTest::newRow("456 every time")
            << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(456) }
            << QList<qint64> { 600, 1200, 1800, 2400, 3000 } << 5
            << "Provider blocked the request (HTTP 456). Your IP may be rate-limited by the "
               "IPTV provider. Wait 15–60 min and retry.";
        QTest::newRow("429 and 502 are retried") << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(429),
            ScriptedAnswer::withStatus(502), ScriptedAnswer::json("[]") }
                                                 << QList<qint64> { 600, 1200 } << 3 << "";
        QTest::newRow("no connection at all")
            << QList<ScriptedAnswer> { ScriptedAnswer::dropped() } << QList<qint64> { 400, 800, 1200, 1600, 2000 } << 5
            << "Network unreachable — could not contact provider.";
        // The wait follows the failure just met, but the attempt number runs on: 1 * 600 after the
        // 503, then 2 * 400 = 800 after the first dropped connection, up to 5 * 400 = 2000. The
        // message keeps the provider's one real answer, although four later attempts found no
        // connection.
        QTest::newRow("busy, then no connection")
            << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(503, "busy"), ScriptedAnswer::dropped() }
            << QList<qint64> { 600, 800, 1200, 1600, 2000 } << 5 << "HTTP 503 from provider: busy";
        // Without a charset, bytes that are not UTF-8 are read as Latin-1: an answer, not an error.
        QTest::newRow("JSON that is not UTF-8 is read as Latin-1") << QList<ScriptedAnswer> {
            ScriptedAnswer::json("[{\"category_name\":\"\xff\"}]"), ScriptedAnswer::json("[]")
        } << QList<qint64> {} << 1 << "";
        // A list this long is checked off the event loop: the same outcome.
        QTest::newRow("long JSON that is not UTF-8 is read as Latin-1") << QList<ScriptedAnswer> {
            ScriptedAnswer::json(longCategoryList("\xff")), ScriptedAnswer::json(longCategoryList())
        } << QList<qint64> {} << 1 << "";
        // Named as UTF-8 and not UTF-8: an error of the attempt.
        ScriptedAnswer namedUtf8 = ScriptedAnswer::json("[\"\xff\"]");
        // Naming the charset rules out the Latin-1 reading used in the rows above. The attempt
        // fails with the short wait of 400, and the second answer ends the call.
        namedUtf8.charset = "utf-8";
        QTest::newRow("named UTF-8 that is not UTF-8 is an error of the attempt")
            << QList<ScriptedAnswer> { namedUtf8, ScriptedAnswer::json("[]") } << QList<qint64> { 400 } << 2 << "";
        // The provider answered 503 and the connection broke in its body: that answer counts, not "unreachable".
        ScriptedAnswer brokenOff = ScriptedAnswer::withStatus(503, QByteArray(1000, 'x'));
        // 10 of the 1000 bytes arrive. The waits are those of a broken connection, not the 600 * n
        // of a complete 503, and the message gives the status without the partial body.
        brokenOff.dropAfterBytes = 10;
        QTest::newRow("503 whose body breaks off")
            << QList<ScriptedAnswer> { brokenOff } << QList<qint64> { 400, 800, 1200, 1600, 2000 } << 5
            << "HTTP 503 from provider";
    }

    void retriesUnderTheLadder()
    {
        QFETCH(QList<ScriptedAnswer>, answers);
        m_server->enqueue(api + QStringLiteral("?action=get_live_categories"), answers);
        auto client = makeClient();
        QList<qint64> waits;
        const QString failure = failureOf(client->getLiveCategories(), *m_clock, &waits);
        QTEST(failure, "failure");
        QTEST(waits, "waits");
        // Attempt n carries the n-th agent, and every attempt the same other headers. (The network stack sends a
        // request again by itself once when a connection closes before any answer; that is one attempt.)
        const QList<RecordedRequest> requests = m_server->requests();
        // Collapses neighbouring requests with the same agent into one attempt, which works
        // because each attempt changes the agent. Counting the requests themselves could give six
        // for five attempts.
        QList<QByteArray> agents;
        for (const RecordedRequest& request : requests) {
            if (agents.isEmpty() || agents.last() != request.userAgent())
                agents.append(request.userAgent());
        }
        QTEST(int(agents.size()), "requests");
        // Attempts are numbered from 1 and the list from 0, so agents[0] has to be userAgent(1).
        for (int i = 0; i < agents.size(); ++i)
            QCOMPARE(agents[i], PlaylistClient::userAgent(i + 1));
        for (int i = 0; i < requests.size(); ++i) {
            QCOMPARE(requests[i].header("Accept"), QByteArray("*/*"));
            // FullyDecoded turns the escaped %26 back into &. Sent unescaped, the & would end the
            // item and the password would read just "p".
            QCOMPARE(requests[i].query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded),
                QStringLiteral("p&w"));
        }
    }

    // The agent is picked by attempt number, starting at 1, and the fifth and last attempt uses
    // the default agent of HttpClient. retriesUnderTheLadder compares against userAgent() itself,
    // so it would not notice a changed text; this test does.
    void namesTheAgentsOfTheRotation()
    {
        QCOMPARE(PlaylistClient::userAgent(1), QByteArray("TiviMate/5.0.0 (Linux;Android 13) ExoPlayerLib/2.18.1"));
        QCOMPARE(PlaylistClient::userAgent(3), QByteArray("IPTVSmartersPlayer"));
        QCOMPARE(PlaylistClient::userAgent(5), HttpClient::defaultUserAgent());
    }

    // A body that trickles in slower than the limit fails the attempt even though data keeps coming.
    void limitsTheWholeExchange()
    {
        // 2002 bytes in pieces of 10, one every 20 ms, take about 4 seconds, while a limit of 150
        // ms lets through some 7 pieces. A timer restarted by arriving data would not run out,
        // since no gap is longer than 20 ms.
        ScriptedAnswer slow = ScriptedAnswer::json(QByteArray(2000, ' ') + "[]");
        slow.trickleBytes = 10;
        slow.trickleIntervalMs = 20;
        m_server->enqueue(api + QStringLiteral("?action=get_vod_categories"), slow);
        auto client = makeClient(QStringLiteral("u"), milliseconds(150));
        QList<qint64> waits;
        // The status line had arrived: the failure names it, not an unreachable provider.
        QCOMPARE(failureOf(client->getVodCategories(), *m_clock, &waits), QStringLiteral("HTTP 200 from provider"));
        // Running out of time waits like a broken connection, 400 * n, and the limit applies to
        // one attempt: all five are made.
        QCOMPARE(waits, (QList<qint64> { 400, 800, 1200, 1600, 2000 }));
        QCOMPARE(m_server->requestCount(), 5);
    }

    // The skip line goes through the app log (console, memory, file), where a user's report shows it.
    static QStringList skipLines()
    {
        QStringList lines;
        // Cuts off whatever the log puts before the tag, so the comparison does not depend on it.
        // Lines of any client since the last clear() are included, in log order.
        for (const QString& line : AppLog::logLines()) {
            if (line.contains(QLatin1String("[xtream] skipped")))
                lines.append(line.mid(line.indexOf(QLatin1String("[xtream]"))));
        }
        return lines;
    }

    void skipsMalformedStreamsAndSaysSo()
    {
        m_server->enqueue(
            api + QStringLiteral("?action=get_live_streams"), ScriptedAnswer::json(liveItems(100, { 5, 50, 99 })));
        auto client = makeClient();
        AppLog::logLines().clear();
        const LiveChannelList channels = runPassingWaits(client->getLiveStreams(), *m_clock);
        // The three bad items are reported together in one line, so a list full of them does not
        // flood the log.
        QCOMPARE(skipLines(), QStringList { "[xtream] skipped 3 malformed of 100 items" });
        QCOMPARE(channels.size(), 97);
        // Position 5 was dropped, so the channel from position 6, with id 7, moves up into its
        // place: the order is kept and no gap is left.
        QCOMPARE(channels[5].streamId, 7);
    }

    void skipsItemsThatAreNotObjects()
    {
        // A number, a null and a string stand between two good objects. They are counted like
        // objects with an unreadable id, 3 of 5, and do not make the list fail.
        m_server->enqueue(api + QStringLiteral("?action=get_vod_streams"),
            ScriptedAnswer::json("[{\"stream_id\":1,\"name\":\"A\"},5,null,\"x\",{\"stream_id\":2,\"name\":\"B\"}]"));
        auto client = makeClient();
        AppLog::logLines().clear();
        const MovieList movies = runPassingWaits(client->getVodStreams(), *m_clock);
        QCOMPARE(skipLines(), QStringList { "[xtream] skipped 3 malformed of 5 items" });
        QCOMPARE(movies.size(), 2);
        QCOMPARE(movies[1].name, QStringLiteral("B"));
    }

    // Providers quote ids; an item without a usable id would become a channel 0 that plays ".../0.ts".
    void readsQuotedIdsAndSkipsItemsWithoutOne()
    {
        // Pairs an id as it stands in the JSON with the id expected, where 0 means that the item
        // is skipped. Quoted digits are read, leading zeros included, but a blank, a letter, a
        // minus sign or a fraction rules the id out, and so do twenty digits, which exceed 64
        // bits. 7 is kept twice, from 7 and from "007": equal ids are not merged.
        const QList<QPair<QByteArray, qint64>> ids = { { "7", 7 }, { "\"1000\"", 1000 }, { "\"007\"", 7 },
            { "null", 0 }, { "0", 0 }, { "\"0\"", 0 }, { "-3", 0 }, { "\"-3\"", 0 }, { "\"12a\"", 0 }, { "\" 9\"", 0 },
            { "\"\"", 0 }, { "1.5", 0 }, { "\"99999999999999999999\"", 0 }, { "true", 0 } };
        QByteArray live = "[";
        QByteArray series = "[";
        QList<qint64> kept;
        for (const auto& [id, expected] : ids) {
            const QByteArray separator = live.size() > 1 ? "," : "";
            live += separator + "{\"stream_id\":" + id + ",\"name\":\"C\"}";
            series += separator + "{\"series_id\":" + id + ",\"name\":\"S\"}";
            if (expected > 0)
                kept.append(expected);
        }
        // An item without the member at all.
        live += ",{\"name\":\"No id\"}]";
        series += ",{\"name\":\"No id\"}]";
        m_server->enqueue(api + QStringLiteral("?action=get_live_streams"), ScriptedAnswer::json(live));
        m_server->enqueue(api + QStringLiteral("?action=get_series"), ScriptedAnswer::json(series));
        auto client = makeClient();
        AppLog::logLines().clear();
        QList<qint64> channelIds;
        for (const LiveChannel& channel : runPassingWaits(client->getLiveStreams(), *m_clock))
            channelIds.append(channel.streamId);
        QList<qint64> seriesIds;
        for (const Series& show : runPassingWaits(client->getSeries(), *m_clock))
            seriesIds.append(show.seriesId);
        QCOMPARE(channelIds, kept);
        QCOMPARE(seriesIds, kept);
        // 14 pairs and the item without an id make 15, of which 3 are kept, so the line reads
        // "skipped 12 malformed of 15 items". It is expected twice, once for the channels and once
        // for the series.
        const QString line = QStringLiteral("[xtream] skipped %1 malformed of %2 items")
                                 .arg(ids.size() + 1 - kept.size())
                                 .arg(ids.size() + 1);
        QCOMPARE(skipLines(), (QStringList { line, line }));
    }

    // JSON nested past any sane depth would overflow the stack wherever it is copied, read or written back to
    // the disk cache: such an item is skipped and counted, in a stream list as in a category list, and a list
    // that holds nothing else fails (as any list none of whose items reads does) and is not cached.
    void deepJsonNeverReachesTheCatalogOrTheCache()
    {
        // The 100,000 nested arrays sit in a member of the item. In the category list below they
        // sit in "x", beside a good id and name: there too the whole item is dropped, not just the
        // deep member.
        const QByteArray deep = "{\"stream_id\":2,\"name\":\"Deep\",\"category_id\":" + QByteArray(100'000, '[')
            + QByteArray(100'000, ']') + "}";
        m_server->enqueue(api + QStringLiteral("?action=get_live_streams"),
            ScriptedAnswer::json("[{\"stream_id\":1,\"name\":\"A\"}," + deep + ",{\"stream_id\":3,\"name\":\"B\"}]"));
        m_server->enqueue(api + QStringLiteral("?action=get_live_categories"),
            ScriptedAnswer::json("[{\"category_id\":\"1\",\"category_name\":\"A\",\"x\":" + QByteArray(100'000, '[')
                + QByteArray(100'000, ']') + "}]"));
        auto client = makeClient();
        AppLog::logLines().clear();
        const LiveChannelList channels = runPassingWaits(client->getLiveStreams(), *m_clock);
        QCOMPARE(channels.size(), 2);
        QCOMPARE(channels[1].streamId, 3);
        QCOMPARE(skipLines(), QStringList { "[xtream] skipped 1 malformed of 3 items" });
        // The single category was dropped, so nothing readable is left. An empty result would look
        // like a provider without categories; the call reports an error instead.
        const QString failure = failureOf(client->getLiveCategories(), *m_clock);
        QVERIFY2(failure.contains(QStringLiteral("none of its 1 items could be read")), qPrintable(failure));

        // A restart reads the stream list back from the disk cache the same way.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(waitForFile(cacheFile(*client, QStringLiteral("live_all"))));
        QVERIFY(!QFile::exists(cacheFile(*client, QStringLiteral("live_cats"))));
        auto restarted = makeClient();
        // The new client finds the two good channels on disk, and the count stays at 2, one
        // request for each list fetched above.
        QCOMPARE(runPassingWaits(restarted->getLiveStreams(), *m_clock).size(), 2);
        QCOMPARE(m_server->requestCount(), 2);
    }

    // An endless or huge body stops at 512 MiB, announced or not, without a second attempt. The server makes
    // its 600 MiB as they are read.
    void refusesBodiesOverTheLimit_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("Content-Length over the limit") << true;
        QTest::newRow("no length, the body keeps coming") << false;
    }

    void refusesBodiesOverTheLimit()
    {
        QFETCH(bool, announced);
        // 600 MiB lies 88 MiB over the limit. With a Content-Length the answer can be refused from
        // its header; without one the size shows only while the bytes come in, so both ways need a
        // row.
        ScriptedAnswer huge = ScriptedAnswer::text("#EXTM3U\n", "audio/mpegurl");
        huge.generatedBodyBytes = qint64(600) * 1024 * 1024;
        huge.omitContentLength = !announced;
        m_server->enqueue(QStringLiteral("/huge.m3u"), huge);
        // The server member holds the complete address of the playlist file here, and loadM3u
        // fetches that address itself, without player_api.php.
        const PlaylistConfig config { QStringLiteral("Huge"), m_server->url(QStringLiteral("/huge.m3u")).toString(),
            QStringLiteral("__m3u__"), QString() };
        auto client = std::make_shared<PlaylistClient>(
            config, PlaylistClient::Services { m_http.get(), m_cache.get(), m_clock.get(), {} });
        QList<qint64> waits;
        QString failure;
        // If the call succeeded, failure would stay empty and the comparison below would fail. No
        // waits and a single request show that this error ends the call and not just the attempt,
        // as another attempt would fetch the same huge body again.
        try {
            runPassingWaits(client->loadM3u(), *m_clock, &waits, 180'000);
        } catch (const std::exception& error) {
            failure = AppException::messageOf(error);
        }
        QCOMPARE(failure, QStringLiteral("Response too large"));
        QCOMPARE(waits, QList<qint64>());
        QCOMPARE(m_server->requestCount(), 1);
    }

    // A category that cannot be read is skipped and counted like a malformed stream item; the others arrive, and
    // the list is kept on disk, read back the same way.
    void skipsMalformedCategories()
    {
        // The second item has no name, and its parent_id is a word where a number is expected.
        m_server->enqueue(api + QStringLiteral("?action=get_series_categories"),
            ScriptedAnswer::json(
                "[{\"category_id\":\"1\",\"category_name\":\"A\"},{\"category_id\":\"2\",\"parent_id\":\"none\"}]"));
        auto client = makeClient();
        AppLog::logLines().clear();
        const CategoryList categories = runPassingWaits(client->getSeriesCategories(), *m_clock);
        QCOMPARE(categories.size(), 1);
        QCOMPARE(categories[0].name, QStringLiteral("A"));
        QCOMPARE(skipLines(), QStringList { "[xtream] skipped 1 malformed of 2 items" });
        QVERIFY(waitForFile(cacheFile(*client, QStringLiteral("series_cats"))));
        auto restarted = makeClient();
        // The list from disk equals the one first returned, so the skipped item does not come back
        // with a restart, and the count of 1 shows that the server was not asked again.
        QCOMPARE(runPassingWaits(restarted->getSeriesCategories(), *m_clock), categories);
        QCOMPARE(m_server->requestCount(), 1);
    }

    void keepsTheProvidersSeasonOrder()
    {
        // Season 2 stands before season 1, and a JSON reader that sorts its keys would swap them.
        // In season 1 the bare 7 is no object and is passed over, leaving episodes 11 and 12. "x"
        // holds text and "3" an empty list, so neither becomes a season and two of the four keys
        // remain.
        const char* answer
            = "{\"info\":{},\"episodes\":{\"2\":[{\"id\":\"21\",\"episode_num\":1,\"title\":\"Two-one\"}],"
              "\"1\":[{\"id\":\"11\",\"episode_num\":1},7,{\"id\":\"12\",\"episode_num\":2}],\"x\":\"skip\",\"3\":[]}}";
        m_server->enqueue(api + QStringLiteral("?action=get_series_info&series_id=77"), ScriptedAnswer::json(answer));
        auto client = makeClient();
        const SeriesSeasons seasons = runPassingWaits(client->getSeriesInfo(77), *m_clock);
        QCOMPARE(seasons.size(), 2);
        QCOMPARE(seasons[0].label, QStringLiteral("Season 2"));
        QCOMPARE(seasons[0].episodes[0].title, QStringLiteral("Two-one"));
        QCOMPARE(seasons[1].label, QStringLiteral("Season 1"));
        QCOMPARE(seasons[1].episodes.size(), 2);
        QCOMPARE(seasons[1].episodes[1].id, QStringLiteral("12"));
    }

    void readsOtherShapesOfSeriesInformation_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("fails");
        // Missing, empty or textual episodes mean no seasons, a plain array counts as season 1,
        // and a key goes into the label as written, so "01" does not become 1. An episode that is
        // an object but has an unreadable number fails the whole call, where a stream item would
        // be skipped, and so does an answer that is not a JSON object.
        QTest::newRow("empty array") << QByteArray("{\"episodes\":[]}") << QStringList {} << false;
        QTest::newRow("array is one season")
            << QByteArray("{\"episodes\":[{\"id\":\"1\"},{\"id\":\"2\"}]}") << QStringList { "Season 1" } << false;
        QTest::newRow("no episodes") << QByteArray("{\"info\":{}}") << QStringList {} << false;
        QTest::newRow("episodes as text") << QByteArray("{\"episodes\":\"none\"}") << QStringList {} << false;
        QTest::newRow("key as written") << QByteArray("{\"episodes\":{\"01\":[{\"id\":\"1\"}]}}")
                                        << QStringList { "Season 01" } << false;
        QTest::newRow("a broken episode fails the call")
            << QByteArray("{\"episodes\":{\"1\":[{\"id\":\"1\",\"episode_num\":\"two\"}]}}") << QStringList {} << true;
        QTest::newRow("answer not an object") << QByteArray("[]") << QStringList {} << true;
        QTest::newRow("answer not JSON") << QByteArray("{oops") << QStringList {} << true;
    }

    void readsOtherShapesOfSeriesInformation()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, fails);
        m_server->enqueue(api + QStringLiteral("?action=get_series_info"), ScriptedAnswer::json(answer));
        auto client = makeClient();
        SeriesSeasons seasons;
        // failureOf returns just the message, so this coroutine carries the seasons out through a
        // pointer. The client is a parameter and not a capture, because parameters are kept in the
        // coroutine's frame while captures live in the lambda object. When the call throws, the
        // assignment is not reached and seasons stays empty, as the failing rows expect.
        const QString failure = failureOf(
            [](std::shared_ptr<PlaylistClient> c, SeriesSeasons* out) -> QCoro::Task<> {
                auto asking = c->getSeriesInfo(1);
                SeriesSeasons seasons = co_await std::move(asking);
                *out = std::move(seasons);
            }(client, &seasons),
            *m_clock);
        QCOMPARE(!failure.isEmpty(), fails);
        QStringList labels;
        for (const SeasonEpisodes& season : seasons)
            labels.append(season.label);
        QTEST(labels, "labels");
    }

    void cachesListsInMemory()
    {
        m_server->enqueue(api + QStringLiteral("?action=get_live_streams"), ScriptedAnswer::json(liveItems(3)));
        // The filter drops "Channel 1" and leaves two of the three channels. The repeated calls
        // return the filtered list too.
        auto client = makeClient(QStringLiteral("u"), PlaylistClient::defaultTimeout,
            [](const QString& name) { return !name.endsWith(u'1'); });
        const LiveChannelList first = runPassingWaits(client->getLiveStreams(), *m_clock);
        const LiveChannelList second = runPassingWaits(client->getLiveStreams(), *m_clock);
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(first.size(), 2);
        // QList shares its data between copies, so equal data pointers prove that the second call
        // neither read nor copied the list anew.
        QVERIFY(first.constData() == second.constData()); // the same list, not a copy
        QCOMPARE(runPassingWaits(client->getLiveStreams(), *m_clock).size(), 2); // handing it out leaves it whole

        m_server->enqueue(api + QStringLiteral("?action=get_live_categories"),
            ScriptedAnswer::json("[{\"category_id\":\"1\",\"category_name\":\"A\"}]"));
        QCOMPARE(runPassingWaits(client->getLiveCategories(), *m_clock).size(), 1);
        QCOMPARE(runPassingWaits(client->getLiveCategories(), *m_clock).size(), 1);
        QCOMPARE(runPassingWaits(client->getLiveCategories(), *m_clock).size(), 1);
        // Counts from zero again: the forced call makes 1 although the list is in memory, the
        // first call for category 7 makes 2, and its repeat adds nothing. An empty list therefore
        // counts as held, not as missing.
        m_server->clearRequests();
        runPassingWaits(client->getLiveStreams(true), *m_clock);
        QCOMPARE(m_server->requestCount(), 1);

        // A category has its own list and its own query.
        m_server->enqueue(api + QStringLiteral("?action=get_live_streams&category_id=7"), ScriptedAnswer::json("[]"));
        runPassingWaits(client->getLiveStreams(false, QStringLiteral("7")), *m_clock);
        QCOMPARE(m_server->lastRequest()->query.queryItemValue(QStringLiteral("category_id")), QStringLiteral("7"));
        runPassingWaits(client->getLiveStreams(false, QStringLiteral("7")), *m_clock);
        QCOMPARE(m_server->requestCount(), 2);
        // The empty list is kept in memory, but not on disk. (The files are written off the event loop: the full
        // list's file is awaited, however busy the machine, and the empty list's is given a moment to show up.)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cacheFile(*client, QStringLiteral("live_all"))), 20000);
        QTest::qWait(50);
        QVERIFY(!QFile::exists(cacheFile(*client, QStringLiteral("live_7"))));
    }

    void sharesOneRequestBetweenOverlappingCalls()
    {
        // The delay keeps the first request open while the second call starts. A QCoro task runs
        // from the moment it is called, so both calls are under way before the first co_await, and
        // the second one joins the pending request.
        ScriptedAnswer slow = ScriptedAnswer::json(liveItems(2));
        slow.headerDelayMs = 100;
        m_server->enqueue(api + QStringLiteral("?action=get_live_streams"), slow);
        auto client = makeClient();
        auto both = [](std::shared_ptr<PlaylistClient> c) -> QCoro::Task<QList<qsizetype>> {
            auto a = c->getLiveStreams();
            auto b = c->getLiveStreams();
            const LiveChannelList first = co_await std::move(a);
            const LiveChannelList second = co_await std::move(b);
            co_return QList<qsizetype> { first.size(), second.size() };
        };
        QCOMPARE(runPassingWaits(both(client), *m_clock), (QList<qsizetype> { 2, 2 }));
        QCOMPARE(m_server->requestCount(), 1);
    }

    void sharedFailureReachesEveryCaller()
    {
        // A 401 is not retried, so one request is the expected total. The delay lets both calls
        // overlap.
        ScriptedAnswer denied = ScriptedAnswer::withStatus(401, "no");
        denied.headerDelayMs = 50;
        m_server->enqueue(api + QStringLiteral("?action=get_vod_streams"), denied);
        auto client = makeClient();
        auto both = [](std::shared_ptr<PlaylistClient> c) -> QCoro::Task<int> {
            auto a = c->getVodStreams();
            auto b = c->getVodStreams();
            int failures = 0;
            try {
                co_await std::move(a);
            } catch (const AppException&) {
                ++failures;
            }
            // Needs a try block of its own: with one around both awaits, the failure of a would
            // leave the block before b was awaited, and the count would be 1 whether or not b
            // failed.
            try {
                co_await std::move(b);
            } catch (const AppException&) {
                ++failures;
            }
            co_return failures;
        };
        QCOMPARE(runPassingWaits(both(client), *m_clock), 2);
        QCOMPARE(m_server->requestCount(), 1);
    }

    // The age is the fake clock's time less the file's modification time. The limit is inclusive,
    // so exactly maxAgeMs still counts as fresh. A file dated an hour ahead has a negative age and
    // is used as well, which keeps the cache working when the system clock is set back.
    void usesTheDiskCacheWithinADay_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("used");
        QTest::newRow("23 hours") << qint64(23) * 3600 * 1000 << true;
        QTest::newRow("exactly 24 hours") << ListCache::maxAgeMs << true;
        QTest::newRow("25 hours") << qint64(25) * 3600 * 1000 << false;
        QTest::newRow("modified in the future") << qint64(-3600 * 1000) << true;
    }

    void usesTheDiskCacheWithinADay()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, used);
        m_server->enqueue(api + QStringLiteral("?action=get_vod_categories"),
            ScriptedAnswer::json("[{\"category_id\":\"1\",\"category_name\":\"New\"}]"));
        auto client = makeClient();
        const QString file = cacheFile(*client, QStringLiteral("vod_cats"));
        {
            // Puts an entry in place by hand, under the name the client will look for, before the
            // client has been asked for anything.
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[{\"category_id\":\"9\",\"category_name\":\"Old\"}]");
            old.close();
            // setFileTime needs an open file, and ReadWrite opens it without emptying it. The
            // content was closed first, because a write still buffered would reach the disk after
            // the time was set and make the file look new again.
            QVERIFY(old.open(QIODevice::ReadWrite));
            QVERIFY(old.setFileTime(
                QDateTime::fromMSecsSinceEpoch(m_clock->nowMs() - ageMs), QFileDevice::FileModificationTime));
        }
        const CategoryList categories = runPassingWaits(client->getVodCategories(), *m_clock);
        // value(0) gives a default category if the list is empty, so a failure shows up as a wrong
        // name and not as an assertion in QList.
        QCOMPARE(categories.value(0).name, used ? QStringLiteral("Old") : QStringLiteral("New"));
        QCOMPARE(m_server->requestCount(), used ? 0 : 1);
        if (!used) {
            // The stale entry is replaced by the new list.
            for (int i = 0; i < 200; ++i) {
                // Opens the file anew in each round, because the new list is written off the event
                // loop and may arrive late. The return ends the row as passed; running out of
                // rounds reaches QFAIL.
                QFile check(file);
                if (check.open(QIODevice::ReadOnly) && check.readAll().contains("New"))
                    return;
                QTest::qWait(5);
            }
            QFAIL("the stale entry was not replaced");
        }
    }

    void ignoresACacheEntryThatIsNotAList()
    {
        m_server->enqueue(api + QStringLiteral("?action=get_live_categories"), ScriptedAnswer::json("[]"));
        auto client = makeClient();
        // The first content is valid JSON but an object, the second does not parse. A round makes
        // two requests, the forced one and one from a fresh client that cannot use the entry, so
        // two rounds make 4; an entry accepted as a list would leave fewer. The server's list is
        // empty and empty lists are not written to disk, so no good entry takes the place of the
        // bad one.
        for (const QByteArray& content : { QByteArray("{\"category_id\":\"1\"}"), QByteArray("[{broken") }) {
            QFile file(cacheFile(*client, QStringLiteral("live_cats")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            runPassingWaits(client->getLiveCategories(true), *m_clock); // forced: the cache is not read
            auto fresh = makeClient();
            runPassingWaits(fresh->getLiveCategories(), *m_clock);
        }
        QCOMPARE(m_server->requestCount(), 4);
    }

    void keepsSourcesApartOnDisk()
    {
        m_server->enqueue(api + QStringLiteral("?action=get_live_categories"),
            ScriptedAnswer::json("[{\"category_id\":\"1\",\"category_name\":\"A\"}]"));
        auto first = makeClient(QStringLiteral("u"));
        runPassingWaits(first->getLiveCategories(), *m_clock);
        QVERIFY(waitForFile(cacheFile(*first, QStringLiteral("live_cats"))));
        // A new client with the same server and user has the same source key and finds the file,
        // so the count stays at 1. Another user gives another key and a request of its own, since
        // two accounts may see different lists.
        runPassingWaits(makeClient(QStringLiteral("u"))->getLiveCategories(), *m_clock);
        QCOMPARE(m_server->requestCount(), 1);
        runPassingWaits(makeClient(QStringLiteral("other"))->getLiveCategories(), *m_clock);
        QCOMPARE(m_server->requestCount(), 2);
        // The source key uses the server address as written, so an added slash makes a separate
        // source with files of its own. The request path is still built without a double slash, as
        // the last check shows.
        auto slashed = makeClient(QStringLiteral("u"), PlaylistClient::defaultTimeout, {}, QStringLiteral("/"));
        runPassingWaits(slashed->getLiveCategories(), *m_clock);
        QCOMPARE(m_server->requestCount(), 3);
        QCOMPARE(m_server->lastRequest()->path, QStringLiteral("/player_api.php"));
    }

    void clearsMemoryAndDisk()
    {
        m_server->enqueue(
            api + QStringLiteral("?action=get_series"), ScriptedAnswer::json("[{\"series_id\":1,\"name\":\"S\"}]"));
        auto client = makeClient();
        // Kept across clearCaches() to show that a list already handed out belongs to the caller:
        // the client gives up its own reference, and the shared data lives on.
        const SeriesList held = runPassingWaits(client->getSeries(), *m_clock);
        QVERIFY(waitForFile(cacheFile(*client, QStringLiteral("series_all"))));
        client->clearCaches();
        // The files may still be there when clearCaches() returns, so this polls for up to 200
        // rounds of 5 ms, about a second. The loop just gives time; the checks of the folder below
        // decide.
        const QDir folder(m_cache->catalogCacheDir());
        for (int i = 0; i < 200 && !(folder.exists() && folder.isEmpty()); ++i)
            QTest::qWait(5);
        // The client lets go of its lists off the event loop; a caller's list is untouched by that.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(held.size(), 1);
        QCOMPARE(held.first().name, QStringLiteral("S"));
        QVERIFY(QDir(m_cache->catalogCacheDir()).exists());
        QVERIFY(QDir(m_cache->catalogCacheDir()).isEmpty());
        // Neither memory nor disk holds the list now, so the server has to be asked a second time.
        runPassingWaits(client->getSeries(), *m_clock);
        QCOMPARE(m_server->requestCount(), 2);
    }

    void forgettingStreamListsLeavesCategoriesAndTheDiskCache()
    {
        // What the catalog sync does once the lists are in the catalog: the next stream call reads them from disk.
        m_server->enqueue(api + QStringLiteral("?action=get_live_streams"), ScriptedAnswer::json(liveItems(3)));
        m_server->enqueue(api + QStringLiteral("?action=get_live_categories"),
            ScriptedAnswer::json("[{\"category_id\":\"1\",\"category_name\":\"A\"}]"));
        auto client = makeClient();
        const LiveChannelList fetched = runPassingWaits(client->getLiveStreams(), *m_clock);
        runPassingWaits(client->getLiveCategories(), *m_clock);
        // The file has to be there before the lists are forgotten. Otherwise the next stream call
        // would find neither memory nor file and would ask the server, making three requests.
        QVERIFY(waitForFile(cacheFile(*client, QStringLiteral("live_all"))));

        client->forgetStreamLists();
        QCOMPARE(runPassingWaits(client->getLiveCategories(), *m_clock).size(), 1);
        const LiveChannelList again = runPassingWaits(client->getLiveStreams(), *m_clock);
        // One request for the streams and one for the categories, both from before
        // forgetStreamLists(): since then the categories came from memory and the streams from
        // disk.
        QCOMPARE(m_server->requestCount(), 2);
        QCOMPARE(again, fetched);
        QVERIFY(again.constData() != fetched.constData()); // read anew, not the list held before
    }

    void readsTheShortGuideWithoutEverFailing()
    {
        // The times and the ids arrive as quoted numbers, and the title arrives encoded and has to
        // come out as "News".
        const QByteArray listing
            = "{\"epg_listings\":[{\"id\":\"1\",\"title\":\"TmV3cw==\",\"start_timestamp\":\"1700000000\","
              "\"stop_timestamp\":\"1700003600\",\"epg_id\":\"x\",\"lang\":\"en\",\"stream_id\":\"5\"}]}";
        m_server->enqueue(
            api + QStringLiteral("?action=get_short_epg&stream_id=5&limit=2"), ScriptedAnswer::json(listing));
        // Three ways to have no guide: an object without epg_listings, a refused request and an
        // array in place of the object. All three give an empty list, so a caller cannot tell a
        // failure from a channel without a guide.
        m_server->enqueue(api + QStringLiteral("?action=get_short_epg&stream_id=6"), ScriptedAnswer::json("{\"x\":1}"));
        m_server->enqueue(api + QStringLiteral("?action=get_short_epg&stream_id=7"), ScriptedAnswer::withStatus(401));
        m_server->enqueue(api + QStringLiteral("?action=get_short_epg&stream_id=8"), ScriptedAnswer::json("[1]"));
        auto client = makeClient();
        const EpgProgramList programs = runPassingWaits(client->getShortEpg(5, 2), *m_clock);
        QCOMPARE(programs.size(), 1);
        QCOMPARE(programs[0].title, QStringLiteral("News"));
        for (const qint64 id : { 6, 7, 8 })
            QVERIFY(runPassingWaits(client->getShortEpg(id, 20), *m_clock).isEmpty());
    }

    void readsTheAccount()
    {
        // A null exp_date is accepted, and the missing number of connections is read as 1. The
        // account is what the provider returns when the request has no action, so an action
        // slipping in would ask for something else.
        m_server->enqueue(api, ScriptedAnswer::json("{\"user_info\":{\"status\":\"Active\",\"exp_date\":null}}"));
        auto client = makeClient();
        const AccountInfo account = runPassingWaits(client->getAccountInfo(), *m_clock);
        QCOMPARE(account.status, QStringLiteral("Active"));
        QCOMPARE(account.maxConnections, 1);
        QVERIFY(!m_server->lastRequest()->query.hasQueryItem(QStringLiteral("action")));

        // The account is not cached: the same client asks again and meets the new answer. The old
        // route is removed first so that it cannot answer in place of the new one.
        m_server->clearRoutes();
        m_server->enqueue(api, ScriptedAnswer::withStatus(401, "Invalid credentials"));
        QCOMPARE(failureOf(client->getAccountInfo(), *m_clock),
            QStringLiteral("HTTP 401 from provider: Invalid credentials"));
        m_server->enqueue(api, ScriptedAnswer::json("[]", 200));
        m_server->clearRoutes();
        m_server->enqueue(api, ScriptedAnswer::json("[]"));
        QVERIFY(!failureOf(client->getAccountInfo(), *m_clock).isEmpty());
    }

    // "{}" and null are providers' ways of saying "none"; any other answer that is not a list is no list.
    void readsListAnswersOfOtherShapes()
    {
        m_server->enqueue(api + QStringLiteral("?action=get_vod_streams"), ScriptedAnswer::json("{}"));
        m_server->enqueue(api + QStringLiteral("?action=get_vod_categories"), ScriptedAnswer::json("null"));
        auto client = makeClient();
        QVERIFY(runPassingWaits(client->getVodStreams(), *m_clock).isEmpty());
        QVERIFY(runPassingWaits(client->getVodCategories(), *m_clock).isEmpty());
        m_server->clearRoutes();
        m_server->enqueue(
            api + QStringLiteral("?action=get_vod_streams"), ScriptedAnswer::json("{\"error\":\"none\"}"));
        // Forced, because the empty list from the call above is held in memory and would be
        // returned without a request. The series below have not been asked for yet, so they need
        // no forcing.
        QCOMPARE(failureOf(client->getVodStreams(true), *m_clock),
            QStringLiteral("Invalid provider answer: expected a list"));
        m_server->clearRoutes();
        m_server->enqueue(api + QStringLiteral("?action=get_series"), ScriptedAnswer::text("not json", "text/plain"));
        const QString failure = failureOf(client->getSeries(), *m_clock);
        QVERIFY2(failure.contains(QStringLiteral("parse error")), qPrintable(failure));
    }

    void decodesByTheContentType_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("name");
        // A byte-order mark or a known charset name settles the decoding. Otherwise bytes that
        // form valid UTF-8 are read as such, and the rest as Latin-1, which has a character for
        // every byte and so cannot fail. The single byte E9 is é in Latin-1 but in UTF-8 starts a
        // sequence that is not continued here, which makes those rows invalid as UTF-8.
        QTest::newRow("JSON is UTF-8") << QByteArray("[{\"category_name\":\"Caf\xc3\xa9\"}]")
                                       << QByteArray("application/json") << "Café";
        QTest::newRow("no type is Latin-1")
            << QByteArray("[{\"category_name\":\"Caf\xe9\"}]") << QByteArray() << "Café";
        QTest::newRow("another type without a charset, valid UTF-8, is UTF-8")
            << QByteArray("[{\"category_name\":\"Caf\xc3\xa9 \xd9\x82\xd9\x86\xd8\xa7\xd8\xa9\"}]")
            << QByteArray("text/plain") << "Café قناة";
        QTest::newRow("another type, not UTF-8, is Latin-1")
            << QByteArray("[{\"category_name\":\"Caf\xe9\"}]") << QByteArray("text/html") << "Café";
        QTest::newRow("named charset") << QByteArray("[{\"category_name\":\"Caf\xe9\"}]")
                                       << QByteArray("application/json; charset=ISO-8859-1") << "Café";
        const QString utf16Json = QStringLiteral("[{\"category_name\":\"é\"}]");
        // Passes the string's own 16-bit units as bytes, two for each unit. They are in the byte
        // order of the machine, which matches the named utf-16le on a little-endian one.
        QTest::newRow("UTF-16") << QByteArray(reinterpret_cast<const char*>(utf16Json.utf16()), utf16Json.size() * 2)
                                << QByteArray("application/json; charset=utf-16le") << "é";
        QTest::newRow("unknown charset is Latin-1")
            << QByteArray("[{\"category_name\":\"\xe9\"}]") << QByteArray("text/plain; charset=klingon") << "é";
        QTest::newRow("BOM means UTF-8") << QByteArray("\xef\xbb\xbf[{\"category_name\":\"\xc3\xa9\"}]") << QByteArray()
                                         << "é";
    }

    void decodesByTheContentType()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        m_server->enqueue(api + QStringLiteral("?action=get_live_categories"), ScriptedAnswer::text(body, contentType));
        auto client = makeClient();
        const CategoryList categories = runPassingWaits(client->getLiveCategories(), *m_clock);
        // The items in the table have a name but no category_id. Unlike a stream without its id,
        // such a category is kept, so one is expected in each row.
        QCOMPARE(categories.size(), 1);
        QTEST(categories[0].name, "name");
    }

    void buildsStreamAddresses()
    {
        auto client = makeClient();
        // The & of the password stays as it is here, since in a path, unlike in a query, it
        // separates nothing. Live streams get the fixed ending .ts, while movies and episodes take
        // the ending passed in.
        QCOMPARE(client->liveStreamUrl(17), client->config().baseUrl() + QStringLiteral("/live/u/p&w/17.ts"));
        QCOMPARE(client->movieStreamUrl(5, QStringLiteral("mkv")),
            client->config().baseUrl() + QStringLiteral("/movie/u/p&w/5.mkv"));
        QCOMPARE(client->episodeStreamUrl(9, QStringLiteral("mp4")),
            client->config().baseUrl() + QStringLiteral("/series/u/p&w/9.mp4"));
        // The key joins the server address exactly as configured with the user, and the password
        // is no part of it. A changed password therefore goes on using the same cache files.
        QCOMPARE(client->sourceKey(), client->config().server + QStringLiteral("_u"));
    }

    // A client dropped while a call is under way stays alive until the call ends.
    void outlivesItsOwnerDuringACall()
    {
        // The delay makes sure that the answer is still outstanding when client.reset() drops the
        // test's reference. The call has to hold a reference of its own, or the coroutine would
        // resume on a destroyed client.
        ScriptedAnswer slow = ScriptedAnswer::json(liveItems(1));
        slow.headerDelayMs = 50;
        m_server->enqueue(api + QStringLiteral("?action=get_live_streams"), slow);
        auto client = makeClient();
        QCoro::Task<LiveChannelList> call = client->getLiveStreams();
        client.reset();
        QCOMPARE(runPassingWaits(std::move(call), *m_clock).size(), 1);
    }
};

// Supplies main() with a QCoreApplication, whose event loop serves both the scripted server and
// the client in this one process.
QTEST_GUILESS_MAIN(TestPlaylistClient)
#include "tst_PlaylistClient.moc"
