// The Movies tab's state over a real catalog file: categories, paging by 300, sorting, the gate, the provider
// path, the title search with its credit pass, and answers that arrive for an old list.
#include "core/catalog/names/CatalogNameRules.h"
#include "library/LibraryTestSupport.h"
#include "library/RecordedGate.h"
#include "library/movies/MoviesListState.h"
#include "library/search/CatalogLists.h"
#include "library/search/CatalogMovieQueries.h"
#include "support/TempAppFolders.h"

#include <QTest>

namespace {

// Sets only the id and the name and leaves displayName as a new Category has it.
Category category(const QString& id, const QString& name)
{
    Category made;
    made.id = id;
    made.name = name;
    return made;
}

// Keeps the order of the list, so a comparison with its result checks the sorting as well as the
// content.
QStringList namesOf(const MovieList& movies)
{
    QStringList out;
    for (const Movie& movie : movies)
        out.append(movie.name);
    return out;
}

} // namespace

// Qt Test runs every slot on one object of this class, with init() before and cleanup() after each
// test. Members therefore outlive a single test, and init() has to put each of them back to a
// known start.
class MoviesListStateTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the database, which opens its file inside this folder: members are destroyed
    // in reverse order, so the database goes first here too, as in cleanup().
    std::unique_ptr<TempAppFolders> m_temp;
    std::unique_ptr<CatalogDatabase> m_database;
    std::shared_ptr<ListedClient> m_client;
    RecordedGate m_gate;
    QStringList m_credits;
    int m_creditQuestions = 0;

    // The state gets plain pointers to the database and the gate, and a callback that uses this
    // object. Each test keeps its state in a local variable, so it is gone before cleanup()
    // destroys the database.
    std::unique_ptr<MoviesListState> makeState()
    {
        MoviesListState::Services services;
        services.lists = std::make_shared<CatalogLists>(m_database.get(), m_client);
        services.gate = &m_gate;
        services.personCredits = [this](QString) -> QCoro::Task<QStringList> {
            ++m_creditQuestions;
            // as_const makes this a copy, so m_credits still holds its titles for a later question
            // in the same test.
            co_return std::as_const(m_credits);
        };
        return std::make_unique<MoviesListState>(services);
    }

