// The title rules of the content details page and its series matching, as tables of what the user sees.

#include "core/catalog/names/CatalogNameRules.h"
#include "library/content/ContentTitles.h"

#include <QtTest>

// Pins the title, year, play label and episode id helpers of ContentTitles to fixed inputs and
// expected results. A slot ending in _data fills a table, and QtTest runs the slot of the same
// base name once per row. QFETCH reads the columns there by name and type, so both must agree with
// addColumn. The cases without a table call the helpers directly.
class ContentTitlesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each data row as well as each plain test, so every expectation
    // holds with the name rules cleared.
    void init() { CatalogNameRules::clear(); }

    void displayTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // The repeat is found despite its lower case, and the episode part goes with it.
        QTest::newRow("repeated show name") << "Dark - dark - S01E02 Pilot"
                                            << "Dark";
        QTest::newRow("season and episode tail") << "Harbor Watch - S03E04"
                                                 << "Harbor Watch";
        // Neither hyphen cuts: the first has no spaces around it, and what follows the second is
        // neither the name again nor an episode mark.
        QTest::newRow("a hyphen inside the name stays") << "Sky-Runner - Homecoming"
                                                        << "Sky-Runner - Homecoming";
    }
    void displayTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QCOMPARE(ContentTitles::displayTitle(title), shown);
    }

    void showTitle()
    {
        QCOMPARE(ContentTitles::showTitle("Blue Harbor - S02E05 - Breakage"), QStringLiteral("Blue Harbor"));
        QCOMPARE(ContentTitles::showTitle("Lost - Episode 12"), QStringLiteral("Lost"));
        QCOMPARE(ContentTitles::showTitle("Lost - E12"), QStringLiteral("Lost"));
    }

    void episodeTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "Episode 7";
        QTest::newRow("numbered") << "S01E07 - The Vault"
                                  << "The Vault";
        QTest::newRow("last part") << "Harbour Lights - The Vault"
                                   << "The Vault";
        // With no " - " to split on, only the show name comes off, so the colon stays in the
        // expected text.
        QTest::newRow("show name first") << "Harbour Lights: Reunion"
                                         << ": Reunion";
        QTest::newRow("nothing left") << "Harbour Lights"
                                      << "Episode 7";
    }
    void episodeTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        Episode episode;
        episode.title = title;
        // The fallback rows expect "Episode 7", so this number and those rows change together.
        episode.episodeNum = 7;
        QCOMPARE(ContentTitles::episodeTitle(episode, QStringLiteral("Harbour Lights")), shown);
    }

    void playLabel_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("label");
        // The limit is inclusive: 30,000 ms still plays from the start, one more continues. The
        // casts matter because QtTest requires each value to have exactly its column's type.
        QTest::newRow("30 s plays") << qint64(30'000) << false << "Play";
        QTest::newRow("just past narrow") << qint64(30'001) << false << "Continue from 0m";
        QTest::newRow("just past wide") << qint64(30'001) << true << "Continue 0m";
        // 3,725,000 ms is 1 h 2 min 5 s; the seconds are dropped, not rounded.
        QTest::newRow("an hour and more") << qint64(3'725'000) << false << "Continue from 1h 2m";
        QTest::newRow("45 minutes wide") << qint64(45 * 60'000) << true << "Continue 45m";
    }
    void playLabel()
    {
        QFETCH(qint64, position);
        QFETCH(bool, wide);
        QFETCH(QString, label);
        QCOMPARE(ContentTitles::playLabel(position, wide), label);
    }

    void extractYear_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("year"); // 0: none
        QTest::newRow("brackets") << "Storm (1995)" << 1995;
        // Four digits in brackets are not enough; 1080 is no plausible year.
        QTest::newRow("no year in brackets") << "Storm (1080)" << 0;
        QTest::newRow("after a hyphen") << "Movie - 2019" << 2019;
        QTest::newRow("dotted release") << "Movie.2019.1080p" << 2019;
        QTest::newRow("no separator") << "Film 2019" << 0;
        QTest::newRow("out of range") << "Movie (2150)" << 0;
    }
    void extractYear()
    {
        QFETCH(QString, text);
        QFETCH(int, year);
        // An empty optional becomes 0, the table's mark for no year.
        QCOMPARE(ContentTitles::extractYear(text).value_or(0), year);
    }

    void titlesMatch_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("match");
        QTest::newRow("country tag") << "The Workshop (US)"
                                     << "the workshop" << true;
        QTest::newRow("one word inside more") << "Lost"
                                              << "Lost Harbor" << true;
        // Without "2" the second title still holds "dark", the only word of the first.
        QTest::newRow("numbers left out") << "Dark"
                                          << "Dark Waters Season 2" << true;
        // Only "star" is shared, one word of three, which is too little.
        QTest::newRow("one of three") << "Star Road Discovery"
                                      << "Star Fleet Resistance" << false;
        // Even equal titles fail here: with digits left out, no word remains to compare.
        QTest::newRow("digits only") << "1883"
                                     << "1883" << false;
        // The accented letter acts as a separator, so both sides give "caf" and "noir".
        QTest::newRow("accents split words") << "Café Noir"
                                             << "caf noir" << true;
    }
    void titlesMatch()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, match);
        QCOMPARE(ContentTitles::titlesMatch(a, b), match);
    }

    void episodeIds()
    {
        QCOMPARE(ContentTitles::urlEpisodeId("http://h/series/u/p/123.mkv").value_or(QString()), QStringLiteral("123"));
        // An id in the query does not count, unlike the file name in the path above.
        QVERIFY(!ContentTitles::urlEpisodeId("http://10.0.0.5/play?id=12"));
        // A merged playlist shifts its ids by multiples of 50,000,000.
        QVERIFY(ContentTitles::sameEpisodeId("50001101", "1101"));
        QVERIFY(ContentTitles::sameEpisodeId("1101", "1101"));
        // The ids differ by 1, which is no multiple of the shift.
        QVERIFY(!ContentTitles::sameEpisodeId("1102", "1101"));
        // Ids that are not numbers can still match as equal text.
        QVERIFY(ContentTitles::sameEpisodeId("abc", "abc"));
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ContentTitlesTest)
#include "tst_ContentTitles.moc"
