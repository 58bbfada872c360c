#include "core/records/playlists/Playlist.h"
#include "core/records/playlists/PlaylistConfig.h"

#include <QTest>

class TestPlaylistRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsMissingFieldsWithTheirDefaults()
    {
        const Playlist playlist = Playlist::fromJson(Json::parse(R"({"id":"pl_1","name":"Home"})"));
        QCOMPARE(playlist.id, QStringLiteral("pl_1"));
        QVERIFY(playlist.enabled);
        QVERIFY(!playlist.isActive);
        QCOMPARE(playlist.config, PlaylistConfig {});
        QVERIFY(!playlist.config.isM3u());
        QCOMPARE(playlist.addedAt.toMSecsSinceEpoch(), 0);

        const Playlist nulls = Playlist::fromJson(
            Json::parse(R"({"id":null,"name":null,"config":null,"addedAt":null,"isActive":null,"enabled":null})"));
        QCOMPARE(nulls.id, QString());
        QVERIFY(nulls.enabled);
    }

    void roundTripsInKeyOrder()
    {
        const char* raw
            = R"({"id":"pl_1734000000000","name":"Été","config":{"name":"n","server":"http://h:8080/","username":"__m3u__","password":""},"addedAt":1734000000123,"isActive":true,"enabled":false})";
        const QString text = QString::fromUtf8(raw);
        const Playlist playlist = Playlist::fromJson(Json::parse(text.toStdString()));
        QVERIFY(playlist.config.isM3u());
        QCOMPARE(playlist.addedAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(QString::fromStdString(playlist.toJson().dump()), text);
    }

    void rejectsValuesOfTheWrongType_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("addedAt as a string of digits") << R"({"addedAt":"1734000000000"})";
        QTest::newRow("addedAt as a double") << R"({"addedAt":1.5})";
        QTest::newRow("addedAt beyond the range of dates") << R"({"addedAt":8640000000000001})";
        QTest::newRow("addedAt before the range of dates") << R"({"addedAt":-8640000000000001})";
        QTest::newRow("name as a number") << R"({"name":5})";
        QTest::newRow("enabled as text") << R"({"enabled":"true"})";
        QTest::newRow("isActive as a number") << R"({"isActive":1})";
        QTest::newRow("config as text") << R"({"config":"x"})";
        QTest::newRow("password as a number") << R"({"config":{"password":1234}})";
        QTest::newRow("not an object") << R"([1])";
    }

    void rejectsValuesOfTheWrongType()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Playlist::fromJson(Json::parse(json.toStdString())));
    }

    void acceptsTheEdgesOfTheRangeOfDates()
    {
        const Playlist latest = Playlist::fromJson(Json::parse(R"({"addedAt":8640000000000000})"));
        QCOMPARE(latest.toJson()["addedAt"].get<qint64>(), 8640000000000000);
    }

    void copyWithKeepsWhatIsNotGiven()
    {
        const Playlist original { QStringLiteral("pl_7"), QStringLiteral("Old"),
            PlaylistConfig {
                QStringLiteral("n"), QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("p") },
            QDateTime::fromMSecsSinceEpoch(77), true, false };
        const Playlist renamed = original.copyWith({}, {}, {}, QStringLiteral("New"));
        QCOMPARE(renamed.name, QStringLiteral("New"));
        Playlist expected = original;
        expected.name = QStringLiteral("New");
        QCOMPARE(renamed, expected);

        const Playlist switched = original.copyWith(false, PlaylistConfig {}, true);
        QCOMPARE(switched.id, original.id);
        QCOMPARE(switched.addedAt, original.addedAt);
        QVERIFY(!switched.isActive);
        QVERIFY(switched.enabled);
        QCOMPARE(switched.config, PlaylistConfig {});
    }

    void buildsAddresses_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QString>("episode");
        QTest::newRow("one trailing slash is dropped") << "http://h:8080/"
                                                       << "p"
                                                       << "http://h:8080/player_api.php?username=u&password=p"
                                                       << "http://h:8080/live/u/p/17.ts"
                                                       << "http://h:8080/movie/u/p/5.mkv"
                                                       << "http://h:8080/series/u/p/9.mp4";
        QTest::newRow("no trailing slash") << "http://h"
                                           << "p"
                                           << "http://h/player_api.php?username=u&password=p"
                                           << "http://h/live/u/p/17.ts"
                                           << "http://h/movie/u/p/5.mkv"
                                           << "http://h/series/u/p/9.mp4";
        QTest::newRow("only one of two slashes is dropped") << "http://h//"
                                                            << "p"
                                                            << "http://h//player_api.php?username=u&password=p"
                                                            << "http://h//live/u/p/17.ts"
                                                            << "http://h//movie/u/p/5.mkv"
                                                            << "http://h//series/u/p/9.mp4";
        QTest::newRow("path prefix") << "http://h/iptv/"
                                     << "p"
                                     << "http://h/iptv/player_api.php?username=u&password=p"
                                     << "http://h/iptv/live/u/p/17.ts"
                                     << "http://h/iptv/movie/u/p/5.mkv"
                                     << "http://h/iptv/series/u/p/9.mp4";
        // The query survives special characters; in the path only what would end or split it is encoded.
        QTest::newRow("password with query characters")
            << "http://h/"
            << "a&b#c+d%e/f"
            << "http://h/player_api.php?username=u&password=a%26b%23c%2Bd%25e%2Ff"
            << "http://h/live/u/a&b%23c+d%25e%2Ff/17.ts"
            << "http://h/movie/u/a&b%23c+d%25e%2Ff/5.mkv"
            << "http://h/series/u/a&b%23c+d%25e%2Ff/9.mp4";
        QTest::newRow("empty server") << ""
                                      << "p"
                                      << "/player_api.php?username=u&password=p"
                                      << "/live/u/p/17.ts"
                                      << "/movie/u/p/5.mkv"
                                      << "/series/u/p/9.mp4";
    }

    void buildsAddresses()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        const PlaylistConfig config { QStringLiteral("n"), server, QStringLiteral("u"), password };
        QTEST(config.apiUrl(), "api");
        QTEST(config.liveStreamUrl(17), "live");
        QTEST(config.movieStreamUrl(5, QStringLiteral("mkv")), "movie");
        QTEST(config.episodeStreamUrl(9, QStringLiteral("mp4")), "episode");
    }

    // Extensions as providers write them: none, blanks, a leading dot. The address is always one a server answers.
    void buildsAddressesForExtensionsAsWritten_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("ending");
        QTest::newRow("as usual") << "mkv"
                                  << "/5.mkv";
        QTest::newRow("empty") << ""
                               << "/5.mp4";
        QTest::newRow("blanks") << " "
                                << "/5.mp4";
        QTest::newRow("a leading dot") << ".mkv"
                                       << "/5.mkv";
        QTest::newRow("a dot alone") << "."
                                     << "/5.mp4";
    }
    void buildsAddressesForExtensionsAsWritten()
    {
        QFETCH(QString, extension);
        QFETCH(QString, ending);
        const PlaylistConfig config { QStringLiteral("n"), QStringLiteral("http://h"), QStringLiteral("u"),
            QStringLiteral("p") };
        QCOMPARE(config.movieStreamUrl(5, extension), QStringLiteral("http://h/movie/u/p") + ending);
        QCOMPARE(config.episodeStreamUrl(5, extension), QStringLiteral("http://h/series/u/p") + ending);
    }

    void encodesCredentialsInTheGetPhpAddress()
    {
        const PlaylistConfig config { {}, QStringLiteral("http://h:80/"), QStringLiteral("me@x"),
            QStringLiteral("a&b") };
        QCOMPARE(
            config.getPhpUrl(), QStringLiteral("http://h:80/get.php?username=me%40x&password=a%26b&type=m3u_plus"));
        QCOMPARE(config.baseUrl(), QStringLiteral("http://h:80"));
    }

    void theM3uMarkerIsCaseSensitive()
    {
        QVERIFY(PlaylistConfig({ {}, {}, QStringLiteral("__m3u__"), {} }).isM3u());
        QVERIFY(!PlaylistConfig({ {}, {}, QStringLiteral("__M3U__"), {} }).isM3u());
        QVERIFY(!PlaylistConfig({ {}, {}, QStringLiteral(" __m3u__"), {} }).isM3u());
    }
};

QTEST_GUILESS_MAIN(TestPlaylistRecords)
#include "tst_PlaylistRecords.moc"
