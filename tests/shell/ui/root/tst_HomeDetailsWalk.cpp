// The home's tiles open the details page through the program's own paths (the shell installs the page), driven
// with the keyboard alone: a Continue Watching episode opens its series' page (Play continues the episode where
// it stopped, an episode row plays with its season queued, Back returns each step), a Trending movie opens its
// page, the Trending "See All ›" shows the Movies tab, and a film half watched plays on from there (its dialog's
// "Manage recordings" opens the saved-content page); "Remove from History" takes the episode off Continue
// Watching; the favourites open their pages; a cast member of a movie's page (our enrichment service on
// loopback) shows the person's titles in the catalog, and one of them opens its own page.
#include "enrichment/EnrichmentTestSupport.h"

#include "core/log/AppLog.h"
#include "core/records/FavoriteItem.h"
#include "core/stores/FavoritesStore.h"
#include "core/stores/WatchHistoryStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"
#include "downloads/ui/SavedContentScreen.h"
#include "library/content/ui/ContentDetailsScreen.h"
#include "library/series/ui/SeriesDetailsScreen.h"
#include "library/series/ui/SeriesGridView.h"
#include "library/series/ui/SeriesListScreen.h"
#include "library/ui/MovieDetailsScreen.h"
#include "library/ui/MovieGridView.h"
#include "library/ui/MoviesListScreen.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "playback/ui/PlayerScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/AppShell.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/PaintedArtworkLoader.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <algorithm>

