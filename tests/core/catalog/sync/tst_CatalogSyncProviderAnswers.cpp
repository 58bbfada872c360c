/*
 * Runs whole catalog syncs against a fake provider and checks what ends up in the SQLite tables
 * and in the sync's status. Each test builds its own ProviderSync, sets the provider's JSON
 * answers per action and only then calls start, which makes a source from the provider's config
 * and waits for the first sync. One test then swaps all six answers for the same odd one and
 * refreshes; the other looks at the stored texts after a single sync. Results are read back with
 * SQL through the database object the sync was given.
 */
#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/sync/CatalogSource.h"
#include "core/catalog/sync/CatalogSync.h"
#include "platform/http/HttpClient.h"
#include "support/FakeCatalogProvider.h"
#include "support/FakeClock.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QTest>

namespace {

// The table name is joined into the text because SQL parameters cannot stand for identifiers.
// COUNT(*) yields one row even for an empty table, so first() has a column to read.
qint64 rows(CatalogDatabase& database, const QString& table)
{
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    return waitForTask(database.query(sql)).value(0).first().toLongLong();
}

const char* const listActions[] = { "get_live_categories", "get_live_streams", "get_vod_categories", "get_vod_streams",
    "get_series_categories", "get_series" };

// A catalog in a temporary folder, filled by a sync from a loopback provider once its answers are set.
struct ProviderSync
{
    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // preferences and the database open in it, and sync must go before the services it was built
    // from.
    TempAppFolders temp;
    std::unique_ptr<PreferenceStore> preferences = temp.openPreferences();
    CatalogDatabase database { temp.folders().support };
    FakeClock clock;
    HttpClient http;
    FakeXtreamProvider provider { QStringLiteral("user"), QStringLiteral("pass") };
    CatalogSync sync { CatalogSync::Services { database, *preferences, clock } };

    // Call this after the provider's answers are set, since it returns only once the first sync
    // has ended.
    void start()
    {
        const PlaylistConfig config = provider.config(QStringLiteral("A"));
        const PlaylistClient::Services services { &http, nullptr, &clock, [](const QString&) { return true; } };
        sync.setSource(CatalogSyncSource { buildCatalogSource(config, {}, services), config, QStringLiteral("A") });
        waitForTask(sync.start());
    }
};

} // namespace

