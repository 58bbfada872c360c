// The Series tab's state over a real catalog database and a loopback provider: where the categories and series
// come from, ALL loaded once, the sort chips, the search with its catalog top-up, the gate, and stale answers.

#include "library/SeriesRig.h"

#include "library/search/CatalogSearch.h"
#include "library/series/SeriesListState.h"
#include "library/series/SeriesSort.h"

#include <QtTest>

namespace {

// Keeps the list's own order, so comparing the result checks sorting as well as membership.
QStringList names(const SeriesList& series)
{
    QStringList result;
    for (const Series& item : series)
        result.append(item.name);
    return result;
}

// The fixture is itself the gate and hands its own address to the state, so it must outlive the
// state. Member order matters: search is built from rig.database and needs rig first, while state
// comes last and is therefore destroyed before the search and rig it uses.
struct ListFixture : CategoryGate
{
    SeriesRig rig;
    CatalogSearch search { rig.database, {} };
    QStringList asked; // categories the gate was asked about
    // Read on each gate call, so a test can change the answer between two selections.
    bool allow = true;
    std::unique_ptr<SeriesListState> state;

    // Building the state here rather than with the fixture lets a test fill the catalog or script
    // the provider first. Waiting for the categories also brings in the ALL series, which is why
    // tests can read shownSeries() straight afterwards.
    void open()
    {
        state = std::make_unique<SeriesListState>(
            SeriesListState::Services { std::make_shared<CatalogLists>(&rig.database, rig.client), this, &search });
        waitForTask(state->loadCategories());
    }

    // The id is taken by value because a coroutine's frame keeps its own copy, whereas a reference
    // could dangle across a suspension.
    QCoro::Task<bool> mayOpen(QString id) override
    {
        // Recorded before answering, so refused categories show up in the list too.
        asked.append(id);
        co_return allow;
    }
};

} // namespace

