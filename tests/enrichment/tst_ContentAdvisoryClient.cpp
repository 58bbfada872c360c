/*
 * Follows an advisory from the request through the memory cache and the preference cache into a
 * later run of the program. Each test starts a fixture with its own local service, preferences and
 * a clock that moves by hand. The service counts its requests, and that count is how the tests
 * tell a cached answer from a new one. A second app made from the same fixture stands for a
 * restart: it shares the preferences but begins with an empty memory cache, which preloadCache()
 * fills.
 */
#include "EnrichmentTestSupport.h"
#include "support/TaskWait.h"

#include <QTest>

// Lets the fault table carry this struct in a column.
Q_DECLARE_METATYPE(enrichd::ServiceFault)

namespace {

constexpr qint64 dayMs = 24 * 60 * 60 * 1000;

} // namespace

class TestContentAdvisoryClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void advisoriesWithGroupsAndAgeLabels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("tmdb");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("topics");
        QTest::addColumn<QString>("label");
        // The tmdb number 0 means none, so the request holds just the id and the title.
        QTest::newRow("by IMDb id") << "tt0113277"
                                    << "Heat" << qint64(0) << QByteArray("/v1/warnings?imdb=tt0113277&title=Heat") << 2
                                    << "13+";
        // An id of this form is not sent as an IMDb id. The number in the request comes from the
        // separate tmdb argument, while the whole id still serves as the cache key.
        QTest::newRow("ten groups of a series")
            << "tmdb:t:7308"
            << "Harbour Lights" << qint64(7308) << QByteArray("/v1/warnings?tmdb=7308&title=Harbour+Lights") << 10
            << "18+";
        // With no id the title has to find the entry. The year leaves the brackets and becomes a
        // parameter of its own, and the tag is dropped.
        QTest::newRow("sex and nudity, title with a year and a tag")
            << ""
            << "The Lantern Keeper (2018) VOSTFR" << qint64(0)
            << QByteArray("/v1/warnings?title=The+Lantern+Keeper&year=2018") << 2 << "18+";
        // The language tags go inside words too, so only the id finds this one.
        QTest::newRow("romance") << "tt7300003"
                                 << "Devotion" << qint64(0) << QByteArray("/v1/warnings?imdb=tt7300003&title=De+tion")
                                 << 1 << "16+";
        QTest::newRow("LGBTQ+") << ""
                                << "|EN| Northbound" << qint64(0) << QByteArray("/v1/warnings?title=Northbound") << 1
                                << "16+";
        // An advisory without topics still has data, because enough questions were answered about
        // the title.
        QTest::newRow("nothing reported, many answers")
            << "tt7300002"
            << "Up" << qint64(0) << QByteArray("/v1/warnings?imdb=tt7300002&title=Up") << 0 << "All Ages";
    }

    void advisoriesWithGroupsAndAgeLabels()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(qint64, tmdb);
        QFETCH(QByteArray, target);
        QFETCH(int, topics);
        QFETCH(QString, label);
        EnrichmentFixture f;
        ContentAdvisoryClient& client = f.enrichment->advisories();
        // An empty id column stands for a call without an id.
        const std::optional<QString> given = id.isEmpty() ? std::nullopt : std::optional(id);
        const auto advisory = waitForTask(client.fetch(given, title, tmdb));
        QVERIFY(advisory);
        QVERIFY(advisory->hasData());
        QCOMPARE(advisory->warnings.size(), topics);
        QCOMPARE(advisory->ageBucket(), label);
        // The whole list of targets is compared, so a second request would fail here as well as a
        // wrong one.
        QCOMPARE(f.targets("/v1/warnings"), (QList<QByteArray> { target }));
        // Memory first, then the preference cache under "cw_" and the key.
        const QString key = id.isEmpty() ? title : id;
        // The key is the id, or without one the title as it was given, not the cleaned one: "|EN|
        // Northbound" is stored under "cw_|EN| Northbound".
        QCOMPARE(client.cached(key), advisory);
        QVERIFY(f.preferences->getString(QStringLiteral("cw_") + key));
        // The second fetch returns an equal advisory, and the count below stays at 1.
        QCOMPARE(waitForTask(client.fetch(given, title, tmdb)), advisory);
        QCOMPARE(f.service.requestCount("/v1/warnings"), 1);
    }

    void unknownTitleHasNoDataAndIsAskedAgain()
    {
        EnrichmentFixture f;
        ContentAdvisoryClient& client = f.enrichment->advisories();
        const auto none = waitForTask(client.fetch(QStringLiteral("imdb-less"), QStringLiteral("Nothing Like It"), 0));
        // An unknown title gives an advisory with item id 0, not an empty optional. The empty
        // optional is what a failed request or one with nothing to ask gives.
        QVERIFY(none);
        QCOMPARE(none->itemId, 0);
        QVERIFY(!none->hasData());
        QCOMPARE(none->ageBucket(), QStringLiteral("Not rated"));
        // A non-"tt" id is not sent, but it is the key.
        QCOMPARE(f.targets("/v1/warnings"), (QList<QByteArray> { "/v1/warnings?title=Nothing+Like+It" }));
        // Nothing was written to the preferences, and the same fetch below brings the count to 2.
        QVERIFY(!f.preferences->getString(QStringLiteral("cw_imdb-less")));
        waitForTask(client.fetch(QStringLiteral("imdb-less"), QStringLiteral("Nothing Like It"), 0));
        QCOMPARE(f.service.requestCount("/v1/warnings"), 2);
        // Nothing to ask: no request, none remembered.
        QCOMPARE(waitForTask(client.fetch(std::nullopt, QStringLiteral("|EN| HD"), 0)), std::nullopt);
        QCOMPARE(f.service.requestCount("/v1/warnings"), 2);
    }

    void preferenceCacheSurvivesARestartForSevenDays()
    {
        EnrichmentFixture f;
        QVERIFY(waitForTask(f.enrichment->advisories().fetch(QStringLiteral("tt0113277"), QStringLiteral("Heat"), 0)));
        const QString stored = *f.preferences->getString(QStringLiteral("cw_tt0113277"));
        // The names and the order of the fields are fixed here. Entries from earlier runs are read
        // back by these names, so renaming one affects advisories that users already have stored.
        QVERIFY(stored.startsWith(QStringLiteral(
            R"({"title":"Heat","itemId":101,"answeredTopics":31,"warnings":[{"category":"Violence","description":"Shoot-outs in the street","yesVotes":12,"noVotes":2})")));
        // The time comes from the fixture's clock, which has not moved yet, and it is the last
        // field.
        QVERIFY(stored.endsWith(QStringLiteral(R"("cachedAt":%1})").arg(vectorTimeMs)));

        // The next run: the preload fills the memory cache, so the search can filter without a request.
        f.clock.advance(std::chrono::milliseconds(6 * dayMs));
        auto restarted = f.makeApp(EnrichmentConfig::fromValues(f.service.url().toString(), testSigningKey));
        // A new app knows nothing until the preload: cached() looks in memory and does not fall
        // back to the preferences.
        QCOMPARE(restarted->advisories().cached(QStringLiteral("tt0113277")), std::nullopt);
        restarted->advisories().preloadCache();
        QCOMPARE(restarted->advisories().cached(QStringLiteral("tt0113277"))->ageBucket(), QStringLiteral("13+"));
        QVERIFY(waitForTask(restarted->advisories().fetch(QStringLiteral("tt0113277"), QStringLiteral("Heat"), 0)));
        // Six days on, the fetch was answered without the service.
        QCOMPARE(f.service.requestCount("/v1/warnings"), 1);

        // Eight days on, the entry is stale: ignored, not deleted, and the service is asked again.
        f.clock.advance(std::chrono::milliseconds(2 * dayMs));
        auto later = f.makeApp(EnrichmentConfig::fromValues(f.service.url().toString(), testSigningKey));
        later->advisories().preloadCache();
        QCOMPARE(later->advisories().cached(QStringLiteral("tt0113277")), std::nullopt);
        // Reading the preferences directly applies the same age limit, so a stale entry cannot
        // come in this way either.
        QCOMPARE(later->advisories().loadCached(QStringLiteral("tt0113277")), std::nullopt);
        QVERIFY(waitForTask(later->advisories().fetch(QStringLiteral("tt0113277"), QStringLiteral("Heat"), 0)));
        QCOMPARE(f.service.requestCount("/v1/warnings"), 2);
    }

    // Lists of hits know titles only: an advisory fetched under an id is found by the title it was fetched with,
    // in this run and, through the preference cache, in the next one; the service's own title finds it too.
    void advisoriesKeptUnderAnIdAreFoundByTitle()
    {
        EnrichmentFixture f;
        ContentAdvisoryClient& client = f.enrichment->advisories();
        QCOMPARE(client.cachedForTitle(QStringLiteral("Heat (1995)")), std::nullopt);
        const auto fetched = waitForTask(client.fetch(QStringLiteral("tt0113277"), QStringLiteral("Heat (1995)"), 0));
        QVERIFY(fetched && fetched->hasData());
        QCOMPARE(client.cachedForTitle(QStringLiteral("Heat (1995)")), fetched);
        // The title must match exactly, letter case included.
        QCOMPARE(client.cachedForTitle(QStringLiteral("heat (1995)")), std::nullopt);
        // A title fetched without an id is its own key.
        const auto byTitle = waitForTask(client.fetch(std::nullopt, QStringLiteral("|EN| Northbound"), 0));
        QCOMPARE(client.cachedForTitle(QStringLiteral("|EN| Northbound")), byTitle);

        auto restarted = f.makeApp(EnrichmentConfig::fromValues(f.service.url().toString(), testSigningKey));
        ContentAdvisoryClient& next = restarted->advisories();
        // Looking up by title also needs the preload after a restart.
        QCOMPARE(next.cachedForTitle(QStringLiteral("Heat (1995)")), std::nullopt);
        next.preloadCache();
        QCOMPARE(next.cachedForTitle(QStringLiteral("Heat (1995)"))->ageBucket(), QStringLiteral("13+"));
        // The fetch was made with "Heat (1995)" while the service calls the title "Heat". After
        // the preload both names lead to the same entry.
        QCOMPARE(next.cachedForTitle(QStringLiteral("Heat"))->ageBucket(), QStringLiteral("13+"));
        QCOMPARE(next.cachedForTitle(QStringLiteral("|EN| Northbound")), byTitle);
        // The two requests are those of the first run; the restarted app added none.
        QCOMPARE(f.service.requestCount("/v1/warnings"), 2);
    }

    void unreadableCacheEntriesCountAsMissing()
    {
        EnrichmentFixture f;
        // Three entries, each worse or better than the next: one is not JSON, one lacks its
        // warnings, and one lacks optional fields only. The last two carry the clock's current
        // time, so age cannot be the reason for refusing them.
        f.preferences->setString(QStringLiteral("cw_a"), QStringLiteral("not json"));
        f.preferences->setString(
            QStringLiteral("cw_b"), QStringLiteral(R"({"itemId":3,"cachedAt":%1})").arg(vectorTimeMs));
        f.preferences->setString(QStringLiteral("cw_c"),
            QStringLiteral(R"({"itemId":3,"warnings":[{"category":"Sex","yesVotes":2}],"cachedAt":%1})")
                .arg(vectorTimeMs));
        ContentAdvisoryClient& client = f.enrichment->advisories();
        QCOMPARE(client.loadCached(QStringLiteral("a")), std::nullopt);
        QCOMPARE(client.loadCached(QStringLiteral("b")), std::nullopt);
        const auto read = client.loadCached(QStringLiteral("c"));
        QVERIFY(read);
        // The missing count of answers reads as 1 and not 0, while the missing title and
        // description read as empty strings.
        QCOMPARE(read->answeredTopics, 1);
        QCOMPARE(read->title, QString());
        QCOMPARE(read->warnings.first().description, QString());
        // A bad entry does not stop the preload: "c" is loaded although "a" cannot be read.
        client.preloadCache();
        QVERIFY(client.cached(QStringLiteral("c")));
        QVERIFY(!client.cached(QStringLiteral("a")));
    }

    void aFailingServiceCostsTheTimeOutAndShowsNothing_data()
    {
        QTest::addColumn<enrichd::ServiceFault>("fault");
        QTest::newRow("hang") << enrichd::ServiceFault { .hang = true };
        // The delay is well above both the 400 ms time-out and the 1500 ms bound, so waiting for
        // this answer would fail the test.
        QTest::newRow("slower than the time-out") << enrichd::ServiceFault { .delayMs = 2000 };
        QTest::newRow("garbage") << enrichd::ServiceFault { .garbage = true };
        QTest::newRow("server error") << enrichd::ServiceFault { .status = 500 };
        QTest::newRow("refused") << enrichd::ServiceFault { .status = 401 };
    }

    void aFailingServiceCostsTheTimeOutAndShowsNothing()
    {
        QFETCH(enrichd::ServiceFault, fault);
        EnrichmentFixture f;
        // The time-out is shortened before the fetch, so that the rows that never answer in time
        // end quickly.
        f.enrichment->access().timeouts().warnings = 400ms;
        f.service.setFault(QStringLiteral("/v1/warnings"), fault);
        QElapsedTimer elapsed;
        elapsed.start();
        const auto advisory
            = waitForTask(f.enrichment->advisories().fetch(QStringLiteral("tt0113277"), QStringLiteral("Heat"), 0));
        // The bound leaves room for a slow machine above 400 ms but stays below the 2000 ms of the
        // slow row.
        QVERIFY2(elapsed.elapsed() < 1500, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(advisory, std::nullopt);
        // A failure leaves no trace in memory or in the preferences; otherwise a short outage
        // would hide the warnings for as long as the entry lasted.
        QCOMPARE(f.enrichment->advisories().cached(QStringLiteral("tt0113277")), std::nullopt);
        QVERIFY(!f.preferences->getString(QStringLiteral("cw_tt0113277")));
        // The next fetch asks again.
        f.service.clearFaults();
        QVERIFY(waitForTask(f.enrichment->advisories().fetch(QStringLiteral("tt0113277"), QStringLiteral("Heat"), 0)));
    }
};

QTEST_GUILESS_MAIN(TestContentAdvisoryClient)
#include "tst_ContentAdvisoryClient.moc"
