/*
 * Runs the program from an empty set of folders against a loopback provider, once for each row of
 * test data, and checks the home that results. A row supplies the pasted path, the provider's
 * answers and the expected counts. The link is set on the add-playlist controller and confirmed by
 * key, the program fetches the answers over HTTP, and the result is read both from the home screen
 * and from the catalog database. The provider must be scripted and the disclaimer accepted before
 * the shell starts.
 */
#include "core/catalog/CatalogDatabase.h"
#include "core/ui/AppStyles.h"
#include "core/ui/screens/AddPlaylistScreen.h"
#include "core/ui/window/AppWindow.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/AppShell.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QLineEdit>
#include <QTest>

namespace {

using AppWalk::runUntil;

// One start of the program, as main makes it.
struct ProgramRun
{
    // The shell is built from the services and the window, so both are declared before it;
    // destruction runs in reverse and takes the shell down first.
    AppServices services;
    AppWindow window;
    AppShell shell;

    ProgramRun(const TempAppFolders& temp, FakeClock& clock)
        : services(temp.folders(), &clock)
        , shell(services, window)
    {
    }
    // Null while another kind of page is the base, so the same call serves to wait for the screen
    // and to fetch it.
    AddPlaylistScreen* addScreen() { return qobject_cast<AddPlaylistScreen*>(window.navigator().base()); }
    HomeScreen* home() { return qobject_cast<HomeScreen*>(window.navigator().base()); }
};

qint64 count(CatalogDatabase& database, const QString& table)
{
    // A table name cannot be bound as an SQL parameter, so it is joined into the text. With no row
    // returned, value(0) gives a default row and the count reads 0.
    const QList<CatalogRow> rows = waitForTask(database.query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table));
    return rows.value(0).value(QStringLiteral("n")).toLongLong();
}

} // namespace

// A new user adds a playlist as providers really write it, through the add-playlist screen, and reaches a home
// that shows it: the readable catalog, with no error.
class TestProviderInputEndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }

    void addedPlaylistReachesTheHome_data()
    {
        QTest::addColumn<QString>("path"); // pasted as http://127.0.0.1:PORT + path
        QTest::addColumn<QByteArray>("account"); // answer of /player_api.php without an action
        QTest::addColumn<QByteArray>("categories"); // answer of every category action
        QTest::addColumn<QByteArray>("playlist"); // answer of /list.m3u
        QTest::addColumn<int>("tiles");
        // The type must match the streamed value exactly, hence qint64(3) in the rows instead of a
        // plain 3.
        QTest::addColumn<qint64>("categoryRows");
        const QByteArray usualAccount = R"({"user_info":{"username":"alice","status":"Active","exp_date":null}})";
        const QByteArray usualCategories = R"([{"category_id":"1","category_name":"News","parent_id":0}])";
        const QString xtream = QStringLiteral("/get.php?username=alice&password=s3cret&type=m3u_plus");
        // One channel, one film and one series make 3 tiles; the single category is answered for
        // live, film and series alike, giving 3 rows.
        QTest::newRow("Xtream account as documented")
            << xtream << usualAccount << usualCategories << QByteArray() << 3 << qint64(3);
        // The user name and one category name arrive as numbers, while counts and dates arrive as
        // strings. Two categories for each of three kinds make 6 rows.
        QTest::newRow("Xtream account with quoted numbers and a numeric user name")
            << xtream
            << QByteArray(R"({"user_info":{"username":12345,"auth":1,"status":"Active","exp_date":"1999999999",)"
                          R"("max_connections":"1","allowed_output_formats":"ts"}})")
            << QByteArray(R"([{"category_id":1,"category_name":"News","parent_id":"0"},)"
                          R"({"category_id":2,"category_name":2024,"parent_id":"1"}])")
            << QByteArray() << 3 << qint64(6);
        // No line feed occurs in this text, so splitting on line feeds alone would see one long
        // line. Both channels share the group News: 2 tiles, 1 category row.
        QTest::newRow("M3U link with carriage returns alone")
            << QStringLiteral("/list.m3u") << QByteArray() << QByteArray()
            << QByteArray("#EXTM3U\r#EXTINF:-1 group-title=\"News\",Channel A\rhttp://127.0.0.1:9/a.ts\r"
                          "#EXTINF:-1 group-title=\"News\",Channel B\rhttp://127.0.0.1:9/b.ts\r")
            << 2 << qint64(1);
    }
    void addedPlaylistReachesTheHome()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, account);
        QFETCH(QByteArray, categories);
        QFETCH(QByteArray, playlist);
        QFETCH(int, tiles);
        QFETCH(qint64, categoryRows);
        TempAppFolders temp;
        // Set before the program opens the same folders, so that its first page is the
        // add-playlist screen the test waits for.
        temp.openPreferences()->setBool(PreferenceKeys::disclaimerAccepted.key(), true);
        FakeClock clock;
        ScriptedHttpServer provider;
        provider.setHandler(QStringLiteral("/player_api.php"), [=](const RecordedRequest& request) {
            const QString action = request.query.queryItemValue(QStringLiteral("action"));
            if (action.isEmpty())
                return ScriptedAnswer::json(account);
            // One branch answers the live, film and series category requests with the same list.
            if (action.endsWith(QLatin1String("_categories")))
                return ScriptedAnswer::json(categories);
            // Identifiers switch between string and number from one answer to the next: here the
            // stream is "101" and its category 1, while the film below has 7 and "1".
            if (action == QLatin1String("get_live_streams"))
                return ScriptedAnswer::json(R"([{"stream_id":"101","name":"News One","category_id":1}])");
            if (action == QLatin1String("get_vod_streams"))
                return ScriptedAnswer::json(R"([{"stream_id":7,"name":"The Movie","category_id":"1"}])");
            if (action == QLatin1String("get_series"))
                return ScriptedAnswer::json(R"([{"series_id":9,"name":"The Show","category_id":"1"}])");
            return ScriptedAnswer::json("[]");
        });
        provider.setHandler(QStringLiteral("/list.m3u"),
            [playlist](const RecordedRequest&) { return ScriptedAnswer::text(playlist, "audio/x-mpegurl"); });

        // Declared after the folders, clock and provider, so it is destroyed while they still
        // exist.
        ProgramRun run(temp, clock);
        QVERIFY(WidgetTest::showAndActivate(&run.window, QSize(1280, 720)));
        run.shell.start();
        QVERIFY(runUntil(clock, [&] { return run.addScreen() != nullptr; }));
        AddPlaylistScreen* screen = run.addScreen();
        screen->controller().setUrlText(provider.url(path).toString());
        screen->connectButton()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // Tiles can appear before loading ends or the account is known, so all three conditions
        // must hold together.
        QVERIFY2(runUntil(clock,
                     [&] {
                         return run.home() && run.home()->tileCount() == tiles && !run.home()->state().loading()
                             && run.home()->state().account().has_value();
                     }),
            qPrintable(run.addScreen() ? run.addScreen()->errorShown() : QString()));
        // The tile count alone would not reveal a message shown beside the tiles.
        QCOMPARE(run.home()->statusShown(), QString());
        QCOMPARE(count(run.services.database(), QStringLiteral("categories")), categoryRows);
        // Lets the event loop run briefly so that pending paints reach the screenshot.
        QTest::qWait(30);
        WidgetTest::saveScreenshot(&run.window, QStringLiteral("provider-input-home"));
    }
};

QTEST_MAIN(TestProviderInputEndToEnd)
#include "tst_ProviderInputEndToEnd.moc"
