// The search screen's state over a real catalog file: the debounce, short queries, catalog or provider, the
// advisory chips, the shortened query line, late answers of an old query, and the hardware-typing window.
#include "library/HeldAdvisories.h"
#include "library/LibraryTestSupport.h"
#include "library/search/CatalogSearch.h"
#include "library/search/screen/AdvisoryChips.h"
#include "library/search/screen/SearchScreenState.h"
#include "support/FakeClock.h"
#include "support/LoadedMachine.h"
#include "support/TempAppFolders.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace std::chrono_literals;

QStringList names(const SearchResultList& hits)
{
    QStringList out;
    for (const SearchResult& hit : hits)
        out.append(hit.displayName);
    return out;
}

ContentAdvisory advisoryOf(const QString& category, const QString& description, qint64 yes, qint64 no)
{
    ContentAdvisory advisory;
    advisory.itemId = 7;
    advisory.answeredTopics = 5;
    advisory.warnings.append({ category, description, yes, no });
    return advisory;
}

// A provider whose live lists can be made to answer only after a while on the fake clock.
class SlowClient : public ListedClient
{
public:
    explicit SlowClient(FakeClock& clock)
        : m_clock(clock)
    {
    }
    int slowAnswers = 0; // how many of the next live-list answers wait a second

    QCoro::Task<LiveChannelList> getLiveStreams(bool refresh, std::optional<QString> id) override
    {
        if (slowAnswers > 0) {
            --slowAnswers;
            co_await m_clock.sleep(1s);
        }
        QCoro::Task<LiveChannelList> reading = ListedClient::getLiveStreams(refresh, id);
        co_return co_await std::move(reading);
    }

private:
    FakeClock& m_clock;
};

struct Rig
{
    TempAppFolders temp;
    CatalogDatabase database { temp.folders().support };
    CatalogSearch search { database, [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); } };
    FakeClock clock;
    std::shared_ptr<SlowClient> client = std::make_shared<SlowClient>(clock);
    HeldAdvisories enrichment;
    QHash<QString, ContentAdvisory>& advisories = enrichment.advisories;
    std::unique_ptr<SearchScreenState> state;
    int searchesStarted = 0;

    explicit Rig(bool filled = true)
    {
        if (filled) {
            writeCatalog(database,
                { fixtureChannel(1, QStringLiteral("Storm News HD")), fixtureChannel(2, QStringLiteral("Sky Sports")) },
                { fixtureMovie(10, QStringLiteral("Storm Rising")), fixtureMovie(11, QStringLiteral("Storm Chasers")),
                    fixtureMovie(12, QStringLiteral("Stormy Weather")),
                    fixtureMovie(13, QStringLiteral("The Harbor")) },
                { fixtureSeries(20, QStringLiteral("Storm Island"), QStringLiteral("Drama")) });
        }
        Category live;
        live.id = QStringLiteral("1");
        live.name = QStringLiteral("News");
        client->liveCategories = { live };
        client->channels.insert(QStringLiteral("1"), { fixtureChannel(1, QStringLiteral("Storm News HD")) });

        SearchScreenState::Services services;
        services.database = &database;
        services.search = &search;
        services.client = client;
        services.enrichment = &enrichment;
        services.clock = &clock;
        state = std::make_unique<SearchScreenState>(services);
        QObject::connect(state.get(), &SearchScreenState::changed, [this, wasSearching = false]() mutable {
            if (state->searching() && !wasSearching)
                ++searchesStarted;
            wasSearching = state->searching();
        });
        waitForTask(state->checkCatalogReady());
    }

    // Lets the debounce fire and the search it starts finish.
    bool settle()
    {
        clock.advance(SearchScreenState::debounce);
        return QTest::qWaitFor([this] { return !state->searching(); }, LoadedMachine::waitMs);
    }
};

} // namespace

class SearchScreenStateTest : public QObject
{
    Q_OBJECT

private slots:
    void typingSearchesOncePerPause()
    {
        Rig rig;
        QVERIFY(rig.state->catalogReady());
        rig.state->appendText(QStringLiteral("S"));
        rig.clock.advance(100ms);
        rig.state->appendText(QStringLiteral("to"));
        rig.clock.advance(349ms);
        QCOMPARE(rig.searchesStarted, 0);
        QCOMPARE(rig.state->area(), SearchScreenState::Area::noResults);
        rig.clock.advance(1ms);
        QCOMPARE(rig.searchesStarted, 1);
        // The search runs on a worker thread; on a busy machine it may be over before this line is reached.
        QVERIFY(rig.state->area() == SearchScreenState::Area::searching
            || rig.state->area() == SearchScreenState::Area::hits);
        QTRY_VERIFY(!rig.state->searching());
        QCOMPARE(rig.searchesStarted, 1);
        QCOMPARE(names(rig.state->filteredResults()),
            (QStringList { "Storm News HD", "Storm Rising", "Storm Chasers", "Stormy Weather", "Storm Island" }));
        QCOMPARE(rig.state->area(), SearchScreenState::Area::hits);
        QCOMPARE(rig.state->query(), QStringLiteral("Sto"));
    }

