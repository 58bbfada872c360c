#include "core/ClientTestSupport.h"
#include "support/FakeCatalogProvider.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"

#include "core/sources/PlaylistClient.h"
#include "platform/http/HttpClient.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>

// Answers as real providers write them, read through the client over loopback: each shape must give the
// readable catalog, never a failure of the whole list because of how one field was written.
class TestProviderAnswerShapes : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<PlaylistClient> makeClient(const PlaylistConfig& config)
    {
        return std::make_shared<PlaylistClient>(config,
            PlaylistClient::Services { m_http.get(), nullptr, m_clock.get(), [](const QString&) { return true; } });
    }
    std::shared_ptr<PlaylistClient> m3uClient(const QString& server)
    {
        return makeClient(PlaylistConfig { QStringLiteral("List"), server, PlaylistConfig::m3uMarker, QString() });
    }

    std::unique_ptr<TempAppFolders> m_folders;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<FakeClock> m_clock;

private Q_SLOTS:
    void init()
    {
        m_folders = std::make_unique<TempAppFolders>();
        m_http = std::make_unique<HttpClient>();
        m_clock = std::make_unique<FakeClock>();
    }

    void cleanup()
    {
        QThreadPool::globalInstance()->waitForDone();
        m_clock.reset();
        m_http.reset();
        m_folders.reset();
    }

    // Line ends as editors and playlist tools leave them: every entry keeps its own title and address, whether
    // the playlist is fetched or read from a file.
    void m3uLineEnds_data()
    {
        QTest::addColumn<QByteArray>("playlist");
        QTest::newRow("line feeds") << QByteArray("#EXTM3U\n#EXTINF:-1,One\nhttp://h/1\n#EXTINF:-1,Two\nhttp://h/2\n");
        QTest::newRow("CRLF") << QByteArray(
            "#EXTM3U\r\n#EXTINF:-1,One\r\nhttp://h/1\r\n#EXTINF:-1,Two\r\nhttp://h/2\r\n");
        QTest::newRow("carriage returns alone")
            << QByteArray("#EXTM3U\r#EXTINF:-1,One\rhttp://h/1\r#EXTINF:-1,Two\rhttp://h/2\r");
        QTest::newRow("all three mixed") << QByteArray(
            "#EXTM3U\r\n#EXTINF:-1,One\rhttp://h/1\n#EXTINF:-1,Two\r\nhttp://h/2\r");
        QTest::newRow("blank lines of carriage returns")
            << QByteArray("#EXTM3U\r\r\r#EXTINF:-1,One\r\r\nhttp://h/1\r\n\r#EXTINF:-1,Two\n\rhttp://h/2");
    }
    void m3uLineEnds()
    {
        QFETCH(QByteArray, playlist);
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/list.m3u"), ScriptedAnswer::text(playlist, "audio/x-mpegurl"));
        const QString path = m_folders->root() + QStringLiteral("/list.m3u");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(playlist);
        file.close();
        for (const QString& source : { server.url(QStringLiteral("/list.m3u")).toString(), path }) {
            const M3uEntryList entries = runPassingWaits(m3uClient(source)->loadM3u(), *m_clock);
            QCOMPARE(entries.size(), 2);
            QCOMPARE(entries[0].title, QStringLiteral("One"));
            QCOMPARE(entries[0].url, QStringLiteral("http://h/1"));
            QCOMPARE(entries[1].title, QStringLiteral("Two"));
            QCOMPARE(entries[1].url, QStringLiteral("http://h/2"));
        }
    }

    // A series whose episodes quote their numbers, have numeric titles, or carry PHP's empty map ("[]") for their
    // details opens with all its episodes; one such episode used to fail the whole series.
    void seriesInformationShapes_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("firstNumber");
        QTest::addColumn<QString>("firstTitle");
        QTest::newRow("numbers") << QByteArray(R"({"episodes":{"1":[{"id":"9","episode_num":3,"title":"Pilot"},)"
                                               R"({"id":"10","episode_num":4,"title":"Storm"}]}})")
                                 << 3 << "Pilot";
        QTest::newRow("quoted episode numbers")
            << QByteArray(R"({"episodes":{"1":[{"id":"9","episode_num":"3","title":"Pilot"},)"
                          R"({"id":"10","episode_num":" 4 ","title":"Storm"}]}})")
            << 3 << "Pilot";
        QTest::newRow("empty details as a list")
            << QByteArray(R"({"info":[],"episodes":{"1":[{"id":"9","episode_num":3,"title":"Pilot","info":[]},)"
                          R"({"id":"10","episode_num":4,"title":"Storm","info":{"plot":"Rain"}}]}})")
            << 3 << "Pilot";
        QTest::newRow("numeric title") << QByteArray(R"({"episodes":{"1":[{"id":9,"episode_num":3,"title":1984},)"
                                                     R"({"id":10,"episode_num":4,"title":"Storm"}]}})")
                                       << 3 << "1984";
    }
    void seriesInformationShapes()
    {
        QFETCH(QByteArray, answer);
        FakeXtreamProvider provider(QStringLiteral("user"), QStringLiteral("pass"));
        provider.answerSeriesInfo(7, answer);
        const SeriesSeasons seasons = runPassingWaits(makeClient(provider.config())->getSeriesInfo(7), *m_clock);
        QCOMPARE(seasons.size(), 1);
        QCOMPARE(seasons[0].episodes.size(), 2);
        QTEST(int(seasons[0].episodes[0].episodeNum), "firstNumber");
        QTEST(seasons[0].episodes[0].title, "firstTitle");
        QCOMPARE(seasons[0].episodes[1].episodeNum, 4);
    }

    // Series answers as real providers lay them out: running times as seconds, seasons numbered from 0 (which
    // PHP writes as a list of season lists), a season written as a map of its episodes, an empty extension.
    // Every episode that can be read is shown under its season, and its address is one a server answers.
    void seriesInformationLayouts_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("shown"); // "season: title, running time, last address segment"
        QTest::newRow("running times in seconds")
            << QByteArray(
                   R"({"episodes":{"1":[{"id":"9","episode_num":1,"title":"Pilot","info":{"duration":2580}},)"
                   R"({"id":"10","episode_num":2,"title":"Storm","info":{"duration_secs":"3600","plot":null}},)"
                   R"({"id":"11","episode_num":3,"title":"Calm","info":{"duration":"00:41:10","duration_secs":2470}},)"
                   R"({"id":"12","episode_num":4,"title":"Dawn","info":{"duration":2700.5,"plot":2024}}]}})")
            << QStringList { "Season 1: Pilot, 00:43:00, 9.mp4", "Season 1: Storm, 01:00:00, 10.mp4",
                   "Season 1: Calm, 00:41:10, 11.mp4", "Season 1: Dawn, 00:45:00, 12.mp4" };
        QTest::newRow("seasons as a list of season lists")
            << QByteArray(R"({"seasons":[],"episodes":[[{"id":"1","episode_num":1,"title":"Special","season":0}],)"
                          R"([{"id":"2","episode_num":1,"title":"Pilot","season":"1","container_extension":"mkv"}],)"
                          R"([{"id":"3","episode_num":1,"title":"Return"}]]})")
            << QStringList { "Season 0: Special, , 1.mp4", "Season 1: Pilot, , 2.mkv", "Season 2: Return, , 3.mp4" };
        QTest::newRow("a season as a map of its episodes")
            << QByteArray(R"({"episodes":{"2":{"0":{"id":"5","episode_num":1,"title":"One"},)"
                          R"("1":{"id":"6","episode_num":2,"title":"Two"}}}})")
            << QStringList { "Season 2: One, , 5.mp4", "Season 2: Two, , 6.mp4" };
        QTest::newRow("no or an empty extension")
            << QByteArray(R"({"episodes":{"1":[{"id":"7","episode_num":1,"title":"A","container_extension":""},)"
                          R"({"id":"8","episode_num":2,"title":"B","container_extension":null,"info":null}]}})")
            << QStringList { "Season 1: A, , 7.mp4", "Season 1: B, , 8.mp4" };
        QTest::newRow("seasons without episodes are left out")
            << QByteArray(R"({"seasons":[{"season_number":1},{"season_number":2}],"info":{"name":"S"},)"
                          R"("episodes":{"1":[],"2":[{"id":"4","episode_num":1,"title":"Late"}],"3":null}})")
            << QStringList { "Season 2: Late, , 4.mp4" };
        QTest::newRow("no episodes at all")
            << QByteArray(R"({"seasons":[],"info":[],"episodes":[]})") << QStringList {};
    }
    void seriesInformationLayouts()
    {
        QFETCH(QByteArray, answer);
        FakeXtreamProvider provider(QStringLiteral("user"), QStringLiteral("pass"));
        provider.answerSeriesInfo(7, answer);
        const auto client = makeClient(provider.config());
        const SeriesSeasons seasons = runPassingWaits(client->getSeriesInfo(7), *m_clock);
        QStringList shown;
        for (const SeasonEpisodes& season : seasons) {
            for (const Episode& episode : season.episodes) {
                const QString url = client->episodeStreamUrl(episode.id.toLongLong(), episode.containerExtension);
                shown.append(season.label + QStringLiteral(": ") + episode.title + QStringLiteral(", ")
                    + episode.duration + QStringLiteral(", ") + url.section(u'/', -1));
            }
        }
        QTEST(shown, "shown");
    }

    // Short guides as providers send them: timestamps as texts, listings out of order, times only as text (with
    // and without an offset, or in XMLTV's form), stray values among the listings, Base64 and plain texts. The
    // guide and the player's now/next read the list in order, so it comes sorted by start.
    void shortGuideShapes_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // "start - end title", the times in ISO 8601; one without an offset is the local wall clock.
        QTest::addColumn<QStringList>("programmes");
        QTest::newRow("timestamps as texts, out of order")
            << QByteArray(R"({"epg_listings":[{"id":"2","title":"TmV3cw==","start_timestamp":"1714590000",)"
                          R"("stop_timestamp":"1714593600"},{"id":"1","title":"V2VhdGhlcg==",)"
                          R"("start_timestamp":1714586400,"stop_timestamp":1714590000}]})")
            << QStringList { "2024-05-01T18:00:00Z - 2024-05-01T19:00:00Z Weather",
                   "2024-05-01T19:00:00Z - 2024-05-01T20:00:00Z News" };
        QTest::newRow("times as text without an offset") << QByteArray(
            R"({"epg_listings":[{"title":"News","start":"2024-05-01 20:00:00",)"
            R"("end":"2024-05-01 21:00:00"}]})") << QStringList { "2024-05-01T20:00:00 - 2024-05-01T21:00:00 News" };
        QTest::newRow("times as text with offsets")
            << QByteArray(R"({"epg_listings":[{"title":"Late","start":"2024-05-01 22:30:00 +0200",)"
                          R"("end":"2024-05-01T23:30:00+02:00"},{"title":"Early","start":"2024-05-01T08:00:00Z",)"
                          R"("stop_timestamp":"","end":"2024-05-01T09:00:00Z"}]})")
            << QStringList { "2024-05-01T08:00:00Z - 2024-05-01T09:00:00Z Early",
                   "2024-05-01T20:30:00Z - 2024-05-01T21:30:00Z Late" };
        QTest::newRow("XMLTV times") << QByteArray(
            R"({"epg_listings":[{"title":"Late Film","start":"20240501200000 +0200",)"
            R"("stop":"20240501213000 +0200"}]})")
                                     << QStringList { "2024-05-01T18:00:00Z - 2024-05-01T19:30:00Z Late Film" };
        QTest::newRow("short plain titles that read as Base64 of no text")
            << QByteArray(R"({"epg_listings":[{"title":"Film","start_timestamp":"1714586400",)"
                          R"("stop_timestamp":"1714590000"},{"title":"Talk","start_timestamp":"1714590000",)"
                          R"("stop_timestamp":"1714593600"}]})")
            << QStringList { "2024-05-01T18:00:00Z - 2024-05-01T19:00:00Z Film",
                   "2024-05-01T19:00:00Z - 2024-05-01T20:00:00Z Talk" };
        QTest::newRow("timestamps win over texts")
            << QByteArray(
                   R"({"epg_listings":[{"title":"News","start":"2024-05-01 23:00:00",)"
                   R"("end":"2024-05-01 23:59:00","start_timestamp":"1714586400","stop_timestamp":"1714590000"}]})")
            << QStringList { "2024-05-01T18:00:00Z - 2024-05-01T19:00:00Z News" };
        QTest::newRow("stray values among the listings")
            << QByteArray(R"({"epg_listings":[null,"x",{"title":"News","start_timestamp":"1714586400",)"
                          R"("stop_timestamp":"1714590000"},[],7]})")
            << QStringList { "2024-05-01T18:00:00Z - 2024-05-01T19:00:00Z News" };
        QTest::newRow("Arabic, encoded and plain")
            << QByteArray(R"({"epg_listings":[{"title":"2KPYrtio2KfYsSDYp9mE2YXYs9in2KE=","description":"plain",)"
                          R"("start_timestamp":"1714586400","stop_timestamp":"1714590000"},)"
                          R"({"title":"أخبار","start_timestamp":"1714590000","stop_timestamp":"1714590000"}]})")
            << QStringList { "2024-05-01T18:00:00Z - 2024-05-01T19:00:00Z أخبار المساء",
                   "2024-05-01T19:00:00Z - 2024-05-01T19:00:00Z أخبار" };
        QTest::newRow("no listings") << QByteArray(R"({"epg_listings":[]})") << QStringList {};
        QTest::newRow("PHP's empty map") << QByteArray(R"({"epg_listings":{}})") << QStringList {};
        QTest::newRow("an HTML page") << QByteArray("<html><body>Service unavailable</body></html>") << QStringList {};
        QTest::newRow("cut short") << QByteArray("{\"epg_listings\":[{\"title\":\"News\",\"start_ti") << QStringList {};
    }
    void shortGuideShapes()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, programmes);
        FakeXtreamProvider provider(QStringLiteral("user"), QStringLiteral("pass"));
        provider.answer(QStringLiteral("get_short_epg"), answer);
        const EpgProgramList read = runPassingWaits(makeClient(provider.config())->getShortEpg(5, 4), *m_clock);
        const auto utc = [](const QString& time) {
            return QDateTime::fromString(time, Qt::ISODate).toUTC().toString(Qt::ISODate);
        };
        QStringList shown;
        for (const EpgProgram& program : read) {
            shown.append(program.start.toUTC().toString(Qt::ISODate) + QStringLiteral(" - ")
                + program.end.toUTC().toString(Qt::ISODate) + u' ' + program.title);
        }
        QStringList expected;
        for (const QString& programme : programmes) {
            const QStringList parts = programme.split(u' ');
            expected.append(utc(parts[0]) + QStringLiteral(" - ") + utc(parts[2]) + u' ' + parts.mid(3).join(u' '));
        }
        QCOMPARE(shown, expected);
    }

    // A provider that ignores the limit and sends a fortnight of listings: the guide keeps what it asked for,
    // from the programme airing now, and only the last ones when every listing is over.
    void aShortGuideKeepsWhatItAskedFor_data()
    {
        QTest::addColumn<int>("hoursBeforeNow"); // the first listing's start, before the clock's now
        QTest::addColumn<int>("firstKept"); // hours from the first listing
        QTest::newRow("airing in the middle") << 100 << 100;
        QTest::newRow("all still to come") << -3 << 0;
        QTest::newRow("all over") << 1000 << 336 - 4;
    }
    void aShortGuideKeepsWhatItAskedFor()
    {
        QFETCH(int, hoursBeforeNow);
        QFETCH(int, firstKept);
        const qint64 firstStart = m_clock->nowMs() / 1000 - qint64(hoursBeforeNow) * 3600 - 600;
        QByteArray listings = "{\"epg_listings\":[";
        for (int hour = 0; hour < 336; ++hour) {
            const qint64 start = firstStart + hour * 3600;
            listings += (hour ? "," : "")
                + QStringLiteral(R"({"title":"Hour %1","start_timestamp":%2,"stop_timestamp":%3})")
                      .arg(hour)
                      .arg(start)
                      .arg(start + 3600)
                      .toUtf8();
        }
        listings += "]}";
        FakeXtreamProvider provider(QStringLiteral("user"), QStringLiteral("pass"));
        provider.answer(QStringLiteral("get_short_epg"), listings);
        const EpgProgramList read = runPassingWaits(makeClient(provider.config())->getShortEpg(5, 4), *m_clock);
        QStringList titles;
        for (const EpgProgram& program : read)
            titles.append(program.title);
        QStringList expected;
        for (int hour = firstKept; hour < firstKept + 4; ++hour)
            expected.append(QStringLiteral("Hour %1").arg(hour));
        QCOMPARE(titles, expected);
    }

    // Category lists whose items quote their parent or are named by a number: the provider's categories all arrive
    // (one such item used to fail the whole list, and the catalog had no categories at all).
    void categoryShapes_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<qint64>("secondParent");
        QTest::newRow("numbers") << QByteArray(R"([{"category_id":"1","category_name":"News","parent_id":0},)"
                                               R"({"category_id":"2","category_name":"Kids","parent_id":1}])")
                                 << QStringList { "News", "Kids" } << qint64(1);
        QTest::newRow("quoted parents") << QByteArray(R"([{"category_id":1,"category_name":"News","parent_id":"0"},)"
                                                      R"({"category_id":2,"category_name":"Kids","parent_id":"1"}])")
                                        << QStringList { "News", "Kids" } << qint64(1);
        QTest::newRow("a year as a name") << QByteArray(R"([{"category_id":"1","category_name":"News","parent_id":0},)"
                                                        R"({"category_id":"2","category_name":2024,"parent_id":null}])")
                                          << QStringList { "News", "2024" } << qint64(0);
        // Items that are not categories are skipped and counted, as in the stream lists: the others all arrive.
        QTest::newRow("items that are not objects") << QByteArray(
            "[{\"category_id\":\"1\",\"category_name\":\"News\",\"parent_id\":0},\"News\",[{\"category_id\":\"9\"}],"
            "null,{\"category_id\":\"2\",\"category_name\":\"Kids\",\"parent_id\":1}]")
                                                    << QStringList { "News", "Kids" } << qint64(1);
        QTest::newRow("an item nested too deep")
            << QByteArray(
                   "[{\"category_id\":\"1\",\"category_name\":\"News\",\"parent_id\":0},{\"category_id\":\"3\",\"x\":")
                + QByteArray(100, '[') + QByteArray(100, ']')
                + QByteArray("},{\"category_id\":\"2\",\"category_name\":\"Kids\",\"parent_id\":1}]")
            << QStringList { "News", "Kids" } << qint64(1);
    }
    void categoryShapes()
    {
        QFETCH(QByteArray, answer);
        FakeXtreamProvider provider(QStringLiteral("user"), QStringLiteral("pass"));
        provider.answer(QStringLiteral("get_live_categories"), answer);
        const CategoryList categories = runPassingWaits(makeClient(provider.config())->getLiveCategories(), *m_clock);
        QStringList names;
        for (const Category& category : categories)
            names << category.name;
        QTEST(names, "names");
        QTEST(categories.value(1).parentId, "secondParent");
    }

    // Category lists that cannot be the provider's categories fail like a failed request, so the categories the
    // app has stay: a list cut inside its last item, and one none of whose items is a category.
    void refusedCategoryLists_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure");
        QTest::newRow("cut inside its last item")
            << QByteArray("[{\"category_id\":\"1\",\"category_name\":\"News\"},{\"category_id\":\"2\",\"category_na")
            << QStringLiteral("parse error");
        QTest::newRow("no item a category")
            << QByteArray("[\"News\",[1],null]") << QStringLiteral("none of its 3 items could be read");
        QTest::newRow("not a list") << QByteArray("{\"categories\":[]}") << QStringLiteral("expected a list");
        // Each category costs several times its text once read: a list of more than any provider has is refused
        // before it is read, however small its body.
        QByteArray tooMany = "[";
        for (int i = 1; i <= 100'001; ++i)
            tooMany += "{\"category_id\":\"" + QByteArray::number(i) + "\",\"category_name\":\"C\"},";
        tooMany.back() = ']';
        QTest::newRow("more categories than any provider has") << tooMany << QStringLiteral("Response too large");
    }
    void refusedCategoryLists()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        FakeXtreamProvider provider(QStringLiteral("user"), QStringLiteral("pass"));
        provider.answer(QStringLiteral("get_live_categories"), answer);
        const QString failed = failureOf(makeClient(provider.config())->getLiveCategories(), *m_clock);
        QVERIFY2(failed.contains(failure), qPrintable(failed));
    }

    // Account answers with fields the app does not use written in another shape still tell the account's state;
    // an account refused by the provider reads as not active.
    void accountShapes_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("status");
        QTest::newRow("usual") << QByteArray(R"({"user_info":{"username":"alice","status":"Active","exp_date":null,)"
                                             R"("allowed_output_formats":["m3u8","ts"]}})")
                               << "Active";
        QTest::newRow("numeric user name")
            << QByteArray(R"({"user_info":{"username":12345,"status":"Active","exp_date":"1999999999"}})") << "Active";
        QTest::newRow("formats as one text")
            << QByteArray(R"({"user_info":{"username":"alice","status":"Active","allowed_output_formats":"ts"}})")
            << "Active";
        QTest::newRow("formats with a number")
            << QByteArray(R"({"user_info":{"status":"Active","allowed_output_formats":["ts",1]}})") << "Active";
        QTest::newRow("refused login") << QByteArray(R"({"user_info":{"auth":0}})") << "";
        QTest::newRow("expired") << QByteArray(R"({"user_info":{"auth":1,"status":"Expired","exp_date":null}})")
                                 << "Expired";
    }
    void accountShapes()
    {
        QFETCH(QByteArray, answer);
        FakeXtreamProvider provider(QStringLiteral("user"), QStringLiteral("pass"));
        provider.answerAccount(answer);
        QTEST(runPassingWaits(makeClient(provider.config())->getAccountInfo(), *m_clock).status, "status");
    }
};

QTEST_GUILESS_MAIN(TestProviderAnswerShapes)
#include "tst_ProviderAnswerShapes.moc"
