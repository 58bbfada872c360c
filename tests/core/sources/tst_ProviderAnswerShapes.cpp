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
