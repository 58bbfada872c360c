/*
 * Checks that emptying the catalog also stops a synchronisation that is still under way. A fake
 * provider holds back its movie list, the catalog is cleared during that wait, and once the
 * synchronisation has ended neither the database nor its state may hold rows. The steps depend on
 * this order: the request must be out before the clearing, and the run must be over before the
 * count.
 */
#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/sync/CatalogSync.h"
#include "shell/root/AppRootCatalog.h"
#include "shell/services/AppServices.h"
#include "support/FakeCatalogProvider.h"
#include "support/FakeClock.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QTest>

namespace {

// COUNT(*) yields one row even for an empty table, so taking the first value is sound.
qint64 rowCount(CatalogDatabase& database, const QString& table)
{
    const CatalogRows rows = waitForTask(database.query(QStringLiteral("SELECT COUNT(*) FROM ") + table));
    return rows.first().first().toLongLong();
}

} // namespace

class TestAppRootCatalog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The catalog is emptied for another playlist while the old playlist's synchronisation still waits for a
    // list: that list, arriving afterwards, must not fill the emptied catalog with the old playlist's rows.
    void clearingTheCatalogStopsTheOldSourcesSynchronisation()
    {
        TempAppFolders temp;
        FakeClock clock;
        AppServices services { temp.folders(), &clock };
        FakeXtreamProvider provider { QStringLiteral("user"), QStringLiteral("pass") };
        for (const QString& action : { QStringLiteral("get_live_categories"), QStringLiteral("get_live_streams"),
                 QStringLiteral("get_vod_categories"), QStringLiteral("get_series_categories"),
                 QStringLiteral("get_series") })
            provider.answer(action, "[]");
        // The late headers leave 300 ms in which the request is out but unanswered.
        provider.server().setHandler(
            QStringLiteral("/player_api.php?action=get_vod_streams"), [](const RecordedRequest&) {
                ScriptedAnswer answer = ScriptedAnswer::json("[{\"stream_id\":21,\"name\":\"Old Film\"}]");
                answer.headerDelayMs = 300;
                return answer;
            });
        const PlaylistConfig config = provider.config(QStringLiteral("Old"));
        CatalogSync& sync = services.catalogSync();
        sync.setSource(CatalogSyncSource { services.makePlaylistClient(config), config, QStringLiteral("Old") });
        bool finished = false;
        // Captures nothing: the closure is gone after this statement while the coroutine still
        // runs, so it works on parameters that refer to the test's own variables.
        auto running = [](CatalogSync& sync, bool& finished) -> QCoro::Task<> {
            co_await sync.runFull();
            finished = true;
        }(sync, finished);
        // Waits until the movie request has arrived, so the clearing falls into the delay.
        QTRY_COMPARE(provider.requestCount(QStringLiteral("get_vod_streams")), 1);

        AppRootCatalog catalog(services, nullptr);
        waitForTask(catalog.clearCatalog());
        // Counting earlier would prove nothing, as the late list could still be written.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        QCOMPARE(rowCount(services.database(), QStringLiteral("movies")), 0);
        QVERIFY(!sync.state().hasRows());
    }
};

QTEST_GUILESS_MAIN(TestAppRootCatalog)
#include "tst_AppRootCatalog.moc"
