/*
 * Covers the lookup of titles and of a person's credits, from cleaning a catalog name to reading
 * the JSON and caching the result. An answer, even one that says the title is unknown, is
 * remembered, while a failure is forgotten so that the next call asks again. Most tests prove this
 * by counting the requests that reach the fixture's local service, after setting a fault on one
 * path where they need a failure. The last tests cover closing the subsystem with a request still
 * open, and running without a signing key.
 */
#include "EnrichmentTestSupport.h"
#include "enrichment/TitleCleaning.h"
#include "support/TaskWait.h"

#include <QTest>

namespace {

// Malformed text would throw in parse(), so the literals must be valid JSON. An empty result then
// means that the title reader refused the content.
std::optional<EnrichedTitle> fromJson(const char* text)
{
    return EnrichedTitle::fromJson(nlohmann::ordered_json::parse(text));
}

} // namespace

class TestEnrichmentClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleaningCatalogTitles_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("country marker and stars") << "|FR| ★ Le Film ✪"
                                                  << "Le Film";
        QTest::newRow("release words, any case") << "The Film multi VOSTFR Hd 4K"
                                                 << "The Film";
        // Release words go only when they stand alone. The cleaning for advisories differs: it
        // takes its tags out of the middle of words as well.
        QTest::newRow("words inside words stay") << "Hdtv Vortex"
                                                 << "Hdtv Vortex";
        QTest::newRow("dub and sub marks") << "Film_MSUB!dub"
                                           << "Film";
        // The mark goes together with its brackets and inner blanks, and the gap closes to one
        // space.
        QTest::newRow("language mark in brackets") << "Film ( fr ) 2"
                                                   << "Film 2";
        QTest::newRow("leading prefix with a dash") << "EN - Film"
                                                    << "Film";
        // Everything from the episode mark on is dropped, the episode's own name included.
        QTest::newRow("episode tail") << "Show - S01E02 - Pilot"
                                      << "Show";
        QTest::newRow("nothing left") << "|EN| HD"
                                      << "";
    }

    void cleaningCatalogTitles()
    {
        QFETCH(QString, raw);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanTitleForEnrichment(raw), cleaned);
    }

    void readingTitleObjects()
    {
        // One object holds many edge cases. The id 7308.0 is a whole number written as a decimal,
        // and with no IMDb id it becomes "tmdb:t:7308". A runtime of 0 counts as unknown, the
        // empty genre and the unnamed cast member are dropped, the genre 3 becomes text, and the
        // missing language reads as "en-US".
        const auto series = fromJson(R"({"tmdb_id":7308.0,"media_type":"tv","title":"Harbour Lights",
            "release_date":"2014-10-02","status":"Ended","end_date":"2019-06-20","runtime_minutes":0,
            "genres":["Crime","",3],"cast":[{"name":"Jonah Pike","character":"Quinn"},{"name":""}],"rating":8})");
        QVERIFY(series);
        QCOMPARE(series->id, QStringLiteral("tmdb:t:7308"));
        QCOMPARE(series->kind, QStringLiteral("tvSeries"));
        QCOMPARE(series->language, QStringLiteral("en-US"));
        QCOMPARE(series->year, 2014);
        QCOMPARE(series->endYear, 2019);
        QCOMPARE(series->runtimeSeconds, std::nullopt);
        QCOMPARE(series->genres, (QStringList { "Crime", "3" }));
        QCOMPARE(series->cast.size(), 1);
        QCOMPARE(series->posterUrl, std::nullopt);

        // An end date is ignored while the series is still returning; the ended one above gives
        // 2019.
        const auto returning = fromJson(R"({"media_type":"tv","status":"Returning Series","end_date":"2024-01-01"})");
        QCOMPARE(returning->endYear, std::nullopt);
        // The IMDb id wins over the tmdb number, 95 minutes become 5700 seconds, and a date too
        // short to hold a year gives 0.
        const auto movie = fromJson(R"({"imdb_id":"tt1","tmdb_id":5,"runtime_minutes":95,"release_date":"19"})");
        QCOMPARE(movie->id, QStringLiteral("tt1"));
        QCOMPARE(movie->runtimeSeconds, 5700);
        QCOMPARE(movie->year, 0);
        // Without a media type the title counts as a movie, hence the "m".
        QCOMPARE(fromJson(R"({"tmdb_id":12})")->id, QStringLiteral("tmdb:m:12"));
        // A number or a list of another type gives no title at all.
        QVERIFY(!fromJson(R"({"tmdb_id":"949"})"));
        QVERIFY(!fromJson(R"({"genres":"Drama"})"));
        QVERIFY(!fromJson(R"({"cast":["Ada"]})"));
        QVERIFY(!fromJson(R"({"rating":"7"})"));
    }

    void enrichAsksTheServiceOnce_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tmdbId");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("imdbId");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("id");
        // Without a type the request asks for "multi", and the language is sent in every row.
        QTest::newRow("by IMDb id") << ""
                                    << ""
                                    << "" << 0 << "tt0113277"
                                    << QByteArray("/v1/enrich?type=multi&imdb_id=tt0113277&language=en-US")
                                    << "tt0113277";
        // The search goes by tmdb number, but the result carries the IMDb id that the service
        // knows.
        QTest::newRow("by tmdb id and type")
            << ""
            << "7308"
            << "tv" << 0 << "" << QByteArray("/v1/enrich?type=tv&tmdb_id=7308&language=en-US") << "tt7300008";
        // The number alone would be ambiguous, so the type in the request decides which title
        // comes back.
        QTest::newRow("a tmdb number two kinds share")
            << ""
            << "5150"
            << "tv" << 0 << "" << QByteArray("/v1/enrich?type=tv&tmdb_id=5150&language=en-US") << "tt7300007";
        // The year in brackets is cut from the title and sent on its own, without a hint from the
        // caller.
        QTest::newRow("title with its year in brackets")
            << "Heat (1995)"
            << ""
            << "movie" << 0 << "" << QByteArray("/v1/enrich?type=movie&title=Heat&year=1995&language=en-US")
            << "tt0113277";
        QTest::newRow("year hint picks the other Heat")
            << "Heat"
            << ""
            << "movie" << 2013 << "" << QByteArray("/v1/enrich?type=movie&title=Heat&year=2013&language=en-US")
            << "tt7300010";
        // Four inputs are dropped here: "12a" is not a number, "0113277" lacks its "tt", "series"
        // is no known type and becomes "multi", and 1850 is no usable year. What is left is the
        // cleaned title.
        QTest::newRow("a given year 1850 is ignored")
            << "|EN| Glass Orchard HD"
            << "12a"
            << "series" << 1850 << "0113277" << QByteArray("/v1/enrich?type=multi&title=Glass+Orchard&language=en-US")
            << "tmdb:m:7305";
    }

    void enrichAsksTheServiceOnce()
    {
        QFETCH(QString, title);
        QFETCH(QString, tmdbId);
        QFETCH(QString, type);
        QFETCH(int, year);
        QFETCH(QString, imdbId);
        QFETCH(QByteArray, target);
        QFETCH(QString, id);
        EnrichmentFixture f;
        EnrichmentClient& client = f.enrichment->titles();
        // A year of 0 in the table means that no hint is given.
        const EnrichOptions options { tmdbId, type, year ? std::optional<int>(year) : std::nullopt, imdbId };
        const auto found = waitForTask(client.enrich(title, options));
        QVERIFY(found);
        QCOMPARE(found->id, id);
        QCOMPARE(f.targets("/v1/enrich"), (QList<QByteArray> { target }));
        // Cached by key and by id: neither asks again.
        QCOMPARE(waitForTask(client.enrich(title, options)), found);
        // The result is stored under its own id as well as under the query, so a lookup by id
        // finds a title that was first found by name.
        QCOMPARE(waitForTask(client.enrichById(id)), found);
        QCOMPARE(f.service.requestCount("/v1/enrich"), 1);
    }

    void detailsOfATitle()
    {
        EnrichmentFixture f;
        const auto heat = waitForTask(f.enrichment->titles().enrich(QStringLiteral("Heat (1995)")));
        QVERIFY(heat);
        QCOMPARE(heat->title, QStringLiteral("Heat"));
        QCOMPARE(heat->tmdbId, 949);
        // The service counts in minutes and the title in seconds.
        QCOMPARE(heat->runtimeSeconds, 170 * 60);
        QCOMPARE(heat->director, QStringLiteral("Mara Quill"));
        QCOMPARE(heat->cast.first().name, QStringLiteral("Ada Vance"));
        QCOMPARE(heat->genres, (QStringList { "Crime", "Drama", "Thriller" }));
        QCOMPARE(heat->posterUrl, QStringLiteral("https://img.kelvora.example/p/heat.jpg"));

        // The synopsis in the user's language when the service has one.
        f.preferences->setString(QStringLiteral("metadata_language"), QStringLiteral("fr_FR"));
        // Both the language and the title are cached. Without the reset the second call would
        // return the English copy from above.
        f.enrichment->resetEnrichmentCaches();
        const auto french = waitForTask(f.enrichment->titles().enrich(QStringLiteral("Heat (1995)")));
        QCOMPARE(french->language, QStringLiteral("fr-FR"));
        QVERIFY(french->overview->startsWith(QStringLiteral("Deux hommes")));
    }

    void unknownTitleIsRememberedFailuresAreNot()
    {
        EnrichmentFixture f;
        EnrichmentClient& client = f.enrichment->titles();
        QCOMPARE(waitForTask(client.enrich(QStringLiteral("No Such Film"))), std::nullopt);
        // "Not found" is a proper answer and is kept, so the second call sends nothing.
        QCOMPARE(waitForTask(client.enrich(QStringLiteral("No Such Film"))), std::nullopt);
        QCOMPARE(f.service.requestCount("/v1/enrich"), 1);
        QCOMPARE(f.service.requests().constLast().status, 404);

        // The time-out is shortened for the hanging request below, and the limit of 3000 ms shows
        // that the wait did end.
        f.enrichment->access().timeouts().titles = 300ms;
        f.service.setFault(QStringLiteral("/v1/enrich"), enrichd::ServiceFault { .hang = true });
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(waitForTask(client.enrichById(QStringLiteral("tt7300002"))), std::nullopt);
        QVERIFY(elapsed.elapsed() < 3000);
        f.service.clearFaults();
        // Asked again after the time-out, by id too.
        const auto up = waitForTask(client.enrichById(QStringLiteral("tt7300002")));
        QVERIFY(up);
        QCOMPARE(up->title, QStringLiteral("Up"));
        // One request for the unknown title, one that hung and one that succeeded. The hung one
        // counts since it did reach the service.
        QCOMPARE(f.service.requestCount("/v1/enrich"), 3);
    }

    void failingAnswersShowNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("garbage");
        QTest::newRow("server error") << 500 << QByteArray() << false;
        QTest::newRow("garbage") << 0 << QByteArray() << true;
        // Valid JSON with an id of the wrong type. When a body is given, the service sends that
        // body in place of its own answer.
        QTest::newRow("wrong types") << 0 << QByteArray(R"({"tmdb_id":"949","title":"Heat"})") << true;
        // The brackets match, so this is well-formed JSON; it is refused for its depth of 200.
        QTest::newRow("nested too deep") << 0 << QByteArray(200, '[') + QByteArray(200, ']') << true;
    }

    void failingAnswersShowNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, garbage);
        EnrichmentFixture f;
        // The values are given by position, so this line depends on the order of the fields in
        // ServiceFault.
        f.service.setFault(QStringLiteral("/v1/enrich"), enrichd::ServiceFault { status, body, garbage });
        QCOMPARE(waitForTask(f.enrichment->titles().enrich(QStringLiteral("Heat"))), std::nullopt);
        f.service.clearFaults();
        QVERIFY(waitForTask(f.enrichment->titles().enrich(QStringLiteral("Heat"))));
        // The failed call and the good one each sent a request, so the failure was not kept.
        QCOMPARE(f.service.requestCount("/v1/enrich"), 2);
    }

    void titlesWithNothingToAskSendNothing()
    {
        EnrichmentFixture f;
        // Cleaning leaves no title to search for, and the id below has neither of the known forms.
        // The count at the end covers every path of the service, not just this one.
        QCOMPARE(waitForTask(f.enrichment->titles().enrich(QStringLiteral("|EN| ★ HD"))), std::nullopt);
        QCOMPARE(waitForTask(f.enrichment->titles().enrichById(QStringLiteral("nonsense"))), std::nullopt);
        QCOMPARE(f.service.requests().size(), 0);
    }

    void personCreditsNewestFirst()
    {
        EnrichmentFixture f;
        EnrichmentClient& client = f.enrichment->titles();
        // The blanks around the name are cut before it is sent.
        const QStringList credits = waitForTask(client.personCredits(QStringLiteral("  Ada Vance ")));
        QCOMPARE(credits, (QStringList { "Northbound", "Up", "Heat", "Storm" }));
        QCOMPARE(f.targets("/v1/person"), (QList<QByteArray> { "/v1/person?name=Ada+Vance&language=en-US" }));
        // The cache ignores letter case: this spelling finds the credits fetched above.
        QCOMPARE(waitForTask(client.personCredits(QStringLiteral("ada vance"))), credits);
        QCOMPARE(f.service.requestCount("/v1/person"), 1);

        QCOMPARE(waitForTask(client.personCredits(QStringLiteral("Tobias Fenn"))), QStringList());
        // A name of one letter, once trimmed, is not sent. The person before it accounts for the
        // second request.
        QCOMPARE(waitForTask(client.personCredits(QStringLiteral(" A "))), QStringList());
        QCOMPARE(f.service.requestCount("/v1/person"), 2);
    }

    // The program closing while the service is still answering: each request resumes into a subsystem that is
    // gone and ends with nothing, touching none of it (the answer, known to the service, is dropped).
    void answersArrivingAfterTheSubsystemClosed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("title") << QStringLiteral("/v1/enrich");
        QTest::newRow("title by id") << QStringLiteral("/v1/enrich");
        QTest::newRow("person credits") << QStringLiteral("/v1/person");
        QTest::newRow("content advisory") << QStringLiteral("/v1/warnings");
        QTest::newRow("runtime document") << QStringLiteral("/v1/runtime");
    }
    // Each row starts one kind of request, waits until the service has received it, destroys the
    // subsystem and then lets the answer arrive. The row's name picks the call, because several
    // rows share a path.
    void answersArrivingAfterTheSubsystemClosed()
    {
        QFETCH(QString, path);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        EnrichmentFixture f;
        // The delay keeps the request open long enough for the subsystem to be destroyed before
        // the answer comes.
        f.service.setFault(path, enrichd::ServiceFault { .delayMs = 150 });
        AppEnrichmentServices& app = *f.enrichment;
        // Starts as true, so the test passes only if the coroutine really resumes and writes its
        // result.
        bool gotSomething = true;
        // Everything is passed as a parameter and nothing is captured: the lambda object is gone
        // after this statement, while the parameters live on in the coroutine. The reference to
        // app goes stale at the reset below, so it must not be used after a co_await has
        // suspended.
        QCoro::Task<> asking = [](AppEnrichmentServices& app, QString row, bool& gotSomething) -> QCoro::Task<> {
            if (row == QLatin1String("title"))
                gotSomething = (co_await app.titles().enrich(QStringLiteral("Heat (1995)"))).has_value();
            else if (row == QLatin1String("title by id"))
                gotSomething = (co_await app.titles().enrichById(QStringLiteral("tt0113277"))).has_value();
            else if (row == QLatin1String("person credits"))
                gotSomething = !(co_await app.titles().personCredits(QStringLiteral("Ada Vance"))).isEmpty();
            else if (row == QLatin1String("content advisory"))
                gotSomething = (co_await app.advisories().fetch(QStringLiteral("tt0113277"), QStringLiteral("Heat"), 0))
                                   .has_value();
            else
                gotSomething = co_await app.fetchRuntimeDocument();
        }(app, row, gotSomething);
        // Without this wait the reset could come before the request was sent, and the late answer
        // would not be tested.
        QTRY_COMPARE(f.service.requestCount(path.toUtf8()), 1);
        f.enrichment.reset();
        // The task has to end by itself within five seconds, even though its subsystem is gone.
        waitForTask(std::move(asking), 5000);
        QVERIFY(!gotSomething);
    }

    void personCreditsReadOnlyNamedTitlesAndForgetFailures()
    {
        EnrichmentFixture f;
        EnrichmentClient& client = f.enrichment->titles();
        f.service.setFault(QStringLiteral("/v1/person"),
            enrichd::ServiceFault {
                .body = R"({"credits":[{"title":"One"},{"year":2001},{"title":""},{"title":2}]})", .garbage = true });
        QCOMPARE(waitForTask(client.personCredits(QStringLiteral("Someone"))), (QStringList { "One", "2" }));
        f.service.setFault(QStringLiteral("/v1/person"), enrichd::ServiceFault { .status = 503 });
        // To the caller a failure looks the same as a person without credits: an empty list. The
        // call after the fault is cleared shows that this list was not cached.
        QCOMPARE(waitForTask(client.personCredits(QStringLiteral("Jonah Pike"))), QStringList());
        f.service.clearFaults();
        QCOMPARE(waitForTask(client.personCredits(QStringLiteral("Jonah Pike"))),
            (QStringList { "The Lantern Keeper", "Harbour Lights", "Heat" }));
    }

    void withoutConfigurationNothingIsSentAnywhere()
    {
        // Even a worker URL pointing at a live server gets nothing without the key.
        EnrichmentFixture f;
        // This second server stands behind the worker address, so a request sent there would be
        // noticed too.
        ScriptedHttpServer watcher;
        f.preferences->setString(QStringLiteral("metadata_worker_url"), watcher.url(QStringLiteral("/")).toString());
        // An empty configuration has no key, yet the preferences, worker address included, are the
        // fixture's.
        auto unconfigured = f.makeApp(EnrichmentConfig {});
        QVERIFY(!waitForTask(unconfigured->fetchRuntimeDocument()));
        QCOMPARE(waitForTask(unconfigured->enrich(QStringLiteral("Heat"), QStringLiteral("movie"))), std::nullopt);
        QCOMPARE(waitForTask(unconfigured->titles().enrichById(QStringLiteral("tt0113277"))), std::nullopt);
        QCOMPARE(waitForTask(unconfigured->titles().personCredits(QStringLiteral("Ada Vance"))), QStringList());
        QCOMPARE(
            waitForTask(unconfigured->advisories().fetch(QStringLiteral("tt0113277"), QStringLiteral("Heat"), 949)),
            std::nullopt);
        // Gives a request that was wrongly started the chance to show up before the counts are
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(watcher.requestCount(), 0);
        QCOMPARE(f.service.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestEnrichmentClient)
#include "tst_EnrichmentClient.moc"
