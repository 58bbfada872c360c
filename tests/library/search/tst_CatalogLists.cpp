// The lists' one reader over a real catalog file and a listed provider: where a list comes from (the catalog, or
// the provider where the catalog has no rows), the provider's full lists asked category by category in groups,
// and a full series read that reports each group and stops once nobody listens.
#include "core/catalog/names/CatalogNameRules.h"
#include "library/LibraryTestSupport.h"
#include "library/search/CatalogLists.h"
#include "support/TempAppFolders.h"

#include <QTest>

namespace {

Category category(const QString& id)
{
    Category made;
    made.id = id;
    made.name = QStringLiteral("Category ") + id;
    return made;
}

// Puts the ALL entry first and then ids "1" to the count, as a playlist's category list looks. The
// requests expected for ALL name just the numbered ones, so the reader has to pass over its own
// ALL entry.
CategoryList categories(int count)
{
    CategoryList made { category(CatalogLists::allCategoryId) };
    for (int i = 1; i <= count; ++i)
        made.append(category(QString::number(i)));
    return made;
}

// Is both a QObject, so that its end can be noticed through a QPointer, and the receiver of the
// reports.
struct Listener : QObject, SeriesArrivals
{
    QList<int> sizes; // the series known at each report
    // Deletes the listener inside its first report, so one with this set must be made with new and
    // have no other owner.
    bool leaveAtFirst = false;

    void seriesSoFar(const SeriesList& soFar) override
    {
        // The size is noted before the listener may delete itself; no member may be touched after
        // that.
        sizes.append(int(soFar.size()));
        if (leaveAtFirst)
            delete this;
    }
};

} // namespace

class CatalogListsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempAppFolders> m_temp;
    std::unique_ptr<CatalogDatabase> m_database;
    std::shared_ptr<ListedClient> m_client;

