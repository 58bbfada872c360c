/*
 * Checks with tables of input and expected output how a stream URL yields its content kind and
 * numeric id, and how a repeated leading part is removed from a title. The functions are called
 * directly, without a player or any shared state, so each row stands alone.
 */
#include "playback/screen/PlayerTitles.h"
#include "playback/screen/StreamUrl.h"

#include <QTest>

class TestStreamUrl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void kindAndId_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("kind");
        // 0 means that no id could be read; the kind is still decided from the path.
        QTest::addColumn<qint64>("id");
        QTest::newRow("movie") << "http://h:8080/movie/u/p/1234.mp4"
                               << "movie" << qint64(1234);
        QTest::newRow("episode") << "http://h/series/u/p/77.mkv"
                                 << "series" << qint64(77);
        QTest::newRow("live") << "http://h/live/u/p/5.ts"
                              << "live" << qint64(5);
        // With both words in the path, live is preferred. The id does not depend on that and is
        // read from the file name.
        QTest::newRow("live wins over movie") << "http://h/live/movie/9.ts"
                                              << "live" << qint64(9);
        QTest::newRow("unknown path is live") << "http://h/play/stream.m3u8"
                                              << "live" << qint64(0);
        // 5000000123 is above 4294967295, the largest unsigned 32-bit number, so a narrower type
        // anywhere on the way would change it.
        QTest::newRow("id beyond 32 bits") << "http://h/movie/u/p/5000000123.mkv"
                                           << "movie" << qint64(5000000123);
        // The text after the extension stops the id from being read, so 12 is not returned, but
        // the kind is found all the same.
        QTest::newRow("query after the name") << "http://h/movie/u/p/12.mp4?token=1"
                                              << "movie" << qint64(0);
        QTest::newRow("no extension") << "http://h/movie/u/p/12"
                                      << "movie" << qint64(0);
    }

    void kindAndId()
    {
        QFETCH(QString, url);
        QFETCH(QString, kind);
        QFETCH(qint64, id);
        QCOMPARE(contentKindFromUrl(url), kind);
        QCOMPARE(contentIdFromUrl(url), id);
    }

    void dedupesTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("repeated show") << "Show - Show - S01E02"
                                       << "Show - S01E02";
        QTest::newRow("single part") << "News"
                                     << "News";
        // Equality is not required: "Sky Sports" contains "Sky", so the first part adds nothing
        // and is dropped.
        QTest::newRow("second contains the first") << "Sky - Sky Sports"
                                                   << "Sky Sports";
        QTest::newRow("different parts") << "BBC - News"
                                         << "BBC - News";
        // Split at " - ", the parts are " Show ", " Show " and "S01". The first two are equal once
        // trimmed, so one goes, but the rest is joined untrimmed and keeps its blanks.
        QTest::newRow("parts compared trimmed") << " Show  -  Show  - S01"
                                                << " Show  - S01";
        QTest::newRow("blanks around equal parts") << "Show - Show  - S01"
                                                   << "Show  - S01";
        // A dash without blanks around it does not separate parts, so the title comes back
        // unchanged.
        QTest::newRow("dash without blanks") << "Sky-Sky Sports"
                                             << "Sky-Sky Sports";
    }

    void dedupesTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(dedupeTitle(title), expected);
    }
};

QTEST_GUILESS_MAIN(TestStreamUrl)
#include "tst_StreamUrl.moc"