private slots:
    void init()
    {
        CatalogNameRules::clear();
        m_temp = std::make_unique<TempAppFolders>();
        m_database = std::make_unique<CatalogDatabase>(m_temp->folders().support);
        m_client = std::make_shared<ListedClient>();
        m_gate.asked.clear();
        m_gate.refused.clear();
        m_credits.clear();
        m_creditQuestions = 0;
        MovieList movies;
        for (int i = 0; i < 650; ++i) {
            // Padding to three digits makes text order equal number order: 2 becomes "002" and
            // sorts before "010", while a plain "2" would sort after "10". The ratings run 0, 7,
            // 4, 1 and so on, so they do not follow the names.
            movies.append(fixtureMovie(1000 + i, QStringLiteral("Film %1").arg(i, 3, 10, QLatin1Char('0')),
                QStringLiteral("1"), QString::number((i * 7) % 10)));
        }
        // These three have a different order for each sort: by name they are ids 7, 5, 6, by id
        // downwards 7, 6, 5, and only id 5 has a rating that is a number.
        movies.append(fixtureMovie(5, QStringLiteral("Harbor Lights"), QStringLiteral("2"), QStringLiteral("7.5")));
        movies.append(fixtureMovie(6, QStringLiteral("Storm"), QStringLiteral("2"), QStringLiteral("")));
        movies.append(fixtureMovie(7, QStringLiteral("Abyss"), QStringLiteral("2"), QStringLiteral("x")));
        writeCatalog(*m_database, {}, movies);
        waitForTask(m_database->runBatch(
            CatalogTables::categoryBatch({ category(QStringLiteral("1"), QStringLiteral("Films")),
                                             category(QStringLiteral("2"), QStringLiteral("Locked")),
                                             category(QStringLiteral("3"), QStringLiteral("Provider only")) },
                QStringLiteral("vod"))));
        // Category 3 has no movie in the catalog, so its list can only come from this client. The
        // order Zulu, Alpha, Mike is neither by name nor by id, which shows whether the provider's
        // own order is kept.
        m_client->movies[QStringLiteral("3")] = { fixtureMovie(9003, QStringLiteral("Zulu")),
            fixtureMovie(9001, QStringLiteral("Alpha"), QStringLiteral("3"), QStringLiteral("9")),
            fixtureMovie(9002, QStringLiteral("Mike"), QStringLiteral("3"), QStringLiteral("2")) };
    }

    // The database closes before the folder that holds its file is removed.
    void cleanup()
    {
        m_database.reset();
        m_temp.reset();
    }

    void categoriesStartWithAllAndSelectIt()
    {
        auto state = makeState();
        waitForTask(state->loadCategories());
        QCOMPARE(state->categories().size(), 4);
        QCOMPARE(state->categories().first().displayName, QStringLiteral("ALL MOVIES"));
        QCOMPARE(state->selectedCategory()->id, QStringLiteral("__all__"));
        QVERIFY(m_gate.asked.isEmpty()); // ALL never passes the gate
        QCOMPARE(state->movies().size(), 300);
        // 650 films of category 1 and 3 of category 2. The three movies that only the provider has
        // are not counted.
        QCOMPARE(state->totalCount(), 653);
        QVERIFY(state->hasMore());
    }

    void pagesOf300UntilTheCategoryEnds()
    {
        auto state = makeState();
        waitForTask(state->selectCategory(category(QStringLiteral("1"), QStringLiteral("Films"))));
        QCOMPARE(m_gate.asked, QStringList({ "1" }));
        QCOMPARE(state->movies().size(), 300);
        QCOMPARE(state->movies().first().name, QStringLiteral("Film 000"));
        // The pages hold 300, 300 and 50 films. The short last page ends the list, so hasMore()
        // turns false at 650.
        waitForTask(state->loadMore());
        QCOMPARE(state->movies().size(), 600);
        waitForTask(state->loadMore());
        QCOMPARE(state->movies().size(), 650);
        QVERIFY(!state->hasMore());
        waitForTask(state->loadMore()); // nothing follows
        QCOMPARE(state->movies().size(), 650);
        QCOMPARE(state->movies().last().name, QStringLiteral("Film 649"));
    }

    void askingAgainWhileAPageLoadsReadsTheNextOneAfterIt()
    {
        auto state = makeState();
        waitForTask(state->selectCategory(category(QStringLiteral("1"), QStringLiteral("Films"))));
        // The catalog's one thread is kept busy, so the first page is surely still on its way when the grid asks
        // again (an idle thread can answer before the first call even returns).
        QCoro::Task<CatalogRows> busy
            = m_database->query(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x "
                                               "< 2000000) SELECT count(*) FROM n"));
        // A QCoro task runs at once up to its first real wait, so loadingMore() can be checked
        // right after the call, without the event loop.
        QCoro::Task<> first = state->loadMore();
        QVERIFY(state->loadingMore());
        QCoro::Task<> second = state->loadMore(); // the grid reached the end again before the page landed
        waitForTask(std::move(second));
        waitForTask(std::move(first));
        // Awaited as well, so that the long query is not still running when cleanup() closes the
        // database.
        waitForTask(std::move(busy));
        // 300 from the selection, then 300 and 50 from the two calls. A dropped second call would
        // leave 600.
        QCOMPARE(state->movies().size(), 650);
        QVERIFY(!state->loadingMore());
        QVERIFY(!state->hasMore());
    }

    void sortChipsFlipAndReload()
    {
        auto state = makeState();
        waitForTask(state->selectCategory(category(QStringLiteral("2"), QStringLiteral("Locked"))));
        QCOMPARE(namesOf(state->movies()), QStringList({ "Abyss", "Harbor Lights", "Storm" }));
        // A chip that is not the current one starts in its own direction: rating and date
        // descending, name ascending. Pressing the current chip again flips it.
        waitForTask(state->onSortChip(QStringLiteral("rating")));
        QCOMPARE(state->ascending(), false);
        // Empty and non-numeric ratings count 0 and come last descending.
        QCOMPARE(state->movies().first().name, QStringLiteral("Harbor Lights"));
        waitForTask(state->onSortChip(QStringLiteral("rating")));
        QCOMPARE(state->ascending(), true);
        // Abyss and Storm both count 0, so only the place of Harbor Lights with 7.5 is certain and
        // checked.
        QCOMPARE(state->movies().last().name, QStringLiteral("Harbor Lights"));
        waitForTask(state->onSortChip(QStringLiteral("date")));
        QCOMPARE(state->ascending(), false);
        QCOMPARE(namesOf(state->movies()), QStringList({ "Abyss", "Storm", "Harbor Lights" }));
        waitForTask(state->onSortChip(QStringLiteral("name")));
        QCOMPARE(state->ascending(), true);
        QCOMPARE(namesOf(state->movies()), QStringList({ "Abyss", "Harbor Lights", "Storm" }));
    }

    // Ratings as European panels write them ("7,5") sort as the numbers they are, from the catalog and from a
    // provider's list alike; a text that is no number still counts 0.
    void ratingsWithADecimalCommaSortAsNumbers()
    {
        writeCatalog(*m_database, {},
            { fixtureMovie(21, QStringLiteral("Comma"), QStringLiteral("7"), QStringLiteral("7,5")),
                fixtureMovie(22, QStringLiteral("Point"), QStringLiteral("7"), QStringLiteral("7.2")),
                fixtureMovie(23, QStringLiteral("Unknown"), QStringLiteral("7"), QStringLiteral("N/A")) });
        m_client->movies[QStringLiteral("8")]
            = { fixtureMovie(31, QStringLiteral("Comma"), QStringLiteral("8"), QStringLiteral("7,5")),
                  fixtureMovie(32, QStringLiteral("Point"), QStringLiteral("8"), QStringLiteral("7.2")),
                  fixtureMovie(33, QStringLiteral("Unknown"), QStringLiteral("8"), QStringLiteral("N/A")) };
        // Category 7 is read from the catalog and category 8 from the provider, with the same
        // names and ratings, so one expected order serves both. "7,5" has to count as 7.5 to stand
        // before 7.2: read as 7 or as 0, Comma would fall behind Point.
        for (const QString& id : { QStringLiteral("7"), QStringLiteral("8") }) {
            // With a new state for each pass, the press on the rating chip is the first one and
            // sorts descending instead of flipping.
            auto state = makeState();
            waitForTask(state->selectCategory(category(id, QStringLiteral("Ratings"))));
            waitForTask(state->onSortChip(QStringLiteral("rating")));
            QCOMPARE(namesOf(state->movies()), QStringList({ "Comma", "Point", "Unknown" }));
        }
    }

    void aRefusedCategoryChangesNothing()
    {
        auto state = makeState();
        waitForTask(state->selectCategory(category(QStringLiteral("2"), QStringLiteral("Locked"))));
        // Refused only now, after category 2 is open, so there is a selection and a list that must
        // survive the refusal.
        m_gate.refused = { QStringLiteral("1") };
        waitForTask(state->selectCategory(category(QStringLiteral("1"), QStringLiteral("Films"))));
        QCOMPARE(state->selectedCategory()->id, QStringLiteral("2"));
        QCOMPARE(state->movies().size(), 3);
    }

    void providerCategoryShowsItsListAndSortsInPlace()
    {
        auto state = makeState();
        waitForTask(state->selectCategory(category(QStringLiteral("3"), QStringLiteral("Provider only"))));
        QCOMPARE(namesOf(state->movies()), QStringList({ "Zulu", "Alpha", "Mike" }));
        // The provider's list arrives whole, so there is no next page to ask for.
        QVERIFY(!state->hasMore());
        waitForTask(state->onSortChip(QStringLiteral("rating")));
        // Ratings 9 and 2 come first; Zulu was made without a rating and comes last.
        QCOMPARE(namesOf(state->movies()), QStringList({ "Alpha", "Mike", "Zulu" }));
        waitForTask(state->onSortChip(QStringLiteral("name")));
        QCOMPARE(namesOf(state->movies()), QStringList({ "Alpha", "Mike", "Zulu" }));
    }

    void searchFindsAllMoviesAndAddsAPersonsFilms()
    {
        auto state = makeState();
        waitForTask(state->selectCategory(category(QStringLiteral("1"), QStringLiteral("Films"))));
        // The first title matches the catalog's Harbor Lights although it carries a year, Storm
        // matches as it stands, and Up is not in the catalog and adds nothing.
        m_credits = { QStringLiteral("Harbor Lights (1994)"), QStringLiteral("Up (2009)"), QStringLiteral("Storm") };
        // A name with a blank: the credit pass runs even with title hits.
        waitForTask(state->search(QStringLiteral("Film 64")));
        // The ten title hits come first and the person's films follow. Harbor Lights and Storm
        // belong to category 2 while category 1 is selected, so the search is not bound to the
        // selected category.
        QCOMPARE(namesOf(state->movies()),
            QStringList({ "Film 640", "Film 641", "Film 642", "Film 643", "Film 644", "Film 645", "Film 646",
                "Film 647", "Film 648", "Film 649", "Harbor Lights", "Storm" }));
        QCOMPARE(m_creditQuestions, 1);
        // "%" is a plain character; a 2-letter text never asks for credits.
        waitForTask(state->search(QStringLiteral("%")));
        // Taken as an SQL wildcard, "%" would match every movie instead of none.
        QVERIFY(state->movies().isEmpty());
        waitForTask(state->search(QStringLiteral("ab")));
        QCOMPARE(namesOf(state->movies()), QStringList({ "Abyss" }));
        QCOMPARE(m_creditQuestions, 1);
        // Changing the sort while searching keeps the results; clearing reloads the category's first page.
        waitForTask(state->onSortChip(QStringLiteral("rating")));
        QCOMPARE(namesOf(state->movies()), QStringList({ "Abyss" }));
        // An empty text ends the search and returns to category 1, still sorted by the rating chip
        // that was pressed during the search.
        waitForTask(state->search(QString()));
        QCOMPARE(state->movies().size(), 300);
        QCOMPARE(state->sortKey(), QStringLiteral("rating"));
    }

    void aPageForAnOldListIsDropped()
    {
        auto state = makeState();
        waitForTask(state->selectCategory(category(QStringLiteral("1"), QStringLiteral("Films"))));
        // Asks for the second page of category 1 and does not wait, so the selection changes while
        // that answer may still be on its way.
        QCoro::Task<> late = state->loadMore();
        waitForTask(state->selectCategory(category(QStringLiteral("2"), QStringLiteral("Locked"))));
        waitForTask(std::move(late));
        // Whichever answer comes first, only the three movies of category 2 may remain; a late
        // page that was appended would add films of category 1.
        QCOMPARE(namesOf(state->movies()), QStringList({ "Abyss", "Harbor Lights", "Storm" }));
    }
};

// Runs the tests with a QCoreApplication: they need an event loop for the tasks, but no window.
QTEST_GUILESS_MAIN(MoviesListStateTest)
#include "tst_MoviesListState.moc"