private slots:
    void init()
    {
        // The name rules are static and shared by the whole process, so each row begins without
        // any.
        CatalogNameRules::clear();
        m_temp = std::make_unique<TempAppFolders>();
        m_database = std::make_unique<CatalogDatabase>(m_temp->folders().support);
        m_client = std::make_shared<ListedClient>();
        // Gives categories 1 to 7 one film and one series each: category 3 holds film 103 and
        // series 203. Seven is more than one group of five requests, so a full read needs a second
        // group.
        for (int i = 1; i <= 7; ++i) {
            const QString id = QString::number(i);
            m_client->movies.insert(id, { fixtureMovie(100 + i, QStringLiteral("Provider film ") + id, id) });
            Series series = fixtureSeries(200 + i, QStringLiteral("Provider show ") + id);
            series.categoryId = id;
            m_client->series.insert(id, { series });
        }
        // These ids differ from the "1" and "2" that a test later writes to the catalog, so the
        // first id of a list tells which source answered.
        m_client->vodCategories = { category(QStringLiteral("9")) };
        m_client->seriesCategories = { category(QStringLiteral("8")) };
    }

    void movieListsComeFromTheCatalogElseTheProvider_data()
    {
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<bool>("catalogued"); // the catalog holds a film of category 1
        QTest::addColumn<int>("failFrom"); // the provider's first failing request; -1 none
        QTest::addColumn<bool>("fromCatalog");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("names");

        QStringList everyCategory;
        QStringList everyFilm;
        for (int i = 1; i <= 7; ++i) {
            everyCategory.append(QStringLiteral("vod:%1").arg(i));
            everyFilm.append(QStringLiteral("Provider film %1").arg(i));
        }
        QTest::newRow("a catalogued category is read from the catalog")
            << "1" << true << -1 << true << QStringList {} << QStringList {};
        QTest::newRow("ALL with catalog rows is read from the catalog")
            << CatalogLists::allCategoryId << true << -1 << true << QStringList {} << QStringList {};
        // The catalog has a film, but of category 1; the choice falls for the category asked, not
        // for the catalog as a whole.
        QTest::newRow("a category the catalog lacks is the provider's")
            << "3" << true << -1 << false << QStringList { "vod:3" } << QStringList { "Provider film 3" };
        QTest::newRow("ALL of an empty catalog asks every category in order")
            << CatalogLists::allCategoryId << false << -1 << false << everyCategory << everyFilm;
        // The sixth request (the second group's first) fails, and so does every one after it.
        QTest::newRow("failing requests of ALL count as empty lists")
            << CatalogLists::allCategoryId << false << 5 << false << everyCategory.mid(0, 5) << everyFilm.mid(0, 5);
    }

    void movieListsComeFromTheCatalogElseTheProvider()
    {
        QFETCH(QString, categoryId);
        QFETCH(bool, catalogued);
        QFETCH(int, failFrom);
        QFETCH(bool, fromCatalog);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, names);
        if (catalogued)
            writeCatalog(*m_database, {}, { fixtureMovie(1, QStringLiteral("Catalogued"), QStringLiteral("1")) });
        // Requests count from 0, so 5 lets five through and fails the sixth; -1 fails none.
        m_client->failFromRequest = failFrom;
        CatalogLists lists(m_database.get(), m_client);

        const std::optional<MovieList> answer
            = waitForTask(lists.providerMoviesUnlessCatalogued(categoryId, categories(7)));
        // No value means that the catalog has the rows and the caller should read them there; an
        // empty list would instead be the provider's answer.
        QCOMPARE(!answer.has_value(), fromCatalog);
        QCOMPARE(m_client->asked, asked);
        QStringList shown;
        for (const Movie& movie : answer.value_or(MovieList {}))
            shown.append(movie.name);
        QCOMPARE(shown, names);
    }

    void categoriesComeFromTheCatalogElseTheProvider()
    {
        // One reader serves both halves of the test: it must look at the catalog anew at each
        // call, or the rows written below would not replace the provider's answer.
        CatalogLists lists(m_database.get(), m_client);
        QCOMPARE(waitForTask(lists.movieCategories()).value(0).id, QStringLiteral("9"));
        QCOMPARE(waitForTask(lists.seriesCategories()).value(0).id, QStringLiteral("8"));

        waitForTask(m_database->runBatch(
            CatalogTables::categoryBatch({ category(QStringLiteral("1")) }, QStringLiteral("vod"))));
        waitForTask(m_database->runBatch(
            CatalogTables::categoryBatch({ category(QStringLiteral("2")) }, QStringLiteral("series"))));
        QCOMPARE(waitForTask(lists.movieCategories()).value(0).id, QStringLiteral("1"));
        QCOMPARE(waitForTask(lists.seriesCategories()).value(0).id, QStringLiteral("2"));

        // Without a provider an empty catalog has no lists at all.
        CatalogLists offline(m_database.get(), nullptr);
        QVERIFY(waitForTask(offline.categorySeries(QStringLiteral("5"))).isEmpty());
        // The arrow needs an answer that holds a list: with no catalog rows and no provider the
        // result is an empty list, not a missing value.
        QVERIFY(waitForTask(offline.providerMoviesUnlessCatalogued(QStringLiteral("5"), {}))->isEmpty());
    }

    void everySeriesArrivesGroupByGroupWhileListened()
    {
        CatalogLists lists(m_database.get(), m_client);
        Listener listener;
        // The listener goes in twice, first as the object whose life is watched and then as the
        // receiver of the reports.
        const SeriesList all = waitForTask(lists.allSeries(categories(7), &listener, &listener));
        QCOMPARE(all.size(), 7);
        // Reports are cumulative: five series after the first group, then seven once the remaining
        // two categories are in, not two.
        QCOMPARE(listener.sizes, (QList<int> { 5, 7 }));

        // Once the listener is gone, the next group is never asked for.
        m_client->asked.clear();
        auto* leaving = new Listener;
        leaving->leaveAtFirst = true;
        QPointer<QObject> guard(leaving);
        QCoro::Task<SeriesList> reading = lists.allSeries(categories(7), guard, leaving);
        const SeriesList partial = waitForTask(std::move(reading));
        // The guard is cleared by the deletion inside the first report. That group's five series
        // are still handed back, while categories 6 and 7 are not asked.
        QVERIFY(!guard);
        QCOMPARE(m_client->asked.size(), 5);
        QCOMPARE(partial.size(), 5);
    }
};

QTEST_GUILESS_MAIN(CatalogListsTest)
#include "tst_CatalogLists.moc"