// A refresh whose answers are not lists keeps the catalog the user has; the answers providers use for "none"
// empty it, as "[]" does.
class TestCatalogSyncProviderAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refreshWithAnswersThatAreNoLists_data()
    {
        QTest::addColumn<QByteArray>("answer"); // of all six lists
        QTest::addColumn<bool>("kept");
        QTest::newRow("a refused account's answer to every action")
            << QByteArray(R"({"user_info":{"auth":0}})") << true;
        QTest::newRow("an error object") << QByteArray(R"({"error":"Too many connections"})") << true;
        QTest::newRow("a number") << QByteArray("0") << true;
        // The raw string keeps the inner quotes, so this is valid JSON text and not a bare word.
        QTest::newRow("a text") << QByteArray(R"("maintenance")") << true;
        QTest::newRow("an empty list") << QByteArray("[]") << false;
        // The space between the braces makes this differ from the bytes "{}", so emptiness has to
        // be judged on the parsed object.
        QTest::newRow("an empty object for none") << QByteArray("{ }") << false;
        QTest::newRow("null for none") << QByteArray("null") << false;
    }
    void refreshWithAnswersThatAreNoLists()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, kept);
        ProviderSync rig;
        FakeXtreamProvider& provider = rig.provider;
        CatalogDatabase& database = rig.database;
        CatalogSync& sync = rig.sync;
        // One category and one item for each of the three types, which gives 3 rows in categories
        // and 1 in each item table.
        provider.answer(QStringLiteral("get_live_categories"), R"([{"category_id":"1","category_name":"News"}])");
        provider.answer(QStringLiteral("get_live_streams"), R"([{"stream_id":11,"name":"One","category_id":"1"}])");
        provider.answer(QStringLiteral("get_vod_categories"), R"([{"category_id":"2","category_name":"Films"}])");
        provider.answer(QStringLiteral("get_vod_streams"), R"([{"stream_id":21,"name":"Film","category_id":"2"}])");
        provider.answer(QStringLiteral("get_series_categories"), R"([{"category_id":"3","category_name":"Shows"}])");
        provider.answer(QStringLiteral("get_series"), R"([{"series_id":31,"name":"Show","category_id":"3"}])");
        rig.start();
        // Without this check the cases that expect empty tables would also pass if the first sync
        // had stored nothing.
        for (const char* table : { "categories", "live", "movies", "series" })
            QVERIFY(rows(database, QString::fromLatin1(table)) > 0);
        QVERIFY(!sync.state().statusIsError);

        for (const char* action : listActions)
            provider.answer(QString::fromLatin1(action), answer);
        waitForTask(sync.refreshNow(), 60000);

        QCOMPARE(rows(database, QStringLiteral("categories")), kept ? 3 : 0);
        for (const char* table : { "live", "movies", "series" })
            QCOMPARE(rows(database, QString::fromLatin1(table)), kept ? 1 : 0);
        // The two outcomes go together: a refresh that keeps the old rows reports an error, while
        // one that empties the tables counts as a success.
        QCOMPARE(sync.state().statusIsError, kept);
        if (kept) {
            // The failure text is shown with a fixed prefix and must not contain "pass", the
            // password given to the fake provider.
            QVERIFY(sync.state().statusText.startsWith(CatalogSync::syncFailurePrefix));
            QVERIFY(!sync.state().statusText.contains(QStringLiteral("pass")));
        }
    }

    // Texts a provider sends as numbers (a channel named 24, a numeric guide id, a film named by its year) and a
    // series' backdrops sent as "" reach the catalog as the numbers' texts instead of losing those items.
    void syncReadsNumbersWhereTextsAreExpected()
    {
        ProviderSync rig;
        FakeXtreamProvider& provider = rig.provider;
        CatalogDatabase& database = rig.database;
        CatalogSync& sync = rig.sync;
        provider.answer(QStringLiteral("get_live_categories"), R"([{"category_id":"1","category_name":"News"}])");
        // The first channel has numbers for its name and guide id; the second is ordinary and
        // shows that its neighbour does not cost it its place.
        provider.answer(QStringLiteral("get_live_streams"),
            R"([{"stream_id":11,"name":24,"stream_icon":"","epg_channel_id":1024,"category_id":"1"},)"
            R"({"stream_id":12,"name":"Other","category_id":"1"}])");
        provider.answer(QStringLiteral("get_vod_categories"), R"([{"category_id":"2","category_name":"Films"}])");
        provider.answer(
            QStringLiteral("get_vod_streams"), R"([{"stream_id":21,"name":1917,"stream_icon":0,"category_id":"2"}])");
        provider.answer(QStringLiteral("get_series_categories"), R"([{"category_id":"3","category_name":"Shows"}])");
        provider.answer(QStringLiteral("get_series"),
            R"([{"series_id":31,"name":"Show","plot":1.5,"backdrop_path":"","category_id":"3"}])");
        rig.start();
        QVERIFY(!sync.state().statusIsError);

        // value(0) gives an empty row when nothing matches, so a lost item shows up as a failed
        // comparison.
        const auto firstRow
            = [&](const char* sql) { return waitForTask(database.query(QString::fromLatin1(sql))).value(0); };
        QCOMPARE(rows(database, QStringLiteral("live")), 2);
        // Builds the expected row with both values as QString, for example name "24" and epg_id
        // "1024".
        const auto row = [](const char* column, const char* value, const char* otherColumn, const char* other) {
            return QVariantMap { { QString::fromLatin1(column), QString::fromLatin1(value) },
                { QString::fromLatin1(otherColumn), QString::fromLatin1(other) } };
        };
        QCOMPARE(firstRow("SELECT name, epg_id FROM live WHERE stream_id = 11"), row("name", "24", "epg_id", "1024"));
        QCOMPARE(firstRow("SELECT name, icon FROM movies WHERE stream_id = 21"), row("name", "1917", "icon", "0"));
        QCOMPARE(firstRow("SELECT name, plot FROM series WHERE series_id = 31"), row("name", "Show", "plot", "1.5"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogSyncProviderAnswers)
#include "tst_CatalogSyncProviderAnswers.moc"
