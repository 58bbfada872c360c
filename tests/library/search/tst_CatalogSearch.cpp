/*
 * Runs queries against a small catalog that is written anew before each test and compares the
 * hits, their order, the shortened query and the questions put to the credit lookup. Most queries
 * go through one helper that waits for the engine's answer, while the lookup given to the engine
 * notes each name it is asked and answers with titles the test has set. Tests that need other
 * titles, or a synchronisation, write the catalog again, which makes the engine's name forms and
 * credit keys stale. Name rules belong to the whole process, so they are cleared before and after
 * each test.
 */
#include "core/catalog/names/CatalogNameRules.h"
#include "core/catalog/sqlite/SqliteStatement.h"
#include "library/LibraryTestSupport.h"
#include "library/search/CatalogSearch.h"
#include "library/search/SearchRanking.h"
#include "platform/Clock.h"
#include "support/LoadedMachine.h"
#include "support/TempAppFolders.h"

#include <QTest>

#include <sqlite3.h>

// Any C library header defines __GLIBC__ on glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Keeps the order of the hits, so a comparison checks the ranking along with the choice of titles.
QStringList names(const SearchResultList& hits)
{
    QStringList out;
    for (const SearchResult& hit : hits)
        out.append(hit.displayName);
    return out;
}

Category category(const char* id)
{
    Category made;
    made.id = QString::fromLatin1(id);
    made.name = made.id;
    return made;
}

// Takes the titles by value, so the coroutine owns its copy while it waits and depends on neither
// the engine nor the test's list.
QCoro::Task<QStringList> answerCredits(QStringList credits, bool slow)
{
    if (slow)
        co_await Clock::system().sleep(std::chrono::milliseconds(50));
    co_return credits;
}

SearchResult named(const QString& name)
{
    SearchResult hit;
    hit.displayName = name;
    return hit;
}

} // namespace

// The catalog search against a small catalog written by the sync's own batches, with a credit lookup the test
// scripts.
class CatalogSearchTest : public QObject
{
    Q_OBJECT

private:
    // The engine refers to the database, which has its file in the temporary folder; whatever is
    // replaced or released has to respect that chain.
    std::unique_ptr<TempAppFolders> m_temp;
    std::unique_ptr<CatalogDatabase> m_database;
    std::unique_ptr<CatalogSearch> m_search;
    // Titles the lookup hands back, copied when it is asked; a test must set them before its
    // query.
    QStringList m_credits;
    // The names asked, in order; an empty list proves that the credit pass did not run.
    QStringList m_creditQuestions;
    bool m_slowCredits = false; // the lookup answers after a wait, as the enrichment service does

    // Blocks until the search has ended, credit pass included, so the noted questions can be
    // checked right after it returns.
    SearchAnswer search(const QString& query, SearchType type = SearchType::all)
    {
        return waitForTask(m_search->searchCatalog(query, type));
    }

private slots:
    void init()
    {
        CatalogNameRules::clear();
        m_temp = std::make_unique<TempAppFolders>();
        m_database = std::make_unique<CatalogDatabase>(m_temp->folders().support);
        // One test object serves all rows, so what an earlier row left in these members has to go
        // before the engine is made.
        m_credits.clear();
        m_creditQuestions.clear();
        m_slowCredits = false;
        // Not a coroutine itself, as the program's lookup: the engine holds this function, and a search may
        // outlive the engine.
        m_search = std::make_unique<CatalogSearch>(*m_database, [this](QString name) {
            // Noted before the answering coroutine is made, so a question shows up even while its
            // slow answer is still pending.
            m_creditQuestions.append(name);
            return answerCredits(m_credits, m_slowCredits);
        });
        // The harbor titles cover the strengths of a match: the whole name, its start, a later
        // word and the inside of a word. "axb" stands beside "a_b story" to show whether an
        // underscore matches any character.
        writeCatalog(*m_database,
            { fixtureChannel(1, QStringLiteral("Harbor News")), fixtureChannel(2, QStringLiteral("Sport 1 HD")) },
            { fixtureMovie(10, QStringLiteral("Harbor")), fixtureMovie(11, QStringLiteral("The Harbor")),
                fixtureMovie(12, QStringLiteral("Theharbor")), fixtureMovie(13, QStringLiteral("Harbor Lights")),
                fixtureMovie(14, QStringLiteral("Spider-Man 2")), fixtureMovie(15, QStringLiteral("Storm")),
                fixtureMovie(16, QStringLiteral("STORM (1995)")), fixtureMovie(17, QStringLiteral("Wow!!")),
                fixtureMovie(18, QStringLiteral("axb")), fixtureMovie(19, QStringLiteral("a_b story")),
                fixtureMovie(20, QStringLiteral("Été Indien")), fixtureMovie(21, QStringLiteral("Up")) },
            { fixtureSeries(30, QStringLiteral("Harbor Tales"), QString()),
                fixtureSeries(31, QStringLiteral("Midharbors"), QStringLiteral("Drama")) });
    }

