// The home's tiles open the details page through the program's own paths (the shell installs the page), driven
// with the keyboard alone: a Continue Watching episode opens its series' page (Play continues the episode where
// it stopped, an episode row plays with its season queued, Back returns each step), a Trending movie opens its
// page, the Trending "See All ›" shows the Movies tab, and a film half watched plays on from there
// (its dialog's "Manage recordings" opens the saved-content page).
#include "core/log/AppLog.h"
#include "core/records/Playlist.h"
#include "core/stores/PlaylistStore.h"
#include "core/stores/WatchHistoryStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/AppWindow.h"
#include "core/ui/TvButton.h"
#include "downloads/ui/SavedContentScreen.h"
#include "library/content/ui/ContentDetailsScreen.h"
#include "library/ui/MovieDetailsScreen.h"
#include "library/ui/MovieGridView.h"
#include "library/ui/MoviesListScreen.h"
#include "platform/PreferenceStore.h"
#include "playback/ui/PlayerScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/HomeScreen.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// A loopback Xtream Codes provider with one channel, one film and one series of two episodes.
void scriptProvider(ScriptedHttpServer& server)
{
    server.setHandler(QStringLiteral("/player_api.php"), [](const RecordedRequest& request) {
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        if (action.isEmpty())
            return ScriptedAnswer::json(R"({"user_info":{"username":"alice","status":"Active","exp_date":null,)"
                                        R"("max_connections":"1","active_cons":"0"},"server_info":{}})");
        if (action == QLatin1String("get_live_streams"))
            return ScriptedAnswer::json(R"([{"stream_id":101,"name":"News One","stream_icon":"","category_id":"1"}])");
        if (action == QLatin1String("get_vod_streams"))
            return ScriptedAnswer::json(
                R"([{"stream_id":7,"name":"The Movie","stream_icon":"","container_extension":"mkv","category_id":"2"}])");
        if (action == QLatin1String("get_series"))
            return ScriptedAnswer::json(R"([{"series_id":9,"name":"The Show","cover":"","category_id":"3"}])");
        if (action == QLatin1String("get_series_info"))
            return ScriptedAnswer::json(
                R"({"info":{"name":"The Show"},"episodes":{"1":[)"
                R"({"id":"901","episode_num":1,"title":"The Show - S01E01 - Pilot","container_extension":"mp4"},)"
                R"({"id":"902","episode_num":2,"title":"The Show - S01E02 - Storm","container_extension":"mp4"}]}})");
        return ScriptedAnswer::json("[]");
    });
}

template <typename Predicate> bool runUntil(FakeClock& clock, Predicate done, int rounds = 400)
{
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        clock.advance(std::chrono::milliseconds(500));
        QTest::qWait(5);
    }
    return done();
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

QString focusedName()
{
    return focused() ? focused()->objectName() : QString();
}

QString tileTitle(const QWidget* tile)
{
    return tile ? tile->property("homeTitle").toString() : QString();
}

// The Continue Watching tile shows the show's name, as the Popular Series tile does: told apart by its place.
bool isHistoryTile(const QWidget* tile)
{
    return tile && tile->property("historyIndex").isValid();
}

} // namespace

class TestHomeDetailsWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }

    void tilesOpenTheirDetailsByKeyboard()
    {
        TempAppFolders temp;
        FakeClock clock;
        ScriptedHttpServer provider;
        scriptProvider(provider);
        const QString server = QStringLiteral("http://127.0.0.1:%1").arg(provider.port());
        {
            // A playlist already added and the disclaimer agreed to: the program starts on the home.
            auto preferences = temp.openPreferences();
            preferences->setBool(QStringLiteral("disclaimer_accepted"), true);
            Playlist playlist;
            playlist.id = QStringLiteral("pl_1");
            playlist.name = QStringLiteral("Living Room");
            playlist.config = PlaylistConfig { QStringLiteral("Living Room"), server, QStringLiteral("alice"),
                QStringLiteral("s3cret") };
            playlist.addedAt = QDateTime::currentDateTime();
            QVERIFY(PlaylistStore(*preferences, clock).add(playlist));
        }
        AppServices services(temp.folders(), &clock);
        services.setExtraPlayerOptions({ { "ao", "null" }, { "vo", "null" } });
        // Episode 2 watched for 2.5 minutes, stored under a series id the catalog knows.
        const QString episodeUrl = server + QStringLiteral("/series/alice/s3cret/902.mp4");
        services.watchHistory().record(QStringLiteral("The Show - S01E02 - Storm"), episodeUrl,
            QStringLiteral("series"), QString(), 150'000, 600'000, 9);
        AppWindow window;
        AppShell shell(services, window);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(1280, 720)));
        shell.start();

        QVERIFY(runUntil(clock, [&] {
            auto* home = qobject_cast<HomeScreen*>(window.navigator().base());
            return home && !home->state().loading() && !home->state().trendingMovies().isEmpty()
                && !home->state().continueWatching().isEmpty();
        }));
        auto* home = qobject_cast<HomeScreen*>(window.navigator().base());
        QTRY_COMPARE(focused(), home->findChild<QWidget*>(QStringLiteral("quick_Live TV")));

        // Up from the quick tiles to the Continue Watching tile; Enter opens the series' page.
        // The rows laid out one under the other before the first key (they are built anew as the lists come).
        QVERIFY(runUntil(clock, [&] {
            QList<QWidget*> rows;
            for (const char* name : { "row_Continue Watching", "row_Quick", "row_Trending Movies" })
                rows << home->findChild<QWidget*>(QString::fromLatin1(name));
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (!rows[i] || (i > 0 && rows[i]->y() <= rows[i - 1]->geometry().bottom()))
                    return false;
            }
            return home->state().account().has_value();
        }));
        QTRY_COMPARE(focused(), home->findChild<QWidget*>(QStringLiteral("quick_Live TV")));
        for (int step = 0; step < 6 && !isHistoryTile(focused()); ++step) {
            WidgetTest::sendKey(Qt::Key_Up);
            runUntil(
                clock, [] { return false; }, 2);
        }
        QVERIFY(isHistoryTile(focused()));
        QCOMPARE(tileTitle(focused()), QStringLiteral("The Show"));
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(clock, [&] { return qobject_cast<ContentDetailsScreen*>(window.navigator().topPage()); }));
        auto* details = qobject_cast<ContentDetailsScreen*>(window.navigator().topPage());
        QVERIFY(runUntil(clock, [&] { return !details->state().loading(); }));
        QCOMPARE(details->state().seasons().size(), 1);
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[match] accepted seriesId=9")));
        QTRY_COMPARE(focusedName(), QStringLiteral("play"));
        QCOMPARE(details->playButton()->text(), QStringLiteral("Continue 2m"));
        QVERIFY(details->episodes()->lookOf(1).current);
        WidgetTest::saveScreenshot(&window, QStringLiteral("walk-details-from-continue-watching"));

        // Play continues the watched episode where it stopped; Back returns to the page.
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(clock, [&] { return qobject_cast<PlayerScreen*>(window.navigator().topPage()); }));
        {
            const PlayerScreenArgs& played = qobject_cast<PlayerScreen*>(window.navigator().topPage())->state().args();
            QCOMPARE(played.title, QStringLiteral("The Show - S01E02 - Storm"));
            QCOMPARE(played.url, episodeUrl);
            QCOMPARE(played.resumePositionMs, 150'000);
            QCOMPARE(played.seriesId, 9);
        }
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(clock, [&] { return window.navigator().topPage() == details; }));

        // Along to the episodes; the first plays with the season queued.
        QVERIFY(runUntil(
            clock, [&] { return focused() && details->isAncestorOf(focused()); }, 40));
        for (int step = 0; step < 8 && focusedName() != QLatin1String("episodeList"); ++step) {
            WidgetTest::sendKey(Qt::Key_Right);
            runUntil(
                clock, [] { return false; }, 2);
        }
        QCOMPARE(focusedName(), QStringLiteral("episodeList"));
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(clock, [&] { return qobject_cast<PlayerScreen*>(window.navigator().topPage()); }));
        {
            const PlayerScreenArgs& played = qobject_cast<PlayerScreen*>(window.navigator().topPage())->state().args();
            QCOMPARE(played.title, QStringLiteral("The Show - E1 Pilot"));
            QCOMPARE(played.url, server + QStringLiteral("/series/alice/s3cret/901.mp4"));
            QVERIFY(played.queue);
            QCOMPARE(played.queue->size(), 2);
            QCOMPARE(played.queue->at(1).title, QStringLiteral("The Show - E2 Storm"));
            QCOMPARE(played.startIndex, 0);
        }
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(clock, [&] { return window.navigator().topPage() == details; }));

        // Back: the home, the focus on the tile that opened the page.
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(clock, [&] { return window.navigator().topPage() == home; }));
        QVERIFY(runUntil(
            clock, [&] { return isHistoryTile(focused()); }, 40));

        // Down to the Trending movie; Enter opens the movie's page, Back returns.
        for (int step = 0; step < 6 && tileTitle(focused()) != QLatin1String("The Movie"); ++step) {
            WidgetTest::sendKey(Qt::Key_Down);
            runUntil(
                clock, [] { return false; }, 2);
        }
        QCOMPARE(tileTitle(focused()), QStringLiteral("The Movie"));
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(clock, [&] { return qobject_cast<ContentDetailsScreen*>(window.navigator().topPage()); }));
        details = qobject_cast<ContentDetailsScreen*>(window.navigator().topPage());
        QVERIFY(runUntil(clock, [&] { return !details->state().loading(); }));
        QVERIFY(!details->state().isSeries());
        QCOMPARE(details->state().args().streamUrl, server + QStringLiteral("/movie/alice/s3cret/7.mkv"));
        QTRY_COMPARE(focusedName(), QStringLiteral("play"));
        WidgetTest::saveScreenshot(&window, QStringLiteral("walk-details-from-trending"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(clock, [&] { return window.navigator().topPage() == home; }));
        QVERIFY(runUntil(
            clock, [&] { return tileTitle(focused()) == QLatin1String("The Movie"); }, 40));

        // Trending's "See All ›" shows the Movies tab.
        QWidget* seeAll = nullptr;
        for (QWidget* candidate : home->findChildren<QWidget*>(QStringLiteral("seeAll"))) {
            for (const QLabel* label : candidate->parentWidget()->findChildren<QLabel*>()) {
                if (label->text() == QLatin1String("Trending Movies"))
                    seeAll = candidate;
            }
        }
        QVERIFY(seeAll);
        seeAll->setFocus(Qt::TabFocusReason);
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(
            clock, [&] { return home->state().tabIndex() == 2; }, 20));
        QVERIFY(runUntil(clock, [&] {
            auto* movies = home->findChild<MoviesListScreen*>();
            return movies && movies->isVisible();
        }));
        WidgetTest::saveScreenshot(&window, QStringLiteral("walk-trending-see-all"));

        // A film watched for a while plays on from there when it is started from the Movies tab.
        const QString movieUrl = server + QStringLiteral("/movie/alice/s3cret/7.mkv");
        services.watchHistory().record(
            QStringLiteral("The Movie"), movieUrl, QStringLiteral("media"), QString(), 200'000, 5'400'000);
        auto* movies = home->findChild<MoviesListScreen*>();
        QVERIFY(runUntil(clock, [&] { return movies->grid()->model()->rowCount() == 1; }));
        movies->focusFirstTile();
        QVERIFY(runUntil(
            clock, [&] { return movies->grid()->focusedIndex() == 0; }, 20));
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(clock, [&] {
            auto* dialog = window.findChild<MovieDetailsScreen*>();
            return dialog && focused() == dialog->playButton();
        }));
        // Its "Manage recordings" opens the saved-content page over it; Back returns to the dialog.
        auto* dialog = window.findChild<MovieDetailsScreen*>();
        auto* manage = dialog->findChild<TvButton*>(QStringLiteral("detailsManageRecordings"));
        QVERIFY(manage);
        manage->activate();
        QVERIFY(runUntil(clock, [&] { return qobject_cast<SavedContentScreen*>(window.navigator().topPage()); }));
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(clock, [&] { return focused() == dialog->playButton(); }));
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(clock, [&] { return qobject_cast<PlayerScreen*>(window.navigator().topPage()); }));
        {
            const PlayerScreenArgs& played = qobject_cast<PlayerScreen*>(window.navigator().topPage())->state().args();
            QCOMPARE(played.title, QStringLiteral("The Movie"));
            QCOMPARE(played.url, movieUrl);
            QCOMPARE(played.resumePositionMs, 200'000);
        }
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(clock, [&] { return window.navigator().topPage() == home; }));
    }
};

QTEST_MAIN(TestHomeDetailsWalk)
#include "tst_HomeDetailsWalk.moc"
