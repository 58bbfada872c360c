/*
 * Fetches the runtime document from a local service, or hands JSON straight to apply, and checks
 * which name rules are in force afterwards. A successful fetch yields true and puts the document's
 * rules into CatalogNameRules, where applyNameRules picks them up; a failed one yields false and
 * writes its reason to AppLog. Rules and log are shared by the whole process, so each test has to
 * start from a cleared state. Time comes from the fixture's fake clock, which lets hours pass at
 * once.
 */
#include "EnrichmentTestSupport.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "core/log/AppLog.h"
#include "support/TaskWait.h"

#include <QTest>

class TestRuntimeDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row. Without the log reset, a search for a message
    // could find one left by an earlier test.
    void init()
    {
        AppLog::reset();
        CatalogNameRules::clear();
    }
    void cleanup() { CatalogNameRules::clear(); }

    void fetchFillsTheCatalogNameRules()
    {
        EnrichmentFixture f;
        QVERIFY(waitForTask(f.enrichment->fetchRuntimeDocument()));
        QVERIFY(f.enrichment->runtime().hasRules());
        QCOMPARE(f.enrichment->runtime().version(), 3);
        QCOMPARE(CatalogNameRules::current()->size(), 6);
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[runtime] document v3, 6 rules")));
        // The language prefix, the star and the quality mark go, and the double space inside the
        // name becomes one.
        QCOMPARE(applyNameRules(QStringLiteral("|EN| Harbour  Lights ★ FHD")), QStringLiteral("Harbour Lights"));
        QCOMPARE(applyNameRules(QStringLiteral("FR - Le Film [VOSTFR]")), QStringLiteral("Le Film"));
        // Signed over the path alone, and only to the built-in endpoint.
        QCOMPARE(f.targets("/v1/runtime"), (QList<QByteArray> { "/v1/runtime" }));
    }

    // The other server is a real one that counts requests, so a fetch that followed the preference
    // would show up there and not merely fail.
    void goesToTheBuiltInEndpointWhateverTheWorkerUrlSays()
    {
        EnrichmentFixture f;
        ScriptedHttpServer other;
        f.preferences->setString(QStringLiteral("metadata_worker_url"), other.url(QStringLiteral("/")).toString());
        QVERIFY(waitForTask(f.enrichment->fetchRuntimeDocument()));
        QCOMPARE(other.requestCount(), 0);
        QCOMPARE(f.service.requestCount("/v1/runtime"), 1);
    }

    // A reused document still yields true. After one hour the first fetch serves again; five hours
    // later exactly six have passed and a new request goes out. Reuse does not restart the period,
    // or the third call would find a document only five hours old.
    void reusedForSixHoursThenAskedAgain()
    {
        EnrichmentFixture f;
        QVERIFY(waitForTask(f.enrichment->fetchRuntimeDocument()));
        f.clock.advance(1h);
        QVERIFY(waitForTask(f.enrichment->fetchRuntimeDocument()));
        QCOMPARE(f.service.requestCount("/v1/runtime"), 1);
        f.clock.advance(5h);
        QVERIFY(waitForTask(f.enrichment->fetchRuntimeDocument()));
        QCOMPARE(f.service.requestCount("/v1/runtime"), 2);
    }

    void wrongKeyIsRefusedAndTheAppGoesOn()
    {
        // This key differs from testSigningKey, so app and service disagree about the signature.
        EnrichmentFixture f(QByteArray(43, 'x'));
        // Put in force before the fetch, so that the test can tell kept rules from none. It
        // removes "[hd]" in either case along with the space before it.
        CatalogNameRules::replace({ *NameRule::compile(QStringLiteral("\\s*\\[hd\\]"), QStringLiteral("i"), {}) });
        QVERIFY(!waitForTask(f.enrichment->fetchRuntimeDocument()));
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[runtime] document refused: 401")));
        // Shows that the request reached the service and was turned down there.
        QCOMPARE(f.service.requests().constLast().status, 401);
        // The rules in force stay, and start-up goes on with them.
        QCOMPARE(applyNameRules(QStringLiteral("A One [HD]")), QStringLiteral("A One"));
        QVERIFY(!AppLog::memoryText().contains(QString::fromLatin1(testSigningKey)));
    }

    // A status of 0 forces none, leaving the row to its other fault. A refusal is logged with its
    // status; for the other failures just the fixed start of the message is compared.
    void failuresKeepTheRulesAndAreTriedAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("garbage");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QString>("logged");
        QTest::newRow("server error") << 503 << false << false << "document refused: 503";
        QTest::newRow("garbage body") << 0 << true << false << "fetch failed: ";
        QTest::newRow("hang") << 0 << false << true << "fetch failed: ";
    }

    void failuresKeepTheRulesAndAreTriedAgain()
    {
        QFETCH(int, status);
        QFETCH(bool, garbage);
        QFETCH(bool, hang);
        QFETCH(QString, logged);
        EnrichmentFixture f;
        // Set before the fetch, since the hanging row ends by this limit. The 3000 ms checked
        // below leave room for a slow machine.
        f.enrichment->access().timeouts().runtime = 300ms;
        f.service.setFault(QStringLiteral("/v1/runtime"), enrichd::ServiceFault { status, {}, garbage, 0, hang });
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!waitForTask(f.enrichment->fetchRuntimeDocument()));
        QVERIFY(elapsed.elapsed() < 3000);
        QVERIFY(AppLog::memoryText().contains(logged));
        QVERIFY(!f.enrichment->runtime().hasRules());
        f.service.clearFaults();
        // The clock has not moved, so a failed fetch must not count towards the six hours of
        // reuse. The two requests are the failed one and this one.
        QVERIFY(waitForTask(f.enrichment->fetchRuntimeDocument()));
        QCOMPARE(f.service.requestCount("/v1/runtime"), 2);
    }

    // The count covers the whole service, so the fixture's own app must not have sent anything by
    // itself either.
    void notConfiguredSendsNothing()
    {
        EnrichmentFixture f;
        auto unconfigured = f.makeApp(EnrichmentConfig {});
        QVERIFY(!waitForTask(unconfigured->fetchRuntimeDocument()));
        QCOMPARE(f.service.requests().size(), 0);
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("fetch failed: enrichment not configured")));
    }

    // In a rule, p is the pattern, r the replacement and f the flags. Without r the match is
    // removed, and without a version the document counts as version 0.
    void applyingADocument_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<qint64>("version");
        QTest::newRow("ignoring case") << QByteArray(R"({"version":2,"catalog":{"name_rules":[{"p":" HD$","f":"i"}]}})")
                                       << "Film hd"
                                       << "Film" << qint64(2);
        QTest::newRow("case-sensitive") << QByteArray(R"({"catalog":{"name_rules":[{"p":" HD$"}]}})") << "Film hd"
                                        << "Film hd" << qint64(0);
        // After C++ and JSON unescaping the replacement is $1\1. Treated as a group reference it
        // would put the captured "a" back; taken literally, "xa" becomes "x$1\1". The version 4.0
        // is read as 4.
        QTest::newRow("replacement taken literally")
            << QByteArray("{\"version\":4.0,\"catalog\":{\"name_rules\":[{\"p\":\"(a)\",\"r\":\"$1\\\\1\"}]}}") << "xa"
            << "x$1\\1" << qint64(4);
        // The first entry and the 7 are passed over without stopping the rest, so the last rule
        // still turns "abc" into "acc".
        QTest::newRow("entries without p and non-objects skipped")
            << QByteArray(R"({"catalog":{"name_rules":[{"r":"x"},7,{"p":"b","r":"c"}]}})") << "abc"
            << "acc" << qint64(0);
    }

    void applyingADocument()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(qint64, version);
        EnrichmentFixture f;
        f.enrichment->runtime().apply(nlohmann::ordered_json::parse(document.toStdString()));
        QCOMPARE(applyNameRules(input), output);
        QCOMPARE(f.enrichment->runtime().version(), version);
    }

    // The bad pattern is logged and passed over without an exception. It was the document's sole
    // rule, so hasRules is false, even though an "x" rule was in force before.
    void aRuleThatDoesNotCompileIsSkipped()
    {
        EnrichmentFixture f;
        CatalogNameRules::replace({ *NameRule::compile(QStringLiteral("x"), {}, {}) });
        f.enrichment->runtime().apply(
            nlohmann::ordered_json::parse("{\"catalog\":{\"name_rules\":[{\"p\":\"(unclosed\"}]}}"));
        QVERIFY(!f.enrichment->runtime().hasRules());
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("skipping rule \"(unclosed\": ")));
    }
};

QTEST_GUILESS_MAIN(TestRuntimeDocument)
#include "tst_RuntimeDocument.moc"