namespace {

using AppWalk::focused;
using AppWalk::focusedName;
using AppWalk::runUntil;

const QByteArray oneFilm
    = R"([{"stream_id":7,"name":"The Movie","stream_icon":"","container_extension":"mkv","category_id":"2"}])";

// A loopback Xtream Codes provider with one channel, the films given and one series of two seasons.
void scriptProvider(ScriptedHttpServer& server, QByteArray films = oneFilm)
{
    server.setHandler(QStringLiteral("/player_api.php"), [films](const RecordedRequest& request) {
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        if (action.isEmpty())
            return AppWalk::aliceAccountAnswer();
        if (action == QLatin1String("get_live_streams"))
            return ScriptedAnswer::json(R"([{"stream_id":101,"name":"News One","stream_icon":"","category_id":"1"}])");
        if (action == QLatin1String("get_vod_streams"))
            return ScriptedAnswer::json(films);
        if (action == QLatin1String("get_series"))
            return ScriptedAnswer::json(R"([{"series_id":9,"name":"The Show","cover":"","category_id":"3"}])");
        if (action == QLatin1String("get_series_info"))
            return ScriptedAnswer::json(
                R"({"info":{"name":"The Show"},"episodes":{"1":[)"
                R"({"id":"901","episode_num":1,"title":"The Show - S01E01 - Pilot","container_extension":"mp4"},)"
                R"({"id":"902","episode_num":2,"title":"The Show - S01E02 - Storm","container_extension":"mp4"}],)"
                R"("2":[{"id":"903","episode_num":1,"title":"The Show - S02E01 - Return","container_extension":"mp4"},)"
                R"({"id":"904","episode_num":2,"title":"The Show - S02E02 - Harbour","container_extension":"mp4"}]}})");
        return ScriptedAnswer::json("[]");
    });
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

// Whether the tile lies in the home's row of that title.
bool inRow(const QWidget* tile, const QString& row)
{
    for (const QWidget* up = tile; up; up = up->parentWidget()) {
        if (up->objectName() == QStringLiteral("row_") + row)
            return true;
    }
    return false;
}

// The whole program over the loopback provider: a playlist already added and the disclaimer agreed to, so it
// starts on the home; libmpv plays with its outputs off. With an enrichment service, the program is pointed at
// it by its settings file, as a user would point it at their own.
struct HomeWalk
{
    TempAppFolders temp;
    FakeClock clock;
    ScriptedHttpServer provider;
    QString server;
    std::unique_ptr<enrichd::EnrichmentService> enrichment;
    std::unique_ptr<AppServices> services;
    AppWindow window;
    std::unique_ptr<AppShell> shell;
    // Covers and cast pictures are painted here, over the shell's own loader: nothing reaches past the loopback.
    std::unique_ptr<PaintedArtwork> artwork;

    explicit HomeWalk(QByteArray films = oneFilm, bool withEnrichment = false)
    {
        scriptProvider(provider, std::move(films));
        server = QStringLiteral("http://127.0.0.1:%1").arg(provider.port());
        {
            auto preferences = temp.openPreferences();
            AppWalk::agreeAndAddLivingRoom(*preferences, clock, server);
        }
        if (withEnrichment) {
            enrichment = std::make_unique<enrichd::EnrichmentService>(EnrichmentFixture::serviceOptions());
            enrichment->start();
            enrichment->setNowSeconds([this] { return clock.nowMs() / 1000; });
            // The seed offers a newer build: its dialog over the home is another test's walk.
            temp.openPreferences()->setInt(PreferenceKeys::updateSkipBuild.key(), 1'000'000);
            QFile settings(QDir(temp.folders().support).filePath(QStringLiteral("enrichment.json")));
            if (settings.open(QIODevice::WriteOnly))
                settings.write(QStringLiteral(R"({"endpoint":"%1","signing_key":"%2"})")
                                   .arg(enrichment->url().toString(), QString::fromLatin1(testSigningKey))
                                   .toUtf8());
        }
        services = std::make_unique<AppServices>(temp.folders(), &clock);
        services->setExtraPlayerOptions({ { "ao", "null" }, { "vo", "null" } });
    }

    HomeScreen* home() { return qobject_cast<HomeScreen*>(window.navigator().base()); }
    QWidget* top() { return window.navigator().topPage(); }

    // Shows the window, starts the program and waits for the home with its rows laid out.
    bool start(const std::function<bool(HomeScreen*)>& rowsReady)
    {
        shell = std::make_unique<AppShell>(*services, window);
        artwork = std::make_unique<PaintedArtwork>();
        if (!WidgetTest::showAndActivate(&window, QSize(1280, 720)))
            return false;
        shell->start();
        return runUntil(clock, [&] {
            HomeScreen* shown = home();
            return shown && !shown->state().loading() && shown->state().account().has_value() && rowsReady(shown)
                && rowsLaidOut(shown) && focused() == shown->findChild<QWidget*>(QStringLiteral("quick_Live TV"));
        });
    }

    // The rows stand one under the other (they are built anew as the lists come, and an arrow finds its way
    // only once they are laid out).
    static bool rowsLaidOut(HomeScreen* shown)
    {
        QList<QWidget*> rows;
        for (QWidget* row : shown->findChildren<QWidget*>()) {
            if (row->objectName().startsWith(QLatin1String("row_")) && row->isVisible())
                rows.append(row);
        }
        const auto top = [shown](QWidget* row) { return row->mapTo(shown, QPoint(0, 0)).y(); };
        std::sort(rows.begin(), rows.end(), [&](QWidget* a, QWidget* b) { return top(a) < top(b); });
        for (qsizetype i = 1; i < rows.size(); ++i) {
            if (top(rows[i]) < top(rows[i - 1]) + rows[i - 1]->height())
                return false;
        }
        return rows.size() >= 2;
    }

    // Moves with one key until the focused tile is the one wanted (at most steps presses).
    template <typename Predicate> bool moveUntil(Qt::Key key, Predicate wanted, int steps = 8)
    {
        for (int step = 0; step < steps && !wanted(focused()); ++step) {
            WidgetTest::sendKey(key);
            runUntil(
                clock, [] { return false; }, 2);
        }
        if (!wanted(focused())) {
            QStringList chain;
            for (const QWidget* up = focused(); up; up = up->parentWidget())
                chain << up->objectName();
            qWarning() << "focus stays on" << focusedName() << tileTitle(focused()) << chain;
        }
        return wanted(focused());
    }

    ContentDetailsScreen* openedDetails()
    {
        if (!runUntil(clock, [&] { return qobject_cast<ContentDetailsScreen*>(top()); }))
            return nullptr;
        auto* details = qobject_cast<ContentDetailsScreen*>(top());
        return runUntil(clock, [&] { return !details->state().loading(); }) ? details : nullptr;
    }
};

} // namespace

class TestHomeDetailsWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }

    void tilesOpenTheirDetailsByKeyboard()
    {
        HomeWalk walk;
        FakeClock& clock = walk.clock;
        AppWindow& window = walk.window;
        const QString server = walk.server;
        // Episode 2 watched for 2.5 minutes, stored under a series id the catalog knows.
        const QString episodeUrl = server + QStringLiteral("/series/alice/s3cret/902.mp4");
        walk.services->watchHistory().record(QStringLiteral("The Show - S01E02 - Storm"), episodeUrl,
            QStringLiteral("series"), QString(), 150'000, 600'000, 9);
        QVERIFY(walk.start([](HomeScreen* home) {
            return !home->state().trendingMovies().isEmpty() && !home->state().continueWatching().isEmpty();
        }));
        auto* home = walk.home();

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
        QCOMPARE(details->state().seasons().size(), 2);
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
        walk.services->watchHistory().record(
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

    // "Remove from History" on the page of a Continue Watching episode: back on the home, the episode has left
    // the history and the row is gone; the focus stays on the home.
    void removeFromHistoryTakesTheEpisodeOffContinueWatching()
    {
        HomeWalk walk;
        const QString episodeUrl = walk.server + QStringLiteral("/series/alice/s3cret/902.mp4");
        walk.services->watchHistory().record(QStringLiteral("The Show - S01E02 - Storm"), episodeUrl,
            QStringLiteral("series"), QString(), 150'000, 600'000, 9);
        QVERIFY(walk.start([](HomeScreen* home) {
            return !home->state().continueWatching().isEmpty()
                && home->findChild<QWidget*>(QStringLiteral("row_Continue Watching"));
        }));
        HomeScreen* home = walk.home();
        QVERIFY(walk.moveUntil(Qt::Key_Up, isHistoryTile));
        WidgetTest::sendKey(Qt::Key_Return);
        ContentDetailsScreen* details = walk.openedDetails();
        QVERIFY(details);
        QCOMPARE(details->state().args().streamUrl, episodeUrl);
        QTRY_COMPARE(focusedName(), QStringLiteral("play"));
        WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("removeFromHistory"));
        WidgetTest::saveScreenshot(&walk.window, QStringLiteral("walk-details-remove-from-history"));
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(walk.clock, [&] { return walk.top() == home; }));
        QVERIFY(walk.services->watchHistory().loadAll().isEmpty());
        QVERIFY(runUntil(walk.clock, [&] {
            return home->state().continueWatching().isEmpty()
                && !home->findChild<QWidget*>(QStringLiteral("row_Continue Watching"));
        }));
        QVERIFY(runUntil(
            walk.clock, [&] { return focused() && home->isAncestorOf(focused()); }, 40));
        WidgetTest::saveScreenshot(&walk.window, QStringLiteral("walk-home-after-remove-from-history"));
    }

    // The favourites row: a movie favourite opens its page with the favourite's name and address, a series
    // favourite opens the series' page by its id with the seasons from the provider; Back returns to the tile.
    void favouritesOpenTheirDetailsPages()
    {
        HomeWalk walk;
        const QString movieUrl = walk.server + QStringLiteral("/movie/alice/s3cret/7.mkv");
        walk.services->favorites().add(
            { 7, QStringLiteral("The Movie"), QString(), QStringLiteral("movie"), movieUrl, QStringLiteral("2") });
        walk.services->favorites().add(
            { 9, QStringLiteral("The Show"), QString(), QStringLiteral("series"), QString(), QStringLiteral("3") });
        QVERIFY(walk.start([](HomeScreen* home) {
            return home->state().favorites().size() == 2 && !home->state().trendingMovies().isEmpty()
                && home->findChild<QWidget*>(QStringLiteral("row_Favorites"));
        }));
        HomeScreen* home = walk.home();
        const auto favourite = [](const QString& title) {
            return [title](QWidget* tile) {
                return inRow(tile, QStringLiteral("Favorites")) && (title.isEmpty() || tileTitle(tile) == title);
            };
        };
        // Along the row to a favourite, whichever side of the focus it lies.
        const auto goTo = [&](const QString& title) {
            QWidget* target = nullptr;
            for (QWidget* tile : home->findChildren<QWidget*>()) {
                if (favourite(title)(tile) && tile->isVisible())
                    target = tile;
            }
            if (!target || !focused())
                return false;
            const bool right = target->mapToGlobal(QPoint(0, 0)).x() > focused()->mapToGlobal(QPoint(0, 0)).x();
            return walk.moveUntil(right ? Qt::Key_Right : Qt::Key_Left, favourite(title), 3);
        };
        QVERIFY(walk.moveUntil(Qt::Key_Up, favourite(QString())));
        QVERIFY(goTo(QStringLiteral("The Movie")));
        WidgetTest::sendKey(Qt::Key_Return);
        ContentDetailsScreen* details = walk.openedDetails();
        QVERIFY(details);
        QCOMPARE(details->state().args().title, QStringLiteral("The Movie"));
        QCOMPARE(details->state().args().streamUrl, movieUrl);
        QCOMPARE(details->state().args().seriesId, 0);
        QVERIFY(!details->state().isSeries());
        QTRY_COMPARE(focusedName(), QStringLiteral("play"));
        QCOMPARE(details->playButton()->text(), QStringLiteral("Play"));
        WidgetTest::saveScreenshot(&walk.window, QStringLiteral("walk-details-from-favourite-movie"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(walk.clock, [&] { return walk.top() == home; }));
        QVERIFY(runUntil(
            walk.clock, [&] { return favourite(QStringLiteral("The Movie"))(focused()); }, 40));

        QVERIFY(goTo(QStringLiteral("The Show")));
        WidgetTest::sendKey(Qt::Key_Return);
        details = walk.openedDetails();
        QVERIFY(details);
        QCOMPARE(details->state().args().seriesId, 9);
        QVERIFY(details->state().args().streamUrl.isEmpty());
        QVERIFY(details->state().isSeries());
        QCOMPARE(details->state().seasons().size(), 2);
        QCOMPARE(details->episodes()->lookOf(0).title, QStringLiteral("Pilot"));
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[match] accepted seriesId=9 for \"The Show\"")));
        WidgetTest::saveScreenshot(&walk.window, QStringLiteral("walk-details-from-favourite-series"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(walk.clock, [&] { return walk.top() == home; }));
        QVERIFY(runUntil(
            walk.clock, [&] { return favourite(QStringLiteral("The Show"))(focused()); }, 40));
    }

    // A movie's page with its cast from our enrichment service: Enter on a cast member shows the person's titles
    // that the catalog holds (a credit whose key is too short, Up, is left out), and a title opens its own page
    // over the first; Back returns page by page to the home.
    void aCastMemberShowsThePersonsTitlesInTheCatalog()
    {
        HomeWalk walk(
            R"json([{"stream_id":11,"name":"Heat (1995)","stream_icon":"","container_extension":"mkv","category_id":"2"},)json"
            R"json({"stream_id":12,"name":"Storm","stream_icon":"","container_extension":"mp4","category_id":"2"},)json"
            R"json({"stream_id":13,"name":"Up","stream_icon":"","container_extension":"mp4","category_id":"2"}])json",
            true);
        walk.services->favorites().add({ 11, QStringLiteral("Heat (1995)"), QString(), QStringLiteral("movie"),
            walk.server + QStringLiteral("/movie/alice/s3cret/11.mkv"), QStringLiteral("2") });
        QVERIFY(walk.start([](HomeScreen* home) {
            return home->state().trendingMovies().size() == 3
                && home->findChild<QWidget*>(QStringLiteral("row_Favorites"));
        }));
        HomeScreen* home = walk.home();
        QVERIFY(walk.moveUntil(Qt::Key_Up, [](QWidget* tile) { return inRow(tile, QStringLiteral("Favorites")); }));
        WidgetTest::sendKey(Qt::Key_Return);
        ContentDetailsScreen* heat = walk.openedDetails();
        QVERIFY(heat);
        QVERIFY(runUntil(walk.clock, [&] {
            QWidget* member = heat->findChild<QWidget*>(QStringLiteral("cast_0"));
            return member && member->isVisible();
        }));
        QCOMPARE(heat->state().enriched()->cast.first().name, QStringLiteral("Ada Vance"));
        QTRY_COMPARE(focusedName(), QStringLiteral("play"));
        QVERIFY(walk.moveUntil(Qt::Key_Right, [](QWidget* tile) { return tile && tile->objectName() == "cast_0"; }));
        WidgetTest::saveScreenshot(&walk.window, QStringLiteral("walk-details-cast-focused"));

        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(
            runUntil(walk.clock, [&] { return walk.window.findChild<QWidget*>(QStringLiteral("personTitlesSheet")); }));
        QWidget* sheet = walk.window.findChild<QWidget*>(QStringLiteral("personTitlesSheet"));
        QVERIFY(!walk.window.findChild<QWidget*>(QStringLiteral("personTitlesLoading")));
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("personTitlesHeader"))->text(),
            QStringLiteral("2 with Ada Vance"));
        QStringList titles;
        for (int i = 0; QWidget* tile = sheet->findChild<QWidget*>(QStringLiteral("personTitle_%1").arg(i)); ++i) {
            for (const QLabel* label : tile->findChildren<QLabel*>()) {
                if (!label->text().isEmpty())
                    titles.append(label->text());
            }
        }
        QCOMPARE(titles, (QStringList { "Heat (1995)", "Storm" }));
        QVERIFY(runUntil(
            walk.clock, [] { return focusedName() == QLatin1String("personTitle_0"); }, 40));
        WidgetTest::saveScreenshot(&walk.window, QStringLiteral("walk-person-titles-from-cast"));

        // Storm opens its own page over Heat's.
        QVERIFY(
            walk.moveUntil(Qt::Key_Right, [](QWidget* tile) { return tile && tile->objectName() == "personTitle_1"; }));
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(walk.clock, [&] {
            auto* page = qobject_cast<ContentDetailsScreen*>(walk.top());
            return page && page != heat;
        }));
        auto* storm = qobject_cast<ContentDetailsScreen*>(walk.top());
        QVERIFY(!walk.window.findChild<QWidget*>(QStringLiteral("personTitlesSheet")));
        QCOMPARE(storm->state().args().title, QStringLiteral("Storm"));
        QCOMPARE(storm->state().args().rawName, QStringLiteral("Storm"));
        QCOMPARE(storm->state().args().streamUrl, walk.server + QStringLiteral("/movie/alice/s3cret/12.mp4"));
        QCOMPARE(walk.window.navigator().depth(), 3);
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(walk.clock, [&] { return walk.top() == heat; }));
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(walk.clock, [&] { return walk.top() == home; }));
    }

    // The Series tab, by keyboard with our enrichment service at hand: the series' page, its second season, an
    // episode plays with the rest of the season queued; Back returns to the page and to the tab.
    void theSeriesTabLeadsToAnEpisodeWithItsSeasonQueued()
    {
        HomeWalk walk(oneFilm, true);
        QVERIFY(walk.start([](HomeScreen* home) { return !home->state().trendingMovies().isEmpty(); }));
        HomeScreen* home = walk.home();
        QVERIFY(walk.moveUntil(
            Qt::Key_Right, [](QWidget* tile) { return tile && tile->objectName() == QLatin1String("quick_Series"); }));
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(
            walk.clock, [&] { return home->state().tabIndex() == 3; }, 20));
        QVERIFY(runUntil(walk.clock, [] { return focusedName() == QLatin1String("category___all__"); }));
        auto* list = home->findChild<SeriesListScreen*>();
        QVERIFY(list);
        QVERIFY(runUntil(walk.clock, [&] { return list->grid()->model()->rowCount() == 1; }));
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("seriesSearch"));
        WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("seriesGrid"));
        WidgetTest::saveScreenshot(&walk.window, QStringLiteral("walk-series-tab-grid"));
        WidgetTest::sendKey(Qt::Key_Return);

        QVERIFY(runUntil(walk.clock, [&] { return qobject_cast<SeriesDetailsScreen*>(walk.top()); }));
        auto* page = qobject_cast<SeriesDetailsScreen*>(walk.top());
        QVERIFY(runUntil(walk.clock, [&] { return page->state().seasons().size() == 2; }));
        QVERIFY(walk.moveUntil(Qt::Key_Down,
            [](QWidget* widget) { return widget && widget->objectName() == QLatin1String("season_Season 1"); }));
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("season_Season 2"));
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(
            walk.clock, [&] { return page->state().selectedEpisodes().size() == 2; }, 20));
        WidgetTest::saveScreenshot(&walk.window, QStringLiteral("walk-series-details-season-2"));
        QVERIFY(walk.moveUntil(Qt::Key_Down,
            [](QWidget* widget) { return widget && widget->objectName() == QLatin1String("episodeList"); }));
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(runUntil(walk.clock, [&] { return qobject_cast<PlayerScreen*>(walk.top()); }));
        {
            const PlayerScreenArgs& played = qobject_cast<PlayerScreen*>(walk.top())->state().args();
            QCOMPARE(played.url, walk.server + QStringLiteral("/series/alice/s3cret/903.mp4"));
            QVERIFY(played.queue);
            QCOMPARE(played.queue->size(), 2);
            QCOMPARE(played.queue->at(1).url, walk.server + QStringLiteral("/series/alice/s3cret/904.mp4"));
            QCOMPARE(played.startIndex, 0);
            QCOMPARE(played.seriesId, 9);
        }
        // The page asked our enrichment service about the show.
        bool asked = false;
        for (const auto& request : walk.enrichment->requests())
            asked = asked || request.path == "/v1/enrich";
        QVERIFY(asked);
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(walk.clock, [&] { return walk.top() == page; }));
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(walk.clock, [&] { return walk.top() == home; }));
        QCOMPARE(home->state().tabIndex(), 3);
    }
};

QTEST_MAIN(TestHomeDetailsWalk)
#include "tst_HomeDetailsWalk.moc"
