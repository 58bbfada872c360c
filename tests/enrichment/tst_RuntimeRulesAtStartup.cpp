// The whole way from the service to the catalog: the program's own start-up step fetches the runtime document
// from the configured service, and the next catalog sync stores names cleaned by its rules.

#include "EnrichmentTestSupport.h"
#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "core/catalog/sync/CatalogSource.h"
#include "core/catalog/sync/CatalogSync.h"
#include "core/log/AppLog.h"
#include "shell/root/AppStartupSteps.h"
#include "shell/services/AppServices.h"
#include "support/FakeCatalogProvider.h"
#include "support/TaskWait.h"

#include <QFile>
#include <QTest>

namespace {

// Must run before AppServices is built on the same folder. The values are pasted into the JSON
// unescaped, so neither may contain a quote or a backslash. The file is closed when the function
// returns.
void writeConfiguration(const QString& supportFolder, const QUrl& endpoint)
{
    QFile file(supportFolder + QLatin1Char('/') + EnrichmentConfig::fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"endpoint\": \"" + endpoint.toString().toUtf8() + "\", \"signing_key\": \"" + testSigningKey + "\"}");
}

// Takes the first column of each row, in the order the query gives; SQL that can return several
// rows needs its own ORDER BY.
QStringList textColumn(CatalogDatabase& db, const QString& sql)
{
    QStringList values;
    for (const CatalogRow& row : waitForTask(db.query(sql)))
        values.append(row.first().toString());
    return values;
}

} // namespace

class TestRuntimeRulesAtStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { CatalogNameRules::clear(); }
    void cleanup() { CatalogNameRules::clear(); }

    void startUpRulesCleanTheNextSync()
    {
        FakeClock clock { vectorTimeMs };
        enrichd::EnrichmentService service { EnrichmentFixture::serviceOptions() };
        service.start();
        // App and service share one fake clock. On real time the service would find the app's
        // stamp, taken from vectorTimeMs, far too old. The lambda holds a reference, so the clock
        // is declared before the service and outlives it.
        service.setNowSeconds([&clock] { return clock.nowMs() / 1000; });
        TempAppFolders temp;
        writeConfiguration(temp.folders().support, service.url());
        AppServices services { temp.folders(), &clock };

        AppStartupSteps steps(services);
        // Has to finish before the sync starts, because names are cleaned as they are stored.
        waitForTask(steps.fetchRuntimeDocument());
        QCOMPARE(CatalogNameRules::current()->size(), 6);
        QCOMPARE(service.requestCount("/v1/runtime"), 1);

        FakeXtreamProvider provider { QStringLiteral("user"), QStringLiteral("pass") };
        // Every list the sync asks for gets an answer, empty ones for series, so that it can run
        // to its end.
        provider.answer(QStringLiteral("get_live_categories"), R"([{"category_id":"1","category_name":"|EN| News"}])");
        provider.answer(QStringLiteral("get_live_streams"),
            R"([{"stream_id":11,"name":"|EN| Harbour News FHD","category_id":"1"}])");
        provider.answer(QStringLiteral("get_vod_categories"), R"([{"category_id":"2","category_name":"Films"}])");
        provider.answer(QStringLiteral("get_vod_streams"),
            R"([{"stream_id":21,"name":"FR - Le Film [VOSTFR]","category_id":"2"},)"
            R"({"stream_id":22,"name":"★ Glass  Orchard 4K","category_id":"2"}])");
        provider.answer(QStringLiteral("get_series_categories"), R"([])");
        provider.answer(QStringLiteral("get_series"), R"([])");
        const PlaylistConfig config = provider.config(QStringLiteral("Mine"));
        CatalogSync& sync = services.catalogSync();
        sync.setSource({ buildCatalogSource(config, {}, services.playlistClientServices()), config, config.name });
        waitForTask(sync.start());

        QCOMPARE(textColumn(services.database(), QStringLiteral("SELECT clean_name FROM live")),
            (QStringList { "harbour news" }));
        // The stored names are also in lower case: "FR - Le Film [VOSTFR]" loses prefix and tag
        // and becomes "le film", and "★ Glass  Orchard 4K" becomes "glass orchard".
        QCOMPARE(textColumn(services.database(), QStringLiteral("SELECT clean_name FROM movies ORDER BY stream_id")),
            (QStringList { "le film", "glass orchard" }));
    }

    void aWrongKeyLeavesStartUpGoing()
    {
        FakeClock clock { vectorTimeMs };
        enrichd::ServiceOptions options = EnrichmentFixture::serviceOptions();
        // The configuration file still gets testSigningKey, so the service refuses the app's
        // signature.
        options.signingKey = QByteArray(43, 'k');
        enrichd::EnrichmentService service { options };
        service.start();
        service.setNowSeconds([&clock] { return clock.nowMs() / 1000; });
        TempAppFolders temp;
        writeConfiguration(temp.folders().support, service.url());
        AppServices services { temp.folders(), &clock };
        // Cleared after the services are built, so that the message found below comes from the
        // start-up step.
        AppLog::reset();
        // The temporary steps object lives until the end of this statement, which covers the whole
        // wait.
        waitForTask(AppStartupSteps(services).fetchRuntimeDocument());
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("document refused: 401")));
        QVERIFY(CatalogNameRules::current()->isEmpty());
        // With no rules in force, cleaning still trims the spaces around a name.
        QCOMPARE(applyNameRules(QStringLiteral("  Film  ")), QStringLiteral("Film"));
    }
};

QTEST_MAIN(TestRuntimeRulesAtStartup)
#include "tst_RuntimeRulesAtStartup.moc"