    // Under 2 characters once trimmed the hits are emptied; the area still says "No results" when the query as
    // typed has 2.
    void shortQueriesEmptyTheHits_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("area");
        QTest::newRow("a letter and a blank") << "a " << int(SearchScreenState::Area::noResults);
        QTest::newRow("one letter") << "a" << int(SearchScreenState::Area::prompt);
        QTest::newRow("empty") << "" << int(SearchScreenState::Area::prompt);
        QTest::newRow("blanks only") << "   " << int(SearchScreenState::Area::noResults);
    }
    void shortQueriesEmptyTheHits()
    {
        QFETCH(QString, query);
        QFETCH(int, area);
        Rig rig;
        rig.state->onQueryChanged(QStringLiteral("harbor"));
        QVERIFY(rig.settle());
        QCOMPARE(names(rig.state->results()), QStringList { "The Harbor" });
        rig.state->onQueryChanged(query);
        QVERIFY(rig.settle());
        QCOMPARE(rig.searchesStarted, 1);
        QVERIFY(rig.state->results().isEmpty());
        QVERIFY(rig.state->filteredResults().isEmpty());
        QCOMPARE(int(rig.state->area()), area);
    }

    // Backspace on an empty query changes nothing and starts nothing; Clear and Backspace otherwise edit the end.
    void editingTheQuery()
    {
        Rig rig;
        QSignalSpy changes(rig.state.get(), &SearchScreenState::changed);
        rig.state->deleteLastChar();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        rig.state->appendText(QStringLiteral("ab"));
        rig.state->appendText(QStringLiteral(" C"));
        rig.state->deleteLastChar();
        QCOMPARE(rig.state->query(), QStringLiteral("ab "));
        rig.state->clearQuery();
        QCOMPARE(rig.state->query(), QString());
        QCOMPARE(rig.clock.activeTimerCount(), 1);
    }

    // While the catalog is empty the provider is searched; a type chip searches at once.
    void emptyCatalogSearchesTheProviderAndChipsSearchAtOnce()
    {
        Rig rig(false);
        QVERIFY(!rig.state->catalogReady());
        rig.state->onQueryChanged(QStringLiteral("storm"));
        QVERIFY(rig.settle());
        QCOMPARE(names(rig.state->results()), QStringList { "Storm News HD" });
        QVERIFY(rig.client->asked.contains(QStringLiteral("live:1")));

        Rig filled;
        filled.state->onQueryChanged(QStringLiteral("storm"));
        QVERIFY(filled.settle());
        QVERIFY(filled.client->asked.isEmpty());
        waitForTask(filled.state->setTypeFilter(SearchType::series));
        QCOMPARE(filled.searchesStarted, 2);
        QCOMPARE(filled.state->typeFilter(), SearchType::series);
        QCOMPARE(names(filled.state->results()), QStringList { "Storm Island" });
        QCOMPARE(filled.state->results().first().label, QStringLiteral("Drama"));
    }

    // The engine's forms and keys are made when the screen finds a filled catalog, so that they are ready by the
    // first query; over an empty catalog (searched through the provider) the engine stays unused.
    void openingOverAFilledCatalogPreparesTheEngine()
    {
        Rig filled;
        QTRY_VERIFY(filled.search.creditIndex().isCurrent());
        QCOMPARE(filled.database.nameFormBuilds(), quint64(3));

        Rig empty(false);
        waitForTask(empty.search.prepareIfUsed());
        QCOMPARE(empty.database.nameFormBuilds(), quint64(0));
        QVERIFY(!empty.search.creditIndex().holdsKeys());
    }

    // The advisory chips hide and show listed hits at once, without a new search; a hit without a cached
    // advisory, or whose topic is not confirmed, stays.
    void advisoryChipsFilterWithoutSearching()
    {
        Rig rig;
        rig.advisories.insert(QStringLiteral("Storm Rising"),
            advisoryOf(QStringLiteral("Other"), QStringLiteral("A nude swimming scene"), 3, 1));
        rig.advisories.insert(QStringLiteral("Storm Chasers"),
            advisoryOf(QStringLiteral("Other"), QStringLiteral("Nude portrait"), 1, 1));
        rig.state->onQueryChanged(QStringLiteral("storm"));
        QVERIFY(rig.settle());
        const QStringList all = names(rig.state->filteredResults());
        QVERIFY(all.contains(QStringLiteral("Storm Rising")));

        rig.state->toggleAdvisory(QStringLiteral("Nudity"));
        QStringList without = all;
        without.removeAll(QStringLiteral("Storm Rising"));
        QCOMPARE(names(rig.state->filteredResults()), without);
        QCOMPARE(rig.state->excludedAdvisories(), QSet<QString> { QStringLiteral("Nudity") });
        rig.state->toggleAdvisory(QStringLiteral("Violence"));
        QCOMPARE(names(rig.state->filteredResults()), without);
        rig.state->toggleAdvisory(QStringLiteral("Nudity"));
        rig.state->toggleAdvisory(QStringLiteral("Violence"));
        QCOMPARE(names(rig.state->filteredResults()), all);
        QCOMPARE(rig.searchesStarted, 1);
        QCOMPARE(rig.clock.activeTimerCount(), 0);
    }

    void chipTests_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("LGBTQ+") << "LGBTQ+"
                                << "LGBTQ+"
                                << "" << true;
        QTest::newRow("Violence: bodily harm") << "Violence"
                                               << "Bodily Harm"
                                               << "" << true;
        QTest::newRow("Violence: other chip's category") << "Violence"
                                                         << "Sex"
                                                         << "" << false;
        QTest::newRow("Sexual Content") << "Sexual Content"
                                        << "Sex"
                                        << "" << true;
        QTest::newRow("Nudity by description") << "Nudity"
                                               << "Other"
                                               << "NUDE beach" << true;
        QTest::newRow("Substance: addiction") << "Substance Use"
                                              << "Addiction"
                                              << "" << true;
        QTest::newRow("Substance: a drink") << "Substance Use"
                                            << "Other"
                                            << "Drinks at a party" << true;
        QTest::newRow("Abuse") << "Abuse"
                               << "Abuse"
                               << "" << true;
        QTest::newRow("Abuse: violence is not abuse") << "Abuse"
                                                      << "Violence"
                                                      << "" << false;
    }
    void chipTests()
    {
        QFETCH(QString, chip);
        QFETCH(QString, category);
        QFETCH(QString, description);
        QFETCH(bool, hidden);
        QCOMPARE(AdvisoryChips::passes(advisoryOf(category, description, 2, 0), { chip }), !hidden);
        // Only a confirmed topic hides: more yes votes than no votes.
        QVERIFY(AdvisoryChips::passes(advisoryOf(category, description, 2, 2), { chip }));
        QVERIFY(AdvisoryChips::passes(advisoryOf(category, description, 2, 0), {}));
    }

    // Hits from a shortened query bring its line; a later search that matches as typed removes it.
    void shortenedQueryLine()
    {
        Rig rig;
        rig.state->onQueryChanged(QStringLiteral("harborx"));
        QVERIFY(rig.settle());
        QCOMPARE(rig.state->correctedQuery(), QStringLiteral("harbor"));
        QCOMPARE(names(rig.state->filteredResults()), QStringList { "The Harbor" });
        rig.state->onQueryChanged(QStringLiteral("harbor"));
        QVERIFY(rig.settle());
        QCOMPARE(rig.state->correctedQuery(), QString());
    }

    // A search that ends after a later one started hands over nothing: the hits are the latest query's.
    void lateAnswersOfAnOldQueryAreDropped()
    {
        Rig rig(false);
        rig.client->slowAnswers = 1;
        rig.state->onQueryChanged(QStringLiteral("storm"));
        rig.clock.advance(SearchScreenState::debounce);
        QVERIFY(rig.state->searching());
        QVERIFY(rig.clock.waitForActiveTimers(1));
        rig.state->onQueryChanged(QStringLiteral("sky"));
        rig.clock.advance(SearchScreenState::debounce);
        QTRY_VERIFY(!rig.state->searching());
        QVERIFY(rig.state->results().isEmpty());
        QCOMPARE(rig.state->area(), SearchScreenState::Area::noResults);
        // The slow answer for "storm" arrives now and is dropped.
        rig.clock.advance(1s);
        QTest::qWait(50);
        QVERIFY(rig.state->results().isEmpty());
        QVERIFY(!rig.state->searching());
        QCOMPARE(rig.state->query(), QStringLiteral("sky"));
    }

    void hardwareTypingCountsForThreeSeconds()
    {
        Rig rig;
        QVERIFY(!rig.state->typedRecently());
        rig.state->noteHardwareKey();
        QVERIFY(rig.state->typedRecently());
        rig.clock.advance(2999ms);
        QVERIFY(rig.state->typedRecently());
        rig.clock.advance(1ms);
        QVERIFY(!rig.state->typedRecently());
    }
};

QTEST_MAIN(SearchScreenStateTest)
#include "tst_SearchScreenState.moc"