    void cleanup()
    {
        // Released in the reverse order of making: the engine refers to the database, and the
        // database has its file open in the folder.
        m_search.reset();
        m_database.reset();
        m_temp.reset();
        CatalogNameRules::clear();
    }

    // Four strengths: 100 for the whole name, 80 for its start, 60 for the start of a later word,
    // 10 for the inside of a word. Case does not count, and a word may begin after punctuation as
    // well as after a blank.
    void scoring_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("score");
        QTest::newRow("exact, any case") << "Harbor"
                                         << "hARBOR" << 100;
        QTest::newRow("prefix") << "Harbor Lights"
                                << "harbor" << 80;
        QTest::newRow("after a blank") << "The Harbor"
                                       << "harbor" << 60;
        QTest::newRow("after punctuation") << "Wow!Harbor"
                                           << "harbor" << 60;
        QTest::newRow("inside a word") << "Theharbor"
                                       << "harbor" << 10;
        // Read as a regular expression, the open parenthesis would be an invalid pattern. As plain
        // text it stands after a blank and scores 60.
        QTest::newRow("pattern characters in the query are plain") << "a (b"
                                                                   << "(b" << 60;
    }
    void scoring()
    {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QFETCH(int, score);
        QCOMPARE(SearchRanking::scoreSearchMatch(named(name), query), score);
    }

    // The first list scores 10, 60 and 100, so the 10 is dropped and the rest are sorted
    // downwards. In the second both score 10, and with nothing stronger both stay.
    void rankingKeepsStrongHitsOnlyWhenThereAreAny()
    {
        const SearchResultList mixed = { named(QStringLiteral("Theharbor")), named(QStringLiteral("The Harbor")),
            named(QStringLiteral("Harbor")) };
        QCOMPARE(names(SearchRanking::rankSearchResults(mixed, QStringLiteral("harbor"))),
            QStringList({ "Harbor", "The Harbor" }));
        const SearchResultList weak = { named(QStringLiteral("Theharbor")), named(QStringLiteral("Midharbors")) };
        QCOMPARE(names(SearchRanking::rankSearchResults(weak, QStringLiteral("harbor"))),
            QStringList({ "Theharbor", "Midharbors" }));
    }

    // A key is the title without a year in parentheses, lowercased and stripped of whatever is not
    // a plain letter or digit. Two spellings of one film, such as "Storm (1995)" and "STORM ( 2001
    // )", thus meet in "storm", and so do different films of one name.
    void titleKeys_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("year in parentheses") << "Storm (1995)"
                                             << "storm";
        QTest::newRow("spaced year") << "STORM ( 2001 )"
                                     << "storm";
        // 1850 is not taken for a year, so its digits stay in the key and just the parentheses go.
        QTest::newRow("not a year") << "Blade (1850)"
                                    << "blade1850";
        // The accented letter is left out, not turned into a plain e: the key reads "amlie", not
        // "amelie".
        QTest::newRow("punctuation and accents go") << "Amélie: Part 2"
                                                    << "amliepart2";
        QTest::newRow("short key") << "Up (2009)"
                                   << "up";
    }
    void titleKeys()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        QCOMPARE(normaliseTitleKey(title), key);
    }

    // What the screen shows for a query: hits in order, the corrected query, and whether credits were asked.
    void searchEdges_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("corrected");
        const int all = int(SearchType::all);
        // Harbor scores 100, the three names that start with the word 80 and The Harbor 60. Among
        // equals live comes before movies and movies before series. Theharbor and Midharbors score
        // 10 and are dropped.
        QTest::newRow("exact first, score-10 hits dropped")
            << "harbor" << all << QStringList { "Harbor", "Harbor News", "Harbor Lights", "Harbor Tales", "The Harbor" }
            << "";
        // "arbor" lies inside a word in both names, so both score 10. The shorter name comes
        // first, 10 characters against 12, although Harbor Tales was written before it.
        QTest::newRow("only weak hits stay all")
            << "arbor" << int(SearchType::series) << QStringList { "Midharbors", "Harbor Tales" } << "";
        // "stormx" finds nothing and "storm" finds two: the whole name scores 100, the one with
        // the year 80.
        QTest::newRow("six characters shortened to five")
            << "stormx" << int(SearchType::movies) << QStringList { "Storm", "STORM (1995)" } << "storm";
        QTest::newRow("nothing for six, five and four") << "qqqqqq" << all << QStringList {} << "";
        QTest::newRow("hyphen reads as a blank") << "spider-man 2" << all << QStringList { "Spider-Man 2" } << "";
        // Matches through the squashed form of the name, in which the hyphen and the blank are
        // left out.
        QTest::newRow("squashed form") << "spiderman2" << all << QStringList { "Spider-Man 2" } << "";
        QTest::newRow("punctuation only matches its words") << "!!" << all << QStringList { "Wow!!" } << "";
        // As a LIKE wildcard the underscore would stand for any character and bring "axb" too.
        QTest::newRow("underscore is a plain character") << "a_b" << all << QStringList { "a_b story" } << "";
        // As a LIKE wildcard the percent sign would match every name in the catalog.
        QTest::newRow("percent is a plain character") << "%" << all << QStringList {} << "";
        // Squashing leaves out both accented letters, and the "t" that remains is found in "Sport
        // 1 HD" but not in "Harbor News".
        QTest::newRow("accented query squashes to t")
            << "été" << int(SearchType::live) << QStringList { "Sport 1 HD" } << "";
        QTest::newRow("empty genre labelled Series, type filter")
            << "tales" << int(SearchType::series) << QStringList { "Harbor Tales" } << "";
    }
    void searchEdges()
    {
        QFETCH(QString, query);
        QFETCH(int, type);
        QFETCH(QStringList, expected);
        QFETCH(QString, corrected);
        const SearchAnswer answer = search(query, SearchType(type));
        QCOMPARE(names(answer.results), expected);
        QCOMPARE(answer.correctedQuery, corrected);
    }

    // Queries as users type them, against names as providers write them: quotes, backslashes, emoji, Arabic with
    // and without its vowel marks, and text far longer than any name. Each finds its own title and nothing breaks.
    void findsWhatUsersType_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("double quotes") << "\"hello\"" << QStringList { "Say \"Hello\"" };
        QTest::newRow("an apostrophe") << "ocean's" << QStringList { "Ocean's Eleven" };
        // The typed apostrophe is another character than the one in the name, so the match may not
        // depend on it.
        QTest::newRow("a typographic apostrophe") << "ocean’s" << QStringList { "Ocean's Eleven" };
        // The doubled backslash is C++ escaping: query and title hold one each.
        QTest::newRow("a backslash") << "ac\\dc" << QStringList { "AC\\DC Live" };
        QTest::newRow("a lone backslash") << "\\" << QStringList { "AC\\DC Live" };
        QTest::newRow("percent and underscore") << "100%_" << QStringList {};
        QTest::newRow("an emoji") << "🎬" << QStringList { "🎬 Cinema" };
        QTest::newRow("a word beside an emoji") << "cinema" << QStringList { "🎬 Cinema" };
        QTest::newRow("Arabic as written") << "مسلسل" << QStringList { "مسلسل الحب" };
        // The marks are in the query here and in the name in the next row, so they have to be
        // dropped on both sides for the two to meet.
        QTest::newRow("Arabic typed with vowel marks") << "مُسَلْسَل" << QStringList { "مسلسل الحب" };
        QTest::newRow("Arabic named with vowel marks") << "فيلم" << QStringList { "فِيلْم العيد" };
        QTest::newRow("Arabic with a stretched letter") << "مسلســل" << QStringList { "مسلسل الحب" };
        // The quote and the semicolons are text to look for, not part of a statement; the
        // shortened tries find nothing either.
        QTest::newRow("SQL quoting") << "'; DROP TABLE movies; --" << QStringList {};
        // Cutting one character at a time leaves 4999 and 4998, still far longer than any title,
        // so the search has to end after its few tries.
        QTest::newRow("very long") << QString(5000, u'x') << QStringList {};
    }
    void findsWhatUsersType()
    {
        QFETCH(QString, query);
        // Replaces the films written before the test, so the titles found can come from these six
        // alone.
        writeCatalog(*m_database, {},
            { fixtureMovie(40, QStringLiteral("Say \"Hello\"")), fixtureMovie(41, QStringLiteral("Ocean's Eleven")),
                fixtureMovie(42, QStringLiteral("AC\\DC Live")), fixtureMovie(43, QStringLiteral("🎬 Cinema")),
                fixtureMovie(44, QStringLiteral("مسلسل الحب")), fixtureMovie(45, QStringLiteral("فِيلْم العيد")) });
        const SearchAnswer answer = search(query, SearchType::movies);
        // Compares with the "expected" column of the current row, which is why that column is not
        // fetched above.
        QTEST(names(answer.results), "expected");
    }

    void hitsCarryTheirRows()
    {
        const SearchAnswer answer = search(QStringLiteral("harbor"));
        // The positions follow the ranking of "harbor": the film with that exact name, then the
        // live channel, a second film and the series.
        const SearchResult& movie = answer.results.at(0);
        QCOMPARE(movie.label, QStringLiteral("Movie"));
        QCOMPARE(movie.streamId, 10);
        QCOMPARE(movie.rawName, QStringLiteral("Harbor"));
        QCOMPARE(movie.imageUrl, QStringLiteral("http://127.0.0.1:9/10.jpg"));
        const SearchResult& live = answer.results.at(1);
        QCOMPARE(live.label, QStringLiteral("Live"));
        QCOMPARE(live.type, SearchType::live);
        // A live hit leaves the raw name empty, while a film found by its name carries it.
        QCOMPARE(live.rawName, QString());
        const SearchResult& series = answer.results.at(3);
        QCOMPARE(series.label, QStringLiteral("Series"));
        // A series is identified by its own id field; the stream id stays 0, so code that opens a
        // hit must look at its type first.
        QCOMPARE(series.seriesId, 30);
        QCOMPARE(series.streamId, 0);
    }

    void shortenedQueriesTryAtMostThreeForms_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("corrected");
        QTest::addColumn<QString>("first");
        // "harborxy" and "harborx" find nothing, and the third form, "harbor", does; that form is
        // reported as the corrected query.
        QTest::newRow("8 characters: 8, 7, then 6 finds") << "harborxy"
                                                          << "harbor"
                                                          << "Harbor";
        // The three forms end at "harborx", one character before a match. The query then counts as
        // not corrected, and no hits are shown.
        QTest::newRow("9 characters: 9, 8, 7, then stops") << "harborxyz"
                                                           << ""
                                                           << "";
        QTest::newRow("4 characters: once more with 3") << "stoq"
                                                        << "sto"
                                                        << "Storm";
        // Three characters are the least a query is shortened to: "st" would have found Storm, but
        // it is not tried.
        QTest::newRow("3 characters: once") << "stq"
                                            << ""
                                            << "";
        // The cuts give "harbo x" and then "harbo" with a blank at its end. The blank is trimmed
        // before the search, and the corrected query is shown without it.
        QTest::newRow("the blank the cut leaves goes too") << "harbo xy"
                                                           << "harbo"
                                                           << "Harbor";
    }
    void shortenedQueriesTryAtMostThreeForms()
    {
        QFETCH(QString, query);
        QFETCH(QString, corrected);
        QFETCH(QString, first);
        const SearchAnswer answer = search(query, SearchType::movies);
        QCOMPARE(answer.correctedQuery, corrected);
        // Asking an empty list for its first element is not allowed, so no hits are compared as an
        // empty name.
        QCOMPARE(answer.results.isEmpty() ? QString() : answer.results.first().displayName, first);
    }

    void creditPassAddsMoviesBelowEightHits()
    {
        // "Storm (1995)" has the key "storm", which both Storm films share, so one credit brings
        // two hits. "Up (2009)" has the key "up", yet the film Up is not among the expected hits:
        // so short a key brings nothing.
        m_credits = { QStringLiteral("Storm (1995)"), QStringLiteral("Up (2009)"), QStringLiteral("Harbor") };
        const SearchAnswer answer = search(QStringLiteral("harbor"));
        // Harbor is already a ranked hit (same stream id): the credits add only the two Storms, in table order.
        QCOMPARE(names(answer.results),
            QStringList(
                { "Harbor", "Harbor News", "Harbor Lights", "Harbor Tales", "The Harbor", "Storm", "STORM (1995)" }));
        // The label of a credit hit names the query as the person, which tells it from a film
        // found by its title. Its raw name stays empty.
        QCOMPARE(answer.results.at(5).label, QStringLiteral("Movie · with harbor"));
        QCOMPARE(answer.results.at(5).rawName, QString());
        QCOMPARE(m_creditQuestions, QStringList({ "harbor" }));
    }

    void creditPassSkippedForLiveSeriesAndEightHits()
    {
        // Storm is a film the catalog holds, so a credit pass would have something to add; that
        // the lookup is not asked is due to the type filter.
        m_credits = { QStringLiteral("Storm") };
        search(QStringLiteral("harbor"), SearchType::live);
        search(QStringLiteral("harbor"), SearchType::series);
        QVERIFY(m_creditQuestions.isEmpty());
        // Eight strong hits: no credit pass.
        MovieList many;
        // Eight names that start with the query, each scoring 80, reach the limit exactly.
        for (int i = 0; i < 8; ++i)
            many.append(fixtureMovie(100 + i, QStringLiteral("Comet %1").arg(i)));
        writeCatalog(*m_database, {}, many);
        QCOMPARE(search(QStringLiteral("comet")).results.size(), 8);
        QVERIFY(m_creditQuestions.isEmpty());
        // One hit is below the limit, so the lookup is asked. Its answer, Storm, is no longer in
        // the catalog, and the count stays 1.
        QCOMPARE(search(QStringLiteral("comet 1"), SearchType::movies).results.size(), 1);
        QCOMPARE(m_creditQuestions, QStringList({ "comet 1" }));
    }

    void creditKeysFollowNameRulesAndSyncs()
    {
        m_credits = { QStringLiteral("Storm") };
        // No name contains "zq" and two characters are not shortened, so these hits can come from
        // the credit keys alone.
        QCOMPARE(names(search(QStringLiteral("zq")).results), QStringList({ "Storm", "STORM (1995)" }));
        // After a sync the keys are those of the new rows; a prefixed name matches once a rule strips it.
        writeCatalog(*m_database, {}, { fixtureMovie(40, QStringLiteral("EN - Storm")) });
        // "EN - Storm" gives the key "enstorm", which differs from the credit's "storm".
        QCOMPARE(names(search(QStringLiteral("zq")).results), QStringList());
        CatalogNameRules::replace({ *NameRule::compile(QStringLiteral("^EN - "), QString(), QString()) });
        // Nothing was written in between: the change of rules alone has to make the keys again,
        // and the title is shown without its prefix.
        QCOMPARE(names(search(QStringLiteral("zq")).results), QStringList({ "Storm" }));
    }

    // Readying the search (after a synchronisation) makes the name forms and the credit keys that the first
    // search would otherwise make, and makes again only what a write or new name rules made stale.
    void prepareMakesWhatTheFirstSearchWouldMake()
    {
        // The counter runs on for the life of the database, so the steps below compare with its
        // value at the start.
        const quint64 before = m_database->nameFormBuilds();
        QVERIFY(!m_search->creditIndex().isCurrent());
        waitForTask(m_search->prepare());
        // One build for each of the three name tables: live, movies and series.
        QCOMPARE(m_database->nameFormBuilds(), before + 3);
        QVERIFY(m_search->creditIndex().isCurrent());
        QCOMPARE(search(QStringLiteral("harbor")).results.first().displayName, QStringLiteral("Harbor"));
        // Nothing is stale now, so a second call has to be free of builds.
        waitForTask(m_search->prepare());
        QCOMPARE(m_database->nameFormBuilds(), before + 3);

        writeCatalog(*m_database, {}, { fixtureMovie(40, QStringLiteral("Harbor Again")) });
        QVERIFY(!m_search->creditIndex().isCurrent());
        waitForTask(m_search->prepare());
        QCOMPARE(m_database->nameFormBuilds(), before + 6);
        QVERIFY(m_search->creditIndex().isCurrent());
        CatalogNameRules::replace({ *NameRule::compile(QStringLiteral("^EN - "), QString(), QString()) });
        QVERIFY(!m_search->creditIndex().isCurrent());
        waitForTask(m_search->prepare());
        QVERIFY(m_search->creditIndex().isCurrent());
        // New rules make the credit keys stale but not the name forms, so the count stays at the
        // six builds of the two earlier rounds.
        QCOMPARE(m_database->nameFormBuilds(), before + 6);
    }

    // Kept for the whole session over catalogs of a hundred thousand titles, the name forms and the credit keys
    // cost about the bytes of the names they hold, not a text object, a map entry and a list for each title.
    void searchFormsAndCreditKeysCostAboutTheirNames()
    {
#if defined(__GLIBC__)
        // Enough titles that a fixed cost of the structures hardly shows in the bytes per title.
        constexpr int count = 20000;
        MovieList movies;
        for (int i = 0; i < count; ++i)
            movies.append(fixtureMovie(1000 + i, QStringLiteral("Harbor Story Number %1 (2019)").arg(i)));
        writeCatalog(*m_database, {}, movies);
        // Reads the whole table, so that SQLite's page cache has its full size before anything is counted.
        const CatalogRows sizes = waitForTask(
            m_database->query(QStringLiteral("SELECT SUM(LENGTH(CAST(name AS BLOB))) AS names, "
                                             "SUM(LENGTH(CAST(clean_name AS BLOB))) AS clean FROM movies")));
        const qint64 nameBytes = sizes.first().value(QStringLiteral("names")).toLongLong();
        const qint64 cleanBytes = sizes.first().value(QStringLiteral("clean")).toLongLong();
        // Adds the bytes in use in the allocator's arenas and the large blocks that it maps
        // separately; without the second figure a big buffer would go unnoticed.
        auto heapInUse = [] {
            const struct mallinfo2 heap = mallinfo2();
            return qint64(heap.uordblks + heap.hblkhd);
        };

        const qint64 beforeForms = heapInUse();
        waitForTask(m_database->prepareNameSearch());
        const qint64 forms = heapInUse() - beforeForms;
        // Beyond the bytes of the cleaned names each title may cost less than 40 more, 800,000 for
        // the 20,000 titles. Separate objects for each title would soon pass that.
        QVERIFY2(forms < cleanBytes + 40 * count,
            qPrintable(
                QStringLiteral("name forms: %1 bytes a title of %2").arg(forms / count).arg(cleanBytes / count)));

        // Measured after the forms are made, so that their memory is part of the starting value
        // and not counted as keys.
        const qint64 beforeKeys = heapInUse();
        waitForTask(m_search->creditIndex().prepare());
        const qint64 keys = heapInUse() - beforeKeys;
        // Allows twice the bytes of the names and 24 more a title.
        QVERIFY2(keys < 2 * nameBytes + 24 * count,
            qPrintable(QStringLiteral("credit keys: %1 bytes a title of %2").arg(keys / count).arg(nameBytes / count)));
#else
        QSKIP("The heap in use is read from the GNU C library");
#endif
    }

    // After a synchronisation the engine makes its forms and keys again only once it was used in the process: a
    // user who never searches keeps no second copy of the catalog's names; once used, the next search after
    // each synchronisation answers at once.
    void afterASyncOnlyAUsedEngineIsPrepared_data()
    {
        // What touches the engine before the synchronisation; the empty value takes none of the
        // branches in the test.
        QTest::addColumn<QString>("use");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("never used") << "" << false;
        QTest::newRow("a search") << "search" << true;
        QTest::newRow("the series tab's rows") << "series" << true;
        QTest::newRow("a details page's person titles") << "credits" << true;
        QTest::newRow("readied by the search screen") << "prepare" << true;
    }
    void afterASyncOnlyAUsedEngineIsPrepared()
    {
        QFETCH(QString, use);
        QFETCH(bool, prepared);
        if (use == QLatin1String("search"))
            search(QStringLiteral("harbor"));
        else if (use == QLatin1String("series"))
            waitForTask(m_search->seriesRows(QStringLiteral("harbor")));
        else if (use == QLatin1String("credits"))
            waitForTask(m_search->creditIndex().moviesWithKeys({ QStringLiteral("storm") }, -1));
        else if (use == QLatin1String("prepare"))
            waitForTask(m_search->prepare());
        // What a synchronisation writes.
        writeCatalog(*m_database, {}, { fixtureMovie(40, QStringLiteral("Harbor Again")) });
        // Read after the first use and after the write, so that just the builds of the call below
        // are counted.
        const quint64 before = m_database->nameFormBuilds();
        waitForTask(m_search->prepareIfUsed());
        QCOMPARE(m_database->nameFormBuilds(), before + (prepared ? 3 : 0));
        QCOMPARE(m_search->creditIndex().isCurrent(), prepared);
    }

    // The program closing while a search runs: the engine goes (and with it the person-credit index), maybe the
    // database too, while a read or the credit lookup is awaited. The search resumes into nothing of the engine:
    // it asks no further form and no credits, and ends with no hits.
    void aSearchOutlivingItsEngineEndsWithoutTouchingIt_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("databaseToo");
        QTest::newRow("during the first read") << "read" << false;
        QTest::newRow("during the first read, the database closed too") << "read" << true;
        QTest::newRow("during the credit lookup") << "credits" << false;
    }
    void aSearchOutlivingItsEngineEndsWithoutTouchingIt()
    {
        QFETCH(QString, when);
        QFETCH(bool, databaseToo);
        // A film with this title exists, so if the search went on to its credits with the engine
        // alive, it would have a hit to show. The empty answer is therefore due to the engine's
        // end.
        m_credits = { QStringLiteral("Storm") };
        m_slowCredits = true;
        // Nothing has this name: the engine would shorten it twice, then ask for the credits of a person.
        QCoro::Task<SearchAnswer> running = m_search->searchCatalog(QStringLiteral("zqzqzqzq"), SearchType::all);
        // The question is noted before the lookup's wait of 50 ms begins, so the engine goes while
        // that answer is still awaited.
        if (when == QLatin1String("credits"))
            QVERIFY(QTest::qWaitFor([this] { return !m_creditQuestions.isEmpty(); }, LoadedMachine::waitMs));
        // A read that ends before it is awaited does not suspend the search: on a busy machine every read can, and
        // the search then stands at the credit lookup already when the engine goes.
        const bool askedBeforeTheEngineWent = !m_creditQuestions.isEmpty();
        // The task stays alive in this function, so the search must hold for itself whatever it
        // needs to finish.
        m_search.reset();
        if (databaseToo)
            m_database.reset();
        const SearchAnswer answer = waitForTask(std::move(running));
        QVERIFY(answer.results.isEmpty());
        // A question asked before the engine went remains the only one; otherwise none may follow.
        QCOMPARE(m_creditQuestions.size(), when == QLatin1String("credits") || askedBeforeTheEngineWent ? 1 : 0);
    }

    void providerSearchWhileTheCatalogIsEmpty()
    {
        ListedClient client;
        // The ALL entry is not a category to ask the provider for: the requests checked below
        // begin with "l1".
        client.liveCategories = { category("__all__"), category("l1"), category("l2") };
        for (int i = 0; i < 25; ++i)
            client.channels[QStringLiteral("l1")].append(fixtureChannel(i + 1, QStringLiteral("Star %1").arg(i)));
        client.vodCategories = { category("v1"), category("v2") };
        for (int i = 0; i < 6; ++i)
            client.movies[QStringLiteral("v1")].append(fixtureMovie(500 + i, QStringLiteral("Star Wars %1").arg(i)));
        client.seriesCategories = { category("s1") };
        client.series[QStringLiteral("s1")] = { fixtureSeries(600, QStringLiteral("STAR Trek")) };
        // The query is in capitals and the names are not, so the match has to ignore case here as
        // well.
        const SearchAnswer answer
            = waitForTask(CatalogSearch::searchPlaylistClient(client, QStringLiteral("STAR"), SearchType::all));
        // 25 live hits stop the live part after its first category, yet the first movie category is read; past
        // 30 hits the movies stop there too.
        QCOMPARE(client.asked, QStringList({ "live:l1", "vod:v1", "series:s1" }));
        // 25 live hits, 6 films and 1 series. The series category is still read although 31 hits
        // are already there.
        QCOMPARE(answer.results.size(), 32);
        QCOMPARE(answer.results.at(25).label, QStringLiteral("Movie"));
        QCOMPARE(answer.results.at(31).label, QStringLiteral("Series"));
        QCOMPARE(answer.correctedQuery, QString());

        // A failing provider hands over what was collected.
        ListedClient failing;
        failing.liveCategories = client.liveCategories;
        failing.channels = client.channels;
        failing.vodCategories = client.vodCategories;
        // Requests count from 0: the first live category is answered and the film request after it
        // fails, which leaves the 25 live hits.
        failing.failFromRequest = 1;
        const SearchAnswer partial
            = waitForTask(CatalogSearch::searchPlaylistClient(failing, QStringLiteral("star"), SearchType::all));
        QCOMPARE(partial.results.size(), 25);
    }

    // The in-memory name match answers exactly what the statement over the table answers, on names whose blanks,
    // hyphens, full stops, colons and apostrophes the squashed form leaves out.
    void nameMatchAgreesWithTheStatement_data()
    {
        QTest::addColumn<QString>("query");
        // The queries reach both ways of matching: "spiderman2" and "startrekpicard" need the
        // squashed form, "mr.robot" and "s.h" hold characters that form leaves out, and "--" or
        // blanks leave nothing of it. The text is read as UTF-8 because of the accented ones.
        for (const char* query :
            { "harbor", "ha", "t", "spider-man 2", "été", "!!", "a_b", "%", "--", "   ", "storm 1995", "harbor lights",
                "ST", "zzzz", "spiderman2", "theharbor", "la conf", "laconfidential", "oceans8", "oceans 8 heist",
                "shield", "s.h", "mrrobot", "mr.robot", "startrekpicard", "8: h", "obriensharbor", "d.", "ié" })
            QTest::newRow(query) << QString::fromUtf8(query);
    }
    void nameMatchAgreesWithTheStatement()
    {
        QFETCH(QString, query);
        // Several titles differ just in blanks or punctuation, such as "Mr. Robot" and "Mr.Robot",
        // so a difference between the two ways of matching would show.
        const QStringList written = { QStringLiteral("Harbor News"), QStringLiteral("Spider-Man 2"),
            QStringLiteral("L.A. Confidential"), QStringLiteral("Ocean's 8: Heist"), QStringLiteral("S.H.I.E.L.D."),
            QStringLiteral("Mr. Robot"), QStringLiteral("Mr.Robot"), QStringLiteral("Star Trek: Picard"),
            QStringLiteral("O'Brien's Harbor"), QStringLiteral("Été Indien"), QStringLiteral("a_b story"),
            QStringLiteral("Wow!!"), QStringLiteral("Up"), QStringLiteral("The Harbor"), QStringLiteral("Theharbor"),
            QStringLiteral("Harbor Lights"), QStringLiteral("STORM (1995)"), QStringLiteral("Storm"),
            QStringLiteral("axb"), QStringLiteral("Star-Trek:Picard") };
        LiveChannelList channels;
        MovieList movies;
        SeriesList series;
        for (qsizetype i = 0; i < written.size(); ++i) {
            channels.append(fixtureChannel(i + 1, written.at(i)));
            // Films are written in reverse, so names of equal length stand in another row order
            // than in the other two tables, which puts the order by rowid to the test.
            movies.append(fixtureMovie(i + 1, written.at(written.size() - 1 - i)));
            series.append(fixtureSeries(i + 1, written.at(i)));
        }
        writeCatalog(*m_database, channels, movies, series);
        // Both ways of matching start from the same terms, so a difference can come just from how
        // they are applied.
        const NameMatchTerms terms = NameMatchTerms::of(query);
        const NameMatchTerms::Clause clause = terms.sqlClause();
        for (const auto& [table, name] : { std::pair { CatalogDatabase::NameTable::live, "live" },
                 std::pair { CatalogDatabase::NameTable::movies, "movies" },
                 std::pair { CatalogDatabase::NameTable::series, "series" } }) {
            // A table name cannot be bound as an argument and is put into the text; the query's
            // own text goes in as bound arguments. Shorter names come first, then the row order.
            const CatalogRows statementRows = waitForTask(m_database->query(
                QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY LENGTH(clean_name), rowid LIMIT 100")
                    .arg(QLatin1String(name), clause.where),
                clause.arguments));
            const CatalogRows indexRows = waitForTask(m_database->searchNames(table, terms, 100));
            // Compares whole rows in order, so the in-memory match must agree in columns and
            // sorting too. With 20 names a table, the limit of 100 cuts nothing off.
            QCOMPARE(indexRows, statementRows);
        }
    }
};

// Runs the tests under a core application without a GUI, which still has the event loop that the
// awaited tasks need.
QTEST_GUILESS_MAIN(CatalogSearchTest)
#include "tst_CatalogSearch.moc"
