#include "core/log/CredentialRedaction.h"

#include <QTest>

class TestCredentialRedaction : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void masksCredentials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("live stream") << "http://tv.example.com:8080/live/alice/s3cret/12345.ts"
                                     << "http://tv.example.com:8080/live/***/***/12345.ts";
        QTest::newRow("movie stream") << "http://tv.example.com:8080/movie/alice/s3cret/777.mkv"
                                      << "http://tv.example.com:8080/movie/***/***/777.mkv";
        QTest::newRow("series episode") << "https://tv.example.com/series/alice/s3cret/9001.mp4"
                                        << "https://tv.example.com/series/***/***/9001.mp4";
        QTest::newRow("get.php query")
            << "http://tv.example.com/get.php?username=alice&password=s3cret&type=m3u_plus&output=ts"
            << "http://tv.example.com/get.php?username=***&password=***&type=m3u_plus&output=ts";
        QTest::newRow("password last in the text") << "player_api.php?username=alice&password=s3cret"
                                                   << "player_api.php?username=***&password=***";
        QTest::newRow("keys in capitals") << "get.php?Username=alice&PASSWORD=s3cret&type=m3u"
                                          << "get.php?Username=***&PASSWORD=***&type=m3u";
        QTest::newRow("server with a path prefix") << "http://tv.example.com/iptv/live/alice/s3cret/1.ts"
                                                   << "http://tv.example.com/iptv/live/***/***/1.ts";
        QTest::newRow("deep path prefix") << "http://tv.example.com/a/b/movie/alice/s3cret/2.mkv"
                                          << "http://tv.example.com/a/b/movie/***/***/2.mkv";
        QTest::newRow("prefix ending in the kind's name") << "http://tv.example.com/live/live/alice/s3cret/1.ts"
                                                          << "http://tv.example.com/live/live/***/***/1.ts";
        QTest::newRow("user name that is a kind") << "http://tv.example.com/live/movie/s3cret/1.ts"
                                                  << "http://tv.example.com/live/***/***/1.ts";
        QTest::newRow("kind in capitals") << "HTTP://tv.example.com/Live/alice/s3cret/1.ts"
                                          << "HTTP://tv.example.com/Live/***/***/1.ts";
        QTest::newRow("two addresses on one line")
            << "retry http://a.example/live/alice/s3cret/1.ts after http://b.example/movie/bob/hunter2/2.mp4"
            << "retry http://a.example/live/***/***/1.ts after http://b.example/movie/***/***/2.mp4";
        QTest::newRow("user information") << "http://alice:s3cret@tv.example.com/list.m3u"
                                          << "http://***@tv.example.com/list.m3u";
    }

    void masksCredentials()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(redactCredentials(text), expected);
    }

    void leavesOtherTextAlone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("movies route (plural)") << "http://tv.example.com/movies/alice/s3cret/1.mp4";
        QTest::newRow("plain message") << "sync done: 120 channels";
        QTest::newRow("empty") << "";
        QTest::newRow("kind without two segments") << "http://tv.example.com/live/1.ts";
        QTest::newRow("e-mail in a query") << "http://tv.example.com/x?mail=a@b.c";
    }

    void leavesOtherTextAlone()
    {
        QFETCH(QString, text);
        QCOMPARE(redactCredentials(text), text);
    }
};

QTEST_GUILESS_MAIN(TestCredentialRedaction)
#include "tst_CredentialRedaction.moc"