// Each slot builds its own ListFixture, so no catalog, gate or sort state carries over between
// tests.
class SeriesListStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void catalogCategoriesComeFirstWithAll()
    {
        ListFixture f;
        f.rig.fillCatalog({ makeCategory("1", "Drama"), makeCategory("2", "Kids") },
            { makeSeries(11, "Harbour Lights", "1", "8.1"), makeSeries(12, "Northbound", "1", "7"),
                makeSeries(13, "Bluey Days", "2", "9") });
        f.open();
        QCOMPARE(f.state->categories().size(), 3);
        QCOMPARE(f.state->categories().first().id, QStringLiteral("__all__"));
        QCOMPARE(f.state->categories().first().displayName, QStringLiteral("ALL SERIES"));
        QCOMPARE(f.state->selectedCategory()->id, QStringLiteral("__all__"));
        QCOMPARE(names(f.state->shownSeries()), (QStringList { "Bluey Days", "Harbour Lights", "Northbound" }));
        QVERIFY(f.asked.isEmpty()); // ALL never passes the gate
        // Zero requests proves the catalog alone supplied the categories.
        QCOMPARE(f.rig.provider.requestCount("get_series_categories"), 0);

        // A second ALL reads nothing again.
        waitForTask(f.state->selectCategory(makeCategory("1", "Drama")));
        QCOMPARE(f.asked, QStringList { "1" });
        QCOMPARE(names(f.state->shownSeries()), (QStringList { "Harbour Lights", "Northbound" }));
        waitForTask(f.state->selectCategory(SeriesListState::allCategory()));
        QCOMPARE(f.state->shownSeries().size(), 3);
    }

    void emptyCatalogAsksTheProvider()
    {
        ListFixture f;
        f.rig.answerCategories(R"([{"category_id":"5","category_name":"Crime","parent_id":0},)"
                               R"({"category_id":"6","category_name":"Comedy","parent_id":0}])");
        // Zed Files is listed before Alpha Unit so that the provider's order differs from the
        // sorted order expected below.
        f.rig.answerSeries("5", "[" + seriesJson(51, "Zed Files", "5") + "," + seriesJson(52, "Alpha Unit", "5") + "]");
        f.rig.answerSeries("6", "[" + seriesJson(61, "Mid Laughs", "6") + "]");
        f.open();
        QCOMPARE(f.state->categories().size(), 3);
        // ALL from the provider, category by category, sorted by name.
        QCOMPARE(names(f.state->shownSeries()), (QStringList { "Alpha Unit", "Mid Laughs", "Zed Files" }));
        // A category the catalog has nothing for comes from the provider, sorted by the current chip.
        waitForTask(f.state->selectCategory(makeCategory("5", "Crime")));
        QCOMPARE(names(f.state->shownSeries()), (QStringList { "Alpha Unit", "Zed Files" }));
    }

    void sortChipsFlipAndStart()
    {
        ListFixture f;
        // The rating "x" is not a number and ranks below the numeric ones.
        f.rig.fillCatalog({ makeCategory("1", "Drama") },
            { makeSeries(1, "beta", "1", "5"), makeSeries(2, "Alpha", "1", "9.5"), makeSeries(3, "gamma", "1", "x") });
        f.open();
        QCOMPARE(names(f.state->shownSeries()), (QStringList { "Alpha", "beta", "gamma" }));
        // Switching to rating starts descending: 9.5, 5, then x. That gives the same names as the
        // name sort, so the ascending() check is what shows the chip took effect.
        f.state->onSortChip(SeriesSort::rating);
        QVERIFY(!f.state->ascending());
        QCOMPARE(names(f.state->shownSeries()), (QStringList { "Alpha", "beta", "gamma" }));
        // The same chip again reverses the direction: x, 5, 9.5.
        f.state->onSortChip(SeriesSort::rating);
        QVERIFY(f.state->ascending());
        QCOMPARE(names(f.state->shownSeries()), (QStringList { "gamma", "beta", "Alpha" }));
        f.state->onSortChip(SeriesSort::name);
        QVERIFY(f.state->ascending());
        QCOMPARE(names(f.state->shownSeries()), (QStringList { "Alpha", "beta", "gamma" }));
    }

    void searchFiltersAndTopsUpFromTheCatalog()
    {
        ListFixture f;
        SeriesList series { makeSeries(1, "Spider-Man Tales", "1"), makeSeries(2, "Abcd One", "1"),
            makeSeries(3, "Abcd Two", "1"), makeSeries(4, "Abcd Three", "1"), makeSeries(5, "Abcd Four", "1"),
            makeSeries(6, "Abcd Five", "2"), makeSeries(7, "100%_Real", "2") };
        f.rig.fillCatalog({ makeCategory("1", "One"), makeCategory("2", "Two") }, series);
        f.open();
        // Under ALL every series is already loaded, so only a narrower category can reveal the
        // top-up. Category 1 holds five series, four of them starting with Abcd.
        waitForTask(f.state->selectCategory(makeCategory("1", "One")));

        // A space in the query matches the hyphen in the name.
        waitForTask(f.state->search("spider man"));
        QCOMPARE(names(f.state->shownSeries()), QStringList { "Spider-Man Tales" });
        waitForTask(f.state->search("Spider-Man"));
        QCOMPARE(names(f.state->shownSeries()), QStringList { "Spider-Man Tales" });

        // Two characters filter locally only; three with 4 local hits add the other category's series.
        waitForTask(f.state->search("ab"));
        QCOMPARE(f.state->shownSeries().size(), 4);
        // Abcd Five from category 2 is merged in name order, not appended, so it comes first.
        waitForTask(f.state->search("abc"));
        QCOMPARE(names(f.state->shownSeries()),
            (QStringList { "Abcd Five", "Abcd Four", "Abcd One", "Abcd Three", "Abcd Two" }));

        // The LIKE wildcards match themselves: "a%e" would otherwise find every "Abcd ...e".
        waitForTask(f.state->search("0%_"));
        QCOMPARE(names(f.state->shownSeries()), QStringList { "100%_Real" });
        waitForTask(f.state->search("a%e"));
        QVERIFY(f.state->shownSeries().isEmpty());

        // Clearing the search drops the topped-up hits and restores the five series of category 1.
        waitForTask(f.state->search(""));
        QCOMPARE(f.state->shownSeries().size(), 5);
    }

    void refusedCategoryKeepsTheGrid()
    {
        ListFixture f;
        f.rig.fillCatalog({ makeCategory("1", "Drama"), makeCategory("9", "Adults") },
            { makeSeries(1, "Harbour Lights", "1"), makeSeries(2, "Late Show", "9") });
        f.open();
        // An allowed selection comes first, so the later refusal has a category other than ALL to
        // fall back on.
        waitForTask(f.state->selectCategory(makeCategory("1", "Drama")));
        f.allow = false;
        waitForTask(f.state->selectCategory(makeCategory("9", "Adults")));
        // Both ids appear, so the second selection did reach the gate and was turned down there.
        QCOMPARE(f.asked, (QStringList { "1", "9" }));
        QCOMPARE(f.state->selectedCategory()->id, QStringLiteral("1"));
        QCOMPARE(names(f.state->shownSeries()), QStringList { "Harbour Lights" });
    }

    void failingLoadsKeepWhatWasShown()
    {
        ListFixture f;
        // The catalog is left empty, which forces the provider request that fails. Not even the
        // ALL entry is added then, and the loading flag must still be cleared.
        f.rig.provider.fail("get_series_categories", 500);
        f.open();
        QVERIFY(!f.state->loadingCategories());
        QVERIFY(f.state->categories().isEmpty());
        // With no categories nothing is selected, so selectedCategory() has to be tested before it
        // is dereferenced.
        QVERIFY(!f.state->selectedCategory());
    }
};

// Runs the slots under a QCoreApplication, with no GUI needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(SeriesListStateTest)
#include "tst_SeriesListState.moc"
