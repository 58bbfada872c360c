#include "core/catalog/CatalogDatabase.h"
#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/stores/FavoritesStore.h"
#include "core/stores/WatchHistoryStore.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Snackbar.h"
#include "library/series/ui/SeriesGridView.h"
#include "library/series/ui/SeriesListScreen.h"
#include "library/ui/MoviesListScreen.h"
#include "library/ui/SearchScreen.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "playback/ui/PlayerScreen.h"
#include "settings/ProfileStore.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeBody.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/home/HomeTabBar.h"
#include "shell/ui/home/ProfileDialogs.h"
#include "shell/ui/root/ScreenFactory.h"
#include "support/FakeCatalogProvider.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The rows of a test run once in English and once in Arabic, which mirrors the layout.
void languageRows()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Arabic") << QStringLiteral("ar");
}

// The rows of column x of image that hold ink (pixels far from the background at the image's top-left corner, which
// may be transparent).
QList<int> inkRows(const QImage& image, int x)
{
    const QColor background = image.pixelColor(0, 0);
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) + qAbs(c.blue() - background.blue())
                + qAbs(c.alpha() - background.alpha())
            > 40)
            rows << y;
    }
    return rows;
}

// The runs of columns with ink, left to right, as [first, last] pairs.
QList<QPair<int, int>> inkRuns(const QImage& image)
{
    QList<QPair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (inkRows(image, x).isEmpty())
            continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({ x, x });
    }
    return runs;
}

// Which way the ink of the columns of run points: a shape pointing right ("›", a play triangle) has a tall first
// column and a short last one (its tip), one pointing left the other way round. +1 right, -1 left, 0 when neither
// end is at most half as tall as the other (an "S", say).
int pointing(const QImage& image, QPair<int, int> run)
{
    auto span = [&](int x) {
        const QList<int> rows = inkRows(image, x);
        return rows.isEmpty() ? 0 : rows.last() - rows.first() + 1;
    };
    const int first = span(run.first);
    const int last = span(run.second);
    if (last * 2 <= first)
        return 1;
    if (first * 2 <= last)
        return -1;
    return 0;
}

// The home over temporary folders, in the program's window, opening its pages with the program's opener.
struct HomeWindow
{
    TempAppFolders temp;
    FakeClock clock;
    AppServices services { temp.folders(), &clock };
    AppWindow window;
    ScreenFactory pages { services, window };
    HomeScreen* home = nullptr;

    HomeWindow() { services.setExtraPlayerOptions({ { "ao", "null" }, { "hwdec", "no" } }); }

    QString playlistName = QStringLiteral("Living Room");
    // The playlist the home shows, when it has one: without, no catalog is loaded.
    PlaylistConfig config;
    std::shared_ptr<PlaylistClient> client;
    // What the header's saved-content button opens, which the program gives before the home shows; the times it
    // was opened.
    bool savedButton = false;
    int savedOpened = 0;

    bool show(QSize size = QSize(1280, 720))
    {
        window.setClock(&clock);
        auto* state = new HomeScreenState(services, client, config, playlistName);
        state->setOpener(pages);
        home = new HomeScreen(state);
        if (savedButton)
            home->setSavedContentAction([this] { ++savedOpened; });
        window.navigator().replaceBase(home);
        return WidgetTest::showAndActivate(&window, size);
    }
    void record(const QString& title, const QString& url)
    {
        clock.advance(1s);
        services.watchHistory().record(title, url, QStringLiteral("media"), QString(), 60'000, 600'000);
    }
    bool resumeCardShown() const
    {
        auto* card = home->findChild<QWidget*>(QStringLiteral("resumeCard"));
        return card && card->isVisible();
    }
    // A series category with a few series in the catalog, for the Series tab.
    void addSeries(int count)
    {
        CatalogDatabase& database = services.database();
        waitForTask(database.execute(QStringLiteral("INSERT INTO categories (id, name, clean_name, type) "
                                                    "VALUES ('7', 'Drama', 'Drama', 'series')")));
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("Harbour Lights %1").arg(i);
            waitForTask(
                database.execute(QStringLiteral("INSERT INTO series (series_id, name, clean_name, rating, category_id) "
                                                "VALUES (?, ?, ?, '7', '7')"),
                    QVariantList { i, name, name }));
        }
    }
    // The catalog's previews as a synchronisation leaves them: 25 films, 25 shows, 30 channels; the first film
    // is film `firstFilm`.
    void fillRows(int firstFilm = 1)
    {
        CatalogSyncState& rows = home->state().syncState();
        rows.trendingMovies.clear();
        for (int i = firstFilm; i < firstFilm + 25; ++i) {
            Movie movie;
            movie.streamId = 1000 + i;
            movie.name = QStringLiteral("Film %1").arg(i);
            rows.trendingMovies << movie;
        }
        rows.popularSeries.clear();
        for (int i = 1; i <= 25; ++i) {
            Series show;
            show.seriesId = 2000 + i;
            show.name = QStringLiteral("Show %1").arg(i);
            rows.popularSeries << show;
        }
        rows.liveNow.clear();
        for (int i = 1; i <= 30; ++i) {
            LiveChannel channel;
            channel.streamId = 3000 + i;
            channel.name = QStringLiteral("Channel %1").arg(i);
            rows.liveNow << channel;
        }
        home->state().rebuild();
    }
    QString focusedTitle() const
    {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->property("homeTitle").toString() : QString();
    }
    // The pixel size of a row's title, or 0 while there is none.
    int sectionTitleSize() const
    {
        const auto* title = home->findChild<QLabel*>(QStringLiteral("sectionTitle"));
        return title ? QFontInfo(title->font()).pixelSize() : 0;
    }
    // The tile that shows this title, by the name it gives assistive technology (tiles draw their names themselves).
    FocusableTile* tileTitled(const QString& title) const
    {
        for (auto* tile : home->findChildren<FocusableTile*>()) {
            if (tile->accessibleName() == title)
                return tile;
        }
        return nullptr;
    }
};

// Takes the window's picture right after the first frame that paints the named widget has been put on screen,
// before the loop goes on to anything else.
class FirstFrameOf : public QObject
{
public:
    FirstFrameOf(QWidget& window, const QString& name)
        : m_window(window)
        , m_name(name)
    {
        qApp->installEventFilter(this);
    }
    ~FirstFrameOf() override { qApp->removeEventFilter(this); }

    QImage image;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_asked && watched->objectName() == m_name) {
            m_asked = true;
            QMetaObject::invokeMethod(
                this, [this] { image = m_window.screen()->grabWindow(m_window.winId()).toImage(); },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& m_window;
    QString m_name;
    bool m_asked = false;
};

// Where a widget stands in its window, whole.
QRect rectInWindow(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// The part of a widget the user sees: what the views around it (a row scrolled along, the rows scrolled down)
// leave of it. With a viewer, only the views that do not hold the viewer clip it: from a tile, the next one along
// its row and the row below the fold are a scroll away, while a tile scrolled out of another row stays unseen.
QRect shownPart(const QWidget* widget, const QWidget* viewer = nullptr)
{
    QRect shown = rectInWindow(widget);
    for (const QWidget* outer = widget->parentWidget(); outer; outer = outer->parentWidget()) {
        if (!viewer || !outer->isAncestorOf(viewer))
            shown &= rectInWindow(outer);
    }
    return shown;
}

QString keyName(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    default:
        return QStringLiteral("Right");
    }
}

// Whether the centre of to lies beyond the centre of from, going the key's way on the screen.
bool liesTowards(const QRect& from, const QRect& to, Qt::Key key)
{
    switch (key) {
    case Qt::Key_Up:
        return to.center().y() < from.center().y();
    case Qt::Key_Down:
        return to.center().y() > from.center().y();
    case Qt::Key_Left:
        return to.center().x() < from.center().x();
    default:
        return to.center().x() > from.center().x();
    }
}

FavoriteItem liveFavorite(qint64 id, const QString& name, const QString& url)
{
    FavoriteItem item;
    item.id = id;
    item.name = name;
    item.type = QStringLiteral("live");
    item.url = url;
    return item;
}

} // namespace

class TestHomeScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }
    void cleanup()
    {
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
        QTest::qWait(10);
    }

    void showsTheProfileRowsAndTheResumeCard()
    {
        HomeWindow w;
        w.record(QStringLiteral("Show - S01E01"), QStringLiteral("http://h/series/1.mkv"));
        w.record(QStringLiteral("Show - S01E02"), QStringLiteral("http://h/series/2.mkv"));
        w.record(QStringLiteral("Heat"), QStringLiteral("http://h/movie/3.mkv"));
        w.services.favorites().add(liveFavorite(5, QStringLiteral("News 24"), QStringLiteral("http://h/live/5.ts")));
        PreferenceStore& preferences = w.services.preferences();
        preferences.setString(PreferenceKeys::lastLiveChannelUrl.key(), QStringLiteral("http://h/live/5.ts"));
        preferences.setString(PreferenceKeys::lastLiveChannelName.key(), QStringLiteral("News 24"));
        QVERIFY(w.show());

        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")),
            (QStringList { QStringLiteral("Heat"), QStringLiteral("Show - S01E02") }));
        QCOMPARE(w.home->rowTitles(QStringLiteral("Favorites")), QStringList { QStringLiteral("News 24") });
        QCOMPARE(w.home->profileShown(), QStringLiteral("👤 Default"));
        QVERIFY(w.resumeCardShown());
        QCOMPARE(w.home->findChild<QLabel*>(QStringLiteral("resumeChannelName"))->text(), QStringLiteral("News 24"));
        // With nothing focused the "Live TV" quick tile takes the focus, for the remote.
        QTRY_COMPARE(QApplication::focusWidget(), w.home->findChild<QWidget*>(QStringLiteral("quick_Live TV")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-rows"));

        w.clock.advance(5s);
        QTRY_VERIFY(!w.resumeCardShown());
    }

    void resumeCardCloses()
    {
        HomeWindow w;
        w.services.preferences().setString(
            PreferenceKeys::lastLiveChannelUrl.key(), QStringLiteral("http://h/live/5.ts"));
        w.services.preferences().setString(PreferenceKeys::lastLiveChannelName.key(), QStringLiteral("News 24"));
        QVERIFY(w.show());
        QTRY_VERIFY(w.resumeCardShown());
        w.home->findChild<FocusableTile*>(QStringLiteral("resumeCardClose"))->activate();
        QTRY_VERIFY(!w.resumeCardShown());
        // Offered once: it does not come back later.
        w.clock.advance(5s);
        QTest::qWait(20);
        QVERIFY(!w.resumeCardShown());
    }

    void historySheetRemovesAnEntryThatUndoBringsBack_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::newRow("undone") << true;
        QTest::newRow("let go") << false;
    }
    // "Remove from Continue Watching" takes the entry away at once, and its snackbar's "Undo" (focused, as the
    // tile has gone) puts it back at its place with its position for 8 seconds.
    void historySheetRemovesAnEntryThatUndoBringsBack()
    {
        QFETCH(bool, undo);
        HomeWindow w;
        w.record(QStringLiteral("Heat"), QStringLiteral("http://h/movie/3.mkv"));
        w.record(QStringLiteral("Ronin"), QStringLiteral("http://h/movie/4.mkv"));
        w.record(QStringLiteral("Alien"), QStringLiteral("http://h/movie/5.mkv"));
        const QString key = w.services.watchHistory().storageKey();
        const QStringList stored = w.services.preferences().stringListOr(key);
        QVERIFY(w.show());
        const QStringList shown { QStringLiteral("Alien"), QStringLiteral("Ronin"), QStringLiteral("Heat") };
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")), shown);
        FocusableTile* ronin = w.tileTitled(QStringLiteral("Ronin"));
        ronin->setFocus();
        WidgetTest::sendKey(Qt::Key_Menu);
        QTRY_COMPARE(w.window.navigator().depth(), 2);
        QCOMPARE(w.window.navigator().kindOf(w.window.navigator().top()), Navigator::EntryKind::sheet);
        QTest::qWait(30);
        QCOMPARE(w.window.navigator().depth(), 2);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-history-sheet"));

        FocusableTile* remove = nullptr;
        for (auto* tile : w.window.navigator().top()->findChildren<FocusableTile*>()) {
            for (auto* label : tile->findChildren<QLabel*>()) {
                if (label->text() == QLatin1String("Remove from Continue Watching"))
                    remove = tile;
            }
        }
        QVERIFY(remove);
        for (int step = 0; step < 4 && QApplication::focusWidget() != remove; ++step)
            WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(remove));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.window.navigator().depth(), 1);
        const QStringList left { QStringLiteral("Alien"), QStringLiteral("Heat") };
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")), left);
        QCOMPARE(w.services.watchHistory().loadAll().size(), 2);
        Snackbar* bar = nullptr;
        QTRY_VERIFY((bar = w.window.snackbar()));
        QCOMPARE(bar->text(), QStringLiteral("Removed from Continue Watching"));
        QCOMPARE(bar->actionText(), QStringLiteral("Undo"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar->actionButton()));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-history-removed-undo"));

        if (undo) {
            w.clock.advance(7s);
            WidgetTest::sendKey(Qt::Key_Return);
            QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")), shown);
            // The entry back as it was stored, at its place among the rest, with its position.
            QCOMPARE(w.services.preferences().stringListOr(key), stored);
        } else {
            w.clock.advance(8s);
            QTRY_VERIFY(!w.window.snackbar());
            QVERIFY(!w.home->state().undoRemoveContinueWatchingEntry());
            QCOMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")), left);
        }
        QVERIFY(!w.window.snackbar());
    }

    void aManualRefreshOverTheRowsSaysHowItEnded_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("said");
        QTest::newRow("lists refused") << true
                                       << QStringLiteral(
                                              "Catalog sync failed: Exception: HTTP 404 from provider: refused");
        QTest::newRow("lists answered") << false << QStringLiteral("Playlist refreshed.");
    }
    // A refresh by the header's button over rows already shown, against a provider on loopback: when its lists
    // are refused the home says so (the rows stay), as it says when the refresh went well.
    void aManualRefreshOverTheRowsSaysHowItEnded()
    {
        QFETCH(bool, refused);
        QFETCH(QString, said);
        const QStringList lists { QStringLiteral("get_live_categories"), QStringLiteral("get_live_streams"),
            QStringLiteral("get_vod_categories"), QStringLiteral("get_vod_streams"),
            QStringLiteral("get_series_categories"), QStringLiteral("get_series") };
        FakeXtreamProvider provider { QStringLiteral("user"), QStringLiteral("pass") };
        for (const QString& list : lists)
            provider.answer(list, "[]");
        provider.answer(QStringLiteral("get_vod_streams"),
            R"([{"stream_id":21,"name":"Film One"},{"stream_id":22,"name":"Film Two"}])");
        HomeWindow w;
        w.config = provider.config(w.playlistName);
        w.client = w.services.makePlaylistClient(w.config);
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(!w.home->state().loading(), 30000);
        const QStringList films { QStringLiteral("Film One"), QStringLiteral("Film Two") };
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Trending Movies")), films);

        if (refused) {
            for (const QString& list : lists)
                provider.fail(list, 404);
        }
        auto* refresh = w.home->findChild<QWidget*>(QStringLiteral("homeRefresh"));
        QVERIFY(refresh);
        refresh->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(provider.requestCount(QStringLiteral("get_vod_streams")) == 2, 30000);
        Snackbar* bar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bar = w.window.snackbar()), 30000);
        QCOMPARE(bar->text(), said);
        QVERIFY(!w.home->state().refreshing());
        QCOMPARE(w.home->rowTitles(QStringLiteral("Trending Movies")).size(), 2);
        // Nothing of it in the status line, which carries progress only.
        QCOMPARE(w.home->statusLineShown(), QString());
        WidgetTest::saveScreenshot(
            &w.window, QStringLiteral("home-refresh-") + (refused ? QStringLiteral("failed") : QStringLiteral("done")));
    }

    void theLoadingBlockAndTheStatusLineSayTheSame_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("line");
        QTest::newRow("first check") << true << false << "Checking playlist URL..." << false
                                     << "Checking playlist URL..."
                                     << "Checking playlist URL...";
        QTest::newRow("loading without a text") << true << false << "" << false << "Loading playlist..."
                                                << "";
        QTest::newRow("refresh over the rows") << false << true << "Refreshing playlist…" << false << ""
                                               << "Refreshing playlist…";
        // A failure shows in the loading block only, never in the status line.
        QTest::newRow("failure while loading")
            << true << false << "Catalog sync failed: boom" << true << "Catalog sync failed: boom"
            << "";
    }
    void theLoadingBlockAndTheStatusLineSayTheSame()
    {
        QFETCH(bool, loading);
        QFETCH(bool, rows);
        QFETCH(QString, status);
        QFETCH(bool, failed);
        QFETCH(QString, block);
        QFETCH(QString, line);
        HomeWindow w;
        QVERIFY(w.show());
        if (rows)
            w.fillRows();
        CatalogSyncState& sync = w.home->state().syncState();
        sync.loading = loading;
        sync.statusText = status;
        sync.statusIsError = failed;
        w.home->state().rebuild();
        QTRY_COMPARE(w.home->statusLineShown(), line);
        auto* blockText = w.home->findChild<QLabel*>(QStringLiteral("homeStatus"));
        QCOMPARE(blockText && blockText->isVisibleTo(w.home) ? blockText->text() : QString(), block);
        if (!block.isEmpty() && !line.isEmpty())
            WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-loading-status"));
    }

    void clearIsUndoneFromItsSnackbar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("undo");
        QTest::newRow("English, undone") << QStringLiteral("en") << QSize(1280, 720) << true;
        QTest::newRow("Arabic, undone") << QStringLiteral("ar") << QSize(1280, 720) << true;
        QTest::newRow("English, small window, let go") << QStringLiteral("en") << QSize(800, 600) << false;
        QTest::newRow("Arabic, small window, let go") << QStringLiteral("ar") << QSize(800, 600) << false;
    }
    void clearIsUndoneFromItsSnackbar()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, undo);
        UiLocale::instance().set(QLocale(language));
        HomeWindow w;
        w.record(QStringLiteral("Heat"), QStringLiteral("http://h/movie/3.mkv"));
        w.record(QStringLiteral("Ronin"), QStringLiteral("http://h/movie/4.mkv"));
        const QString key = w.services.watchHistory().storageKey();
        const QStringList stored = w.services.preferences().stringListOr(key);
        QVERIFY(w.show(size));
        const QStringList shown { QStringLiteral("Ronin"), QStringLiteral("Heat") };
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")), shown);

        // One press of "Clear" empties the row at once.
        w.home->findChild<FocusableTile*>(QStringLiteral("homeClearHistory"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.home->rowTitles(QStringLiteral("Continue Watching")).isEmpty());
        QVERIFY(w.services.watchHistory().loadAll().isEmpty());
        Snackbar* bar = w.window.snackbar();
        QVERIFY(bar);
        QCOMPARE(bar->text(), translate(QStringLiteral("home.historyCleared")));
        QCOMPARE(bar->actionText(), translate(QStringLiteral("common.undo")));
        // The row's "Clear" is gone: its "Undo" holds the focus, in plain sight.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar->actionButton()));
        QVERIFY(w.window.rect().contains(QRect(bar->mapTo(&w.window, QPoint(0, 0)), bar->size())));
        WidgetTest::saveScreenshot(&w.window,
            QStringLiteral("home-cleared-undo-") + language
                + (size.width() > 800 ? QString() : QStringLiteral("-small")));

        if (undo) {
            w.clock.advance(7s);
            WidgetTest::sendKey(Qt::Key_Return);
            QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")), shown);
            // Every entry back as it was stored, its position among the rest.
            QCOMPARE(w.services.preferences().stringListOr(key), stored);
        } else {
            w.clock.advance(8s);
            QTRY_VERIFY(!w.window.snackbar());
            QVERIFY(!w.home->state().undoClearContinueWatching());
            QVERIFY(w.services.watchHistory().loadAll().isEmpty());
        }
        QVERIFY(!w.window.snackbar());
        // The focus goes back to the home's first tile (made anew with the rows).
        QTRY_COMPARE(QApplication::focusWidget(), w.home->findChild<QWidget*>(QStringLiteral("quick_Live TV")));
    }

    // A live favorite plays in the real player over the home; when the player closes, the rows are read again.
    void aFavoritePlaysAndTheRowsReloadAfterwards()
    {
        QFile live(QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts"));
        QVERIFY(live.open(QIODevice::ReadOnly));
        ScriptedHttpServer server;
        server.setDefaultAnswer(ScriptedAnswer { .body = live.readAll(), .contentType = "video/mp2t" });
        HomeWindow w;
        const QString url = server.url(QStringLiteral("/live/alice/s3cret/5.ts")).toString();
        w.services.favorites().add(liveFavorite(5, QStringLiteral("News 24"), url));
        QVERIFY(w.show());
        QTRY_VERIFY(w.tileTitled(QStringLiteral("News 24")));
        w.tileTitled(QStringLiteral("News 24"))->activate();

        QTRY_VERIFY(qobject_cast<PlayerScreen*>(w.window.navigator().topPage()));
        auto* player = qobject_cast<PlayerScreen*>(w.window.navigator().topPage());
        QCOMPARE(player->state().args().title, QStringLiteral("News 24"));
        QTRY_VERIFY_WITH_TIMEOUT(
            w.services.preferences().getString(PreferenceKeys::lastLiveChannelUrl.key()) == url, 10000);
        // Something watched meanwhile shows in Continue Watching once the player has gone.
        w.record(QStringLiteral("Heat"), QStringLiteral("http://h/movie/3.mkv"));
        WidgetTest::sendKey(Qt::Key_Escape);
        // The player's short pause before it goes runs on the program's clock.
        QVERIFY(w.clock.waitForActiveTimers());
        w.clock.advance(100ms);
        QTRY_COMPARE_WITH_TIMEOUT(w.window.navigator().topPage(), static_cast<QWidget*>(w.home), 5000);
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")), QStringList { QStringLiteral("Heat") });
    }

    void backAsksOnceThenLeaves()
    {
        HomeWindow w;
        QVERIFY(w.show());
        WidgetTest::sendKey(Qt::Key_Escape);
        QCOMPARE(w.window.snackbarText(), QStringLiteral("Press back again to exit"));
        QVERIFY(w.window.isVisible());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-confirm-exit"));
        w.clock.advance(500ms);
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.window.isVisible());
    }
    void theFirstFrameOfTheRowsIsTheWholeRows_data() { languageRows(); }

    // The rows come with the tiles in view only; the rest follow right after the first frame, which shows
    // exactly what the whole rows show.
    void theFirstFrameOfTheRowsIsTheWholeRows()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        HomeWindow w;
        QVERIFY(w.show());
        QTRY_COMPARE(QApplication::focusWidget(), w.home->findChild<QWidget*>(QStringLiteral("quick_Live TV")));
        // The first frame with the rows, as it was put on screen, before anything after it runs.
        FirstFrameOf firstFrame(w.window, QStringLiteral("row_Trending Movies"));
        w.fillRows();
        HomeBody* body = w.home->body();
        QVERIFY(body->hasPendingTiles());
        QVERIFY(body->previewTiles().size() < 80);
        QTRY_VERIFY(!firstFrame.image.isNull());
        const QImage first = firstFrame.image;
        QTRY_VERIFY(!body->hasPendingTiles());
        QCOMPARE(body->previewTiles().size(), 80);
        QStringList titles;
        for (const FocusableTile* tile : body->previewTiles())
            titles << tile->property("homeTitle").toString();
        QCOMPARE(titles,
            w.home->rowTitles(QStringLiteral("Trending Movies")) + w.home->rowTitles(QStringLiteral("Popular Series"))
                + w.home->rowTitles(QStringLiteral("Live Now")));
        QCOMPARE(QApplication::focusWidget(), w.home->findChild<QWidget*>(QStringLiteral("quick_Live TV")));
        const QImage whole = w.window.screen()->grabWindow(w.window.winId()).toImage();
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-rows-") + language);
        QCOMPARE(whole, first);
    }

    // The focus on the "Live TV" tile is left where it is while the catalog's rows arrive and change: it is never
    // taken away and given back, which would draw its ring growing in anew each time.
    void theFocusOnLiveTvStaysPutWhileTheRowsArrive()
    {
        HomeWindow w;
        QVERIFY(w.show());
        QPointer<FocusableTile> liveTv = w.home->findChild<FocusableTile*>(QStringLiteral("quick_Live TV"));
        QTRY_COMPARE(QApplication::focusWidget(), liveTv.data());
        QList<bool> changes;
        // The window outlives the list and still moves the focus as it closes: the listener goes with the list.
        QObject listener;
        connect(
            liveTv.data(), &FocusableTile::focusedChanged, &listener, [&changes](bool focused) { changes << focused; });
        w.fillRows();
        QTRY_VERIFY(!w.home->body()->hasPendingTiles());
        w.fillRows(0);
        QTRY_VERIFY(!w.home->body()->hasPendingTiles());
        QCOMPARE(changes, QList<bool>());
        QVERIFY(liveTv);
        QCOMPARE(w.home->findChild<FocusableTile*>(QStringLiteral("quick_Live TV")), liveTv.data());
        QCOMPARE(QApplication::focusWidget(), liveTv.data());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-rows-arrived-focus-kept"));
    }

    void keysBeforeTheRowsAreWholeReachEveryTile_data()
    {
        QTest::addColumn<bool>("afterTheFirstFrame");
        QTest::newRow("before the first frame") << false;
        QTest::newRow("while the later tiles are made") << true;
    }

    // Keys that come before the rows are whole (before their first frame, or while the tiles out of view are
    // still made a few at a time after it) find every row whole: they walk to tiles made late and to a row that
    // was below the view.
    void keysBeforeTheRowsAreWholeReachEveryTile()
    {
        QFETCH(bool, afterTheFirstFrame);
        HomeWindow w;
        QVERIFY(w.show());
        QTRY_COMPARE(QApplication::focusWidget(), w.home->findChild<QWidget*>(QStringLiteral("quick_Live TV")));
        w.fillRows();
        HomeBody* body = w.home->body();
        QVERIFY(body->hasPendingTiles());
        if (afterTheFirstFrame) {
            // Turn by turn until the first of the later tiles are there: the rest still wait.
            const qsizetype inView = body->previewTiles().size();
            const QDeadlineTimer deadline(10s);
            while (body->previewTiles().size() == inView && !deadline.hasExpired())
                QCoreApplication::processEvents();
            QVERIFY(body->previewTiles().size() > inView);
            QVERIFY(body->hasPendingTiles());
        }
        WidgetTest::sendKey(Qt::Key_Down);
        QVERIFY(!body->hasPendingTiles());
        QCOMPARE(w.focusedTitle(), QStringLiteral("Film 1"));
        for (int i = 0; i < 19; ++i)
            WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(w.focusedTitle(), QStringLiteral("Film 20"));
        // Down through the series row (and the "See All" buttons on the way) to the channels.
        for (int i = 0; i < 6 && !w.focusedTitle().startsWith(QLatin1String("Channel ")); ++i)
            WidgetTest::sendKey(Qt::Key_Down);
        QVERIFY2(w.focusedTitle().startsWith(QLatin1String("Channel ")), qPrintable(w.focusedTitle()));
    }

    // New rows keep the focus at its place in its row, also past the tiles in view.
    void newRowsKeepTheFocusFarAlongARow()
    {
        HomeWindow w;
        QVERIFY(w.show());
        w.fillRows();
        HomeBody* body = w.home->body();
        QTRY_VERIFY(!body->hasPendingTiles());
        w.tileTitled(QStringLiteral("Film 20"))->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(w.focusedTitle(), QStringLiteral("Film 20"));
        // A newer film at the front: the twentieth tile is now film 19.
        w.fillRows(0);
        QCOMPARE(w.focusedTitle(), QStringLiteral("Film 19"));
        QTRY_VERIFY(!body->hasPendingTiles());
        QCOMPARE(w.focusedTitle(), QStringLiteral("Film 19"));
    }

    void keyboardReachesTheHeaderTheRowsAndEveryTab_data() { languageRows(); }

    // From the "Live TV" tile: Up reaches the header (profile and buttons), Down the rows and the tab bar, and
    // every tab opens from the keyboard; Arabic mirrors the layout and the keys follow it.
    void keyboardReachesTheHeaderTheRowsAndEveryTab()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        HomeWindow w;
        w.services.favorites().add(liveFavorite(5, QStringLiteral("News 24"), QStringLiteral("http://h/live/5.ts")));
        QVERIFY(w.show());
        QWidget* liveTile = w.home->findChild<QWidget*>(QStringLiteral("quick_Live TV"));
        QVERIFY(liveTile);
        QTRY_COMPARE(QApplication::focusWidget(), liveTile);
        if (language == QLatin1String("ar")) {
            // The first quick tile stands at the right.
            QVERIFY(liveTile->mapTo(&w.window, QPoint(0, 0)).x() > w.window.width() / 2);
        }
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-wide-") + language);
        // Up: the favorites row, then the header.
        WidgetTest::sendKey(Qt::Key_Up);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.tileTitled(QStringLiteral("News 24"))));
        QStringList reached;
        for (int i = 0; i < 8; ++i) {
            WidgetTest::sendKey(Qt::Key_Up);
            reached << QApplication::focusWidget()->objectName();
        }
        const QString header = reached.last();
        QVERIFY2(QStringList({ QStringLiteral("homeProfile"), QStringLiteral("homeSearch"), QStringLiteral("homeSaved"),
                                 QStringLiteral("homeRefresh"), QStringLiteral("homeSettings") })
                     .contains(header),
            qPrintable(reached.join(QLatin1Char(','))));
        // Along the header: back to the profile chip, then every button in turn.
        const Qt::Key towardsStart = language == QLatin1String("ar") ? Qt::Key_Right : Qt::Key_Left;
        const Qt::Key towardsEnd = language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right;
        for (int i = 0; i < 5 && QApplication::focusWidget()->objectName() != QLatin1String("homeProfile"); ++i)
            WidgetTest::sendKey(towardsStart);
        QStringList headerControls { QApplication::focusWidget()->objectName() };
        for (int i = 0; i < 4; ++i) {
            WidgetTest::sendKey(towardsEnd);
            headerControls << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(headerControls,
            (QStringList { QStringLiteral("homeProfile"), QStringLiteral("homeSearch"), QStringLiteral("homeSaved"),
                QStringLiteral("homeRefresh"), QStringLiteral("homeSettings") }));
        // Down all the way: the tab bar.
        for (int i = 0; i < 12 && !w.home->tabBar()->isAncestorOf(QApplication::focusWidget()); ++i)
            WidgetTest::sendKey(Qt::Key_Down);
        QVERIFY(w.home->tabBar()->isAncestorOf(QApplication::focusWidget()));
        // Every tab opens with the keys; Back returns to the Home tab.
        for (int tab = 1; tab <= 4; ++tab) {
            w.home->tabBar()->tab(tab)->setFocus();
            WidgetTest::sendKey(Qt::Key_Return);
            QCOMPARE(w.home->state().tabIndex(), tab);
        }
        QVERIFY(w.home->guideScreen());
        WidgetTest::sendKey(Qt::Key_Escape);
        QCOMPARE(w.home->state().tabIndex(), 0);
        QTRY_COMPARE(QApplication::focusWidget(), w.home->findChild<QWidget*>(QStringLiteral("quick_Live TV")));
        // The narrow layout builds the rows anew; the focus stays on the same tile.
        w.window.resize(800, 700);
        QTRY_VERIFY(w.home->findChild<QWidget*>(QStringLiteral("quick_Live TV"))->width() < 120);
        QTRY_COMPARE(QApplication::focusWidget(), w.home->findChild<QWidget*>(QStringLiteral("quick_Live TV")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-narrow-") + language);
        // The profile switcher, mirrored in Arabic.
        w.window.resize(1280, 720);
        w.home->findChild<FocusableTile*>(QStringLiteral("homeProfile"))->activate();
        QTRY_VERIFY(w.window.findChild<ProfileSwitcherPanel*>());
        QTest::qWait(20);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("profile-switcher-") + language);
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.window.findChild<ProfileSwitcherPanel*>());
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
    }

    void everyArrowGoesToWhatShowsThatWay_data()
    {
        WidgetTest::addLanguageAndSizeRows(
            { QStringLiteral("en"), QStringLiteral("ar") }, { QSize(800, 600), QSize(1920, 1080) });
    }

    // From every control of a full home, each arrow either keeps the focus or moves it to a control that lies
    // that way on the screen and that the user could see there before the key: never to a tile scrolled out of
    // sight in another row. The focus ends in full view each time, no control holds it with every arrow, and every
    // control is reached by some arrow from another.
    void everyArrowGoesToWhatShowsThatWay()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        HomeWindow w;
        w.record(QStringLiteral("Heat"), QStringLiteral("http://h/movie/3.mkv"));
        w.record(QStringLiteral("Ronin"), QStringLiteral("http://h/movie/4.mkv"));
        w.services.favorites().add(liveFavorite(5, QStringLiteral("News 24"), QStringLiteral("http://h/live/5.ts")));
        PreferenceStore& preferences = w.services.preferences();
        preferences.setString(PreferenceKeys::lastLiveChannelUrl.key(), QStringLiteral("http://h/live/5.ts"));
        preferences.setString(PreferenceKeys::lastLiveChannelName.key(), QStringLiteral("News 24"));
        QVERIFY(w.show(size));
        w.fillRows();
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Live Now")).size(), 30);
        QVERIFY(w.resumeCardShown());
        QTRY_VERIFY(w.home->findChild<QWidget*>(QStringLiteral("homeClearHistory")));
        // Any key makes the rows whole.
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_VERIFY(w.home->body()->findChildren<FocusableTile*>().size() > 90);

        QList<QPointer<QWidget>> controls;
        for (QWidget* widget : w.home->findChildren<QWidget*>()) {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled()
                && !widget->focusProxy())
                controls << widget;
        }
        QStringList faults;
        const auto nameOf = [](const QWidget* widget) {
            const QString title = widget->property("homeTitle").toString();
            return widget->objectName() + (title.isEmpty() ? QString() : QLatin1Char(' ') + title);
        };
        QSet<const QWidget*> reached;
        for (const QPointer<QWidget>& control : std::as_const(controls)) {
            QVERIFY(control);
            bool movesSomewhere = false;
            for (const Qt::Key key : { Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right }) {
                control->setFocus(Qt::OtherFocusReason);
                QTRY_COMPARE(QApplication::focusWidget(), control.data());
                QHash<const QWidget*, QPair<QRect, QRect>> before;
                for (const QPointer<QWidget>& other : std::as_const(controls))
                    before.insert(other.data(), { rectInWindow(other), shownPart(other, control) });
                WidgetTest::sendKey(key);
                QWidget* now = QApplication::focusWidget();
                QVERIFY(now);
                const QString move
                    = nameOf(control) + QStringLiteral(" --") + keyName(key) + QStringLiteral("--> ") + nameOf(now);
                if (shownPart(now) != rectInWindow(now))
                    faults << move + QStringLiteral(": the focus is out of sight");
                if (now == control)
                    continue;
                movesSomewhere = true;
                reached.insert(now);
                if (!before.contains(now)) {
                    faults << move + QStringLiteral(": left the home");
                    continue;
                }
                const auto [from, fromShown] = before.value(control);
                const auto [to, toShown] = before.value(now);
                if (!liesTowards(from, to, key))
                    faults << move + QStringLiteral(": not that way");
                if (toShown.isEmpty())
                    faults << move + QStringLiteral(": went to a control out of sight");
            }
            if (!movesSomewhere)
                faults << nameOf(control) + QStringLiteral(": no arrow leaves it");
        }
        for (const QPointer<QWidget>& control : std::as_const(controls)) {
            if (!reached.contains(control.data()))
                faults << nameOf(control) + QStringLiteral(": no arrow reaches it");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // Past the end of its row's header, "Clear" keeps the focus, in view.
        auto* clear = w.home->findChild<QWidget*>(QStringLiteral("homeClearHistory"));
        clear->setFocus(Qt::OtherFocusReason);
        WidgetTest::sendKey(language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), clear);
        WidgetTest::saveScreenshot(&w.window,
            QStringLiteral("home-clear-past-the-end-%1-%2x%3").arg(language).arg(size.width()).arg(size.height()));
    }

    // The home grows with the window (text and tiles 1.5 times at 1920x1080), and its header stays inside the
    // window down to 800x600, in either direction.
    void theHomeFollowsTheWindowSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QStringLiteral("en") << 1.5;
        QTest::newRow("1280x720") << QSize(1280, 720) << QStringLiteral("en") << 1.0;
        QTest::newRow("800x600") << QSize(800, 600) << QStringLiteral("en") << 1.0;
        QTest::newRow("800x600 Arabic") << QSize(800, 600) << QStringLiteral("ar") << 1.0;
        QTest::newRow("1920x1080 Arabic") << QSize(1920, 1080) << QStringLiteral("ar") << 1.5;
    }

    void theHomeFollowsTheWindowSize()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(qreal, scale);
        UiLocale::instance().set(QLocale(language));
        HomeWindow w;
        QVERIFY(w.show(size));
        w.fillRows();
        // A row's title is 18 units high; a quick tile 160 units wide (100 when narrow).
        QTRY_COMPARE(w.sectionTitleSize(), qRound(18 * scale));
        const auto* quick = w.home->findChild<QWidget*>(QStringLiteral("quick_Live TV"));
        QVERIFY(quick);
        QCOMPARE(quick->width(), qRound((size.width() > 800 ? 160 : 100) * scale));

        const QRect inside = w.window.rect();
        auto* header = w.home->findChild<QWidget*>(QStringLiteral("homeHeader"));
        QVERIFY(header && header->isVisible());
        QVERIFY(inside.contains(QRect(header->mapTo(&w.window, QPoint(0, 0)), header->size())));
        for (const char* name : { "homeProfile", "homeSearch", "homeRefresh", "homeSettings" }) {
            auto* control = header->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(control && control->isVisible(), name);
            const QRect at(control->mapTo(&w.window, QPoint(0, 0)), control->size());
            QVERIFY2(inside.contains(at), name);
        }
        // Every text of the sections shows whole along its label: the rows' titles, "See All ›", the quick tiles'
        // names.
        QStringList texts;
        for (QLabel* label : w.home->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(w.home) || label->text().isEmpty() || header->isAncestorOf(label))
                continue;
            texts << label->text();
            // Its whole width: a line of Arabic letters measures as the font they come from draws them.
            const qreal width = QFontMetricsF(label->font()).horizontalAdvance(label->text());
            QVERIFY2(width <= label->contentsRect().width(),
                qPrintable(
                    QStringLiteral("%1: %2 in %3").arg(label->text()).arg(width).arg(label->contentsRect().width())));
        }
        QVERIFY(texts.contains(translate(QStringLiteral("home.seeAll")) + QStringLiteral(" ›"))
            || texts.contains(QChar(0x200F) + translate(QStringLiteral("home.seeAll")) + QStringLiteral(" ›")));
        WidgetTest::saveScreenshot(
            &w.window, QStringLiteral("home-size-%1x%2-%3").arg(size.width()).arg(size.height()).arg(language));
    }

    // Every entry of the header shows whole at every size, in either direction: the mark, the name, the playlist,
    // the profile chip and the buttons (the program's "Saved" among them) each inside the header and the window
    // with room for its focus ring, none over another, and every text in its label either whole or ending in "…".
    // Along the header the keys still reach each button in turn.
    void theHeaderShowsEveryEntryWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("playlist");
        const QList<QPair<QString, QString>> names {
            { QStringLiteral("Default"), QStringLiteral("Living Room") },
            { QStringLiteral("Grandmother's Sitting Room"), QStringLiteral("Living Room — Sports, Films & Series") },
            { QStringLiteral("Grandmother's Sitting Room by the Garden Window"),
                QStringLiteral("Living Room — Sports, Films & Series") },
        };
        for (const QSize size : { QSize(800, 600), QSize(1280, 720), QSize(1920, 1080) }) {
            for (const char* language : { "en", "ar" }) {
                for (const auto& [profile, playlist] : names) {
                    const QString row = QStringLiteral("%1x%2 %3 %4")
                                            .arg(size.width())
                                            .arg(size.height())
                                            .arg(QString::fromLatin1(language), profile);
                    QTest::newRow(qPrintable(row)) << size << QString::fromLatin1(language) << profile << playlist;
                }
            }
        }
    }

    void theHeaderShowsEveryEntryWhole()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(QString, profile);
        QFETCH(QString, playlist);
        UiLocale::instance().set(QLocale(language));
        HomeWindow w;
        w.playlistName = playlist;
        if (profile != QLatin1String("Default")) {
            QVERIFY(w.services.profiles().add(Profile { QStringLiteral("p1"), profile, QStringLiteral("👤"), false }));
            w.services.profiles().setActive(QStringLiteral("p1"));
        }
        w.savedButton = true;
        QVERIFY(w.show(size));
        w.fillRows();
        auto* header = w.home->findChild<QWidget*>(QStringLiteral("homeHeader"));
        QVERIFY(header);
        QTRY_VERIFY(w.home->profileShown().endsWith(profile));
        QCoreApplication::processEvents();

        const QRect window = w.window.rect();
        const QRect headerRect(header->mapTo(&w.window, QPoint(0, 0)), header->size());
        QVERIFY(window.contains(headerRect));
        auto rectOf
            = [&](const QWidget* widget) { return QRect(widget->mapTo(&w.window, QPoint(0, 0)), widget->size()); };
        // The entries: the header's own children that show.
        QList<QWidget*> entries;
        for (QWidget* child : header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(header) && child->width() > 0 && !child->inherits("FocusGlowHalo"))
                entries << child;
        }
        QStringList names;
        for (const QWidget* entry : std::as_const(entries))
            names << entry->objectName();
        for (const char* name :
            { "homeBrand", "homeProfile", "homeSearch", "homeSaved", "homeRefresh", "homeSettings" }) {
            QVERIFY2(header->findChild<QWidget*>(QString::fromLatin1(name)), name);
        }
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QRect at = rectOf(entries.at(i));
            QVERIFY2(headerRect.contains(at), qPrintable(names.at(i)));
            for (qsizetype j = i + 1; j < entries.size(); ++j)
                QVERIFY2(!at.intersects(rectOf(entries.at(j))),
                    qPrintable(names.at(i) + QStringLiteral(" / ") + names.at(j)));
        }
        // Every text shows whole in its label, or gives way with an ellipsis; no label runs out of its entry.
        for (QLabel* label : header->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(header) || label->text().isEmpty())
                continue;
            const QString what = label->objectName() + QLatin1Char(' ') + label->text();
            const bool elided = label->text().endsWith(QChar(0x2026));
            QVERIFY2(elided || label->width() >= label->sizeHint().width(), qPrintable(what));
            QVERIFY2(label->height() >= label->sizeHint().height(), qPrintable(what));
            QWidget* entry = label;
            while (entry->parentWidget() != header)
                entry = entry->parentWidget();
            QVERIFY2(rectOf(entry).contains(rectOf(label)), qPrintable(what));
        }
        if (profile.size() < 30) {
            WidgetTest::saveScreenshot(&w.window,
                QStringLiteral("home-header-%1x%2-%3%4")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(language, profile == QLatin1String("Default") ? QString() : QStringLiteral("-long")));
        }

        // Along the header by keys: the chip, then each button in the order they stand.
        header->findChild<QWidget*>(QStringLiteral("homeProfile"))->setFocus();
        const Qt::Key towardsEnd = language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right;
        QStringList reached { QApplication::focusWidget()->objectName() };
        for (int i = 0; i < 4; ++i) {
            WidgetTest::sendKey(towardsEnd);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached,
            (QStringList { QStringLiteral("homeProfile"), QStringLiteral("homeSearch"), QStringLiteral("homeSaved"),
                QStringLiteral("homeRefresh"), QStringLiteral("homeSettings") }));
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
    }

    // The saved-content entry is an icon button like the header's others, with no text to lay out: it opens what
    // the program gives, and its name speaks the interface's language and follows it when it changes.
    void theSavedButtonIsAnIconNamedInTheInterfaceLanguage()
    {
        HomeWindow w;
        w.savedButton = true;
        QVERIFY(w.show());
        auto* saved = w.home->findChild<FocusableTile*>(QStringLiteral("homeSaved"));
        QVERIFY(saved);
        QVERIFY(saved->isVisible());
        const QList<IconView*> icons = saved->findChildren<IconView*>();
        QCOMPARE(icons.size(), 1);
        QCOMPARE(icons.first()->icon(), AppIcon::collection);
        QVERIFY(saved->findChildren<QLabel*>().isEmpty());
        saved->activate();
        QCOMPARE(w.savedOpened, 1);
        for (const auto& [language, name] :
            { std::pair { "ar", "المحفوظات" }, std::pair { "fr", "Enregistrés" }, std::pair { "en", "Saved" } }) {
            UiLocale::instance().set(QLocale(QString::fromLatin1(language)));
            QCOMPARE(saved->accessibleName(), QString::fromUtf8(name));
            QCOMPARE(saved->toolTip(), QString::fromUtf8(name));
        }
    }

    // A window that grows after the home is up makes the home again at the larger size, header included.
    void theHomeGrowsWhenTheWindowDoes()
    {
        HomeWindow w;
        QVERIFY(w.show());
        w.fillRows();
        auto* settings = w.home->findChild<QWidget*>(QStringLiteral("homeSettings"));
        QVERIFY(settings);
        const int settingsWidth = settings->width();
        settings->setFocus();
        w.window.resize(1920, 1080);
        QTRY_COMPARE(w.sectionTitleSize(), 27);
        QTRY_COMPARE(w.home->findChild<QWidget*>(QStringLiteral("homeSettings"))->width(), qRound(settingsWidth * 1.5));
        QCOMPARE(QApplication::focusWidget(), w.home->findChild<QWidget*>(QStringLiteral("homeSettings")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-grown-1920x1080"));
    }

    // Arabic mirrors the rows: "See All ›" points left, at the reading end; a play badge still points right, the
    // way time runs.
    void arabicMirrorsTheChevronButNotThePlayBadge_data() { languageRows(); }

    void arabicMirrorsTheChevronButNotThePlayBadge()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        const bool rtl = language == QLatin1String("ar");
        HomeWindow w;
        w.record(QStringLiteral("Film"), QStringLiteral("http://h/movie/1.mkv"));
        QVERIFY(w.show());
        w.fillRows();
        QTRY_VERIFY(w.home->findChild<QWidget*>(QStringLiteral("historyTile")));

        QWidget* badge = nullptr;
        for (auto* icon : w.home->findChild<QWidget*>(QStringLiteral("historyTile"))->findChildren<QWidget*>()) {
            if (icon->inherits("IconView") && icon->parentWidget()->inherits("BoxFrame"))
                badge = icon;
        }
        QVERIFY(badge);
        const QImage play = badge->grab().toImage();
        const QList<QPair<int, int>> playInk = inkRuns(play);
        QCOMPARE(playInk.size(), 1);
        QCOMPARE(pointing(play, playInk.first()), 1);

        auto* seeAll = w.home->findChild<QWidget*>(QStringLiteral("seeAll"));
        QVERIFY(seeAll);
        auto* label = seeAll->findChild<QLabel*>();
        const QImage text = label->grab().toImage();
        const QList<QPair<int, int>> runs = inkRuns(text);
        QVERIFY(runs.size() >= 3); // "See", "All" and the chevron
        // The chevron ends the text on its reading side, pointing the way the page reads.
        QCOMPARE(pointing(text, rtl ? runs.first() : runs.last()), rtl ? -1 : 1);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-chevron-") + language);
    }

    void quickTilesOpenTheirTabsAndPlaceholdersSayTheyAreComing()
    {
        HomeWindow w;
        QVERIFY(w.show());
        w.home->findChild<FocusableTile*>(QStringLiteral("quick_Live TV"))->activate();
        QCOMPARE(w.home->state().tabIndex(), 1);
        QVERIFY(w.home->liveTvScreen());
        w.home->state().setTabIndex(0);
        // The Movies tab is the library's movie list.
        w.home->findChild<FocusableTile*>(QStringLiteral("quick_Movies"))->activate();
        QTRY_VERIFY(w.home->findChild<MoviesListScreen*>());
        WidgetTest::sendKey(Qt::Key_Escape);
        w.home->findChild<FocusableTile*>(QStringLiteral("quick_Search"))->activate();
        QTRY_COMPARE(w.window.navigator().depth(), 2);
        QVERIFY(qobject_cast<SearchScreen*>(w.window.navigator().topPage()));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(w.window.navigator().depth(), 1);
    }

    // The Series tab is the series list, reached and left by keyboard: chosen on the tab bar it gives its first
    // category the focus once loaded; Down past the last category or the grid's last row reaches the tab bar, Up
    // from there goes back in, and Back returns to the Home tab.
    void theSeriesTabIsTheSeriesListAndTheKeysGoInAndOut()
    {
        HomeWindow w;
        w.addSeries(8);
        QVERIFY(w.show());
        w.home->tabBar()->tab(HomeTabBar::seriesTab)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(w.home->state().tabIndex(), int(HomeTabBar::seriesTab));
        auto* list = w.home->findChild<SeriesListScreen*>();
        QVERIFY(list);
        QTRY_COMPARE(list->grid()->model()->rowCount(), 8);
        auto* all = list->findChild<QWidget*>(QStringLiteral("category___all__"));
        QVERIFY(all);
        QTRY_COMPARE(QApplication::focusWidget(), all);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-series-tab"));
        // Down past the last category ("Drama") reaches the tab bar; Up goes back into the list.
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), list->findChild<QWidget*>(QStringLiteral("category_7")));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_VERIFY(w.home->tabBar()->isAncestorOf(QApplication::focusWidget()));
        WidgetTest::sendKey(Qt::Key_Up);
        QTRY_VERIFY(list->isAncestorOf(QApplication::focusWidget()));
        // The first category, Right to the search field, Down to the first poster.
        all->setFocus();
        WidgetTest::sendKey(Qt::Key_Right);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list->searchField()));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list->grid()));
        QCOMPARE(list->grid()->focusedIndex(), 0);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-series-tab-grid"));
        // Two rows of posters (6 and 2): Down moves to the second row, then past it to the tab bar.
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(list->grid()->focusedIndex(), 6);
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_VERIFY(w.home->tabBar()->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(w.home->state().tabIndex(), int(HomeTabBar::seriesTab));
        // Back leaves the tab for the home.
        list->grid()->setFocus();
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(w.home->state().tabIndex(), int(HomeTabBar::homeTab));
    }

    // The home and its services go while the Series tab's catalog reads are still running: the reads end
    // without reaching into the freed catalog, and no detached task is left waiting.
    void theHomeTornDownWhileTheSeriesTabReadsLeavesNothingBehind()
    {
        const std::size_t before = detachedTasksWaiting();
        {
            HomeWindow w;
            w.addSeries(3);
            QVERIFY(w.show());
            w.home->state().setTabIndex(HomeTabBar::seriesTab);
            QVERIFY(w.home->findChild<SeriesListScreen*>());
            QVERIFY(detachedTasksWaiting() > before);
        }
        QTRY_COMPARE(detachedTasksWaiting(), before);
    }

    // Switching profiles from the header swaps Continue Watching and Favorites; a new profile is not put in force.
    void profilesAreSwitchedAndCreatedFromTheHeader()
    {
        HomeWindow w;
        w.services.favorites().add(liveFavorite(5, QStringLiteral("News 24"), QStringLiteral("http://h/live/5.ts")));
        QVERIFY(w.show());
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Favorites")), QStringList { QStringLiteral("News 24") });
        auto* chip = w.home->findChild<FocusableTile*>(QStringLiteral("homeProfile"));
        chip->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.window.findChild<ProfileSwitcherPanel*>());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("profile-switcher"));
        w.window.findChild<FocusableTile*>(QStringLiteral("profileAdd"))->activate();
        QTRY_VERIFY(w.window.findChild<CreateProfilePanel*>());
        auto* panel = w.window.findChild<CreateProfilePanel*>();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(panel->nameField()));
        QTest::keyClicks(panel->nameField(), QStringLiteral("  Kids  "));
        w.window.findChild<FocusableTile*>(QStringLiteral("profileKids"))->activate();
        QVERIFY(w.window.findChild<QWidget*>(QStringLiteral("profileKidsNote"))->isVisible());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("profile-new"));
        w.window.findChild<FocusableTile*>(QStringLiteral("profileCreate"))->activate();
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("Profile \"Kids\" created"));
        QCOMPARE(w.window.navigator().depth(), 1);
        const QList<Profile> profiles = w.services.profiles().load();
        QCOMPARE(profiles.size(), 2);
        QCOMPARE(profiles.last().name, QStringLiteral("Kids"));
        QVERIFY(profiles.last().isKid);
        QCOMPARE(w.services.profiles().activeProfileId(), QStringLiteral("default"));

        // Switch: the header and the rows follow the profile.
        chip->activate();
        QTRY_VERIFY(w.window.findChild<ProfileSwitcherPanel*>());
        w.window.findChild<FocusableTile*>(QStringLiteral("profileRow_") + profiles.last().id)->activate();
        QTRY_COMPARE(w.home->profileShown(), profiles.last().avatar + QStringLiteral(" Kids"));
        QTRY_VERIFY(w.home->rowTitles(QStringLiteral("Favorites")).isEmpty());
        w.services.favorites().add(liveFavorite(9, QStringLiteral("Cartoons"), QStringLiteral("http://h/live/9.ts")));
        chip->activate();
        QTRY_VERIFY(w.window.findChild<ProfileSwitcherPanel*>());
        w.window.findChild<FocusableTile*>(QStringLiteral("profileRow_default"))->activate();
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Favorites")), QStringList { QStringLiteral("News 24") });
    }

    void newProfileNameIsLeftWithTheArrows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        for (const int width : { 1280, 800 }) {
            QTest::newRow(qPrintable(QStringLiteral("%1 English").arg(width))) << width << QStringLiteral("en");
            QTest::newRow(qPrintable(QStringLiteral("%1 Arabic").arg(width))) << width << QStringLiteral("ar");
        }
    }

    // The name field of a new profile never holds the focus, whatever the width: Down goes on to the controls
    // under it.
    void newProfileNameIsLeftWithTheArrows()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        HomeWindow w;
        QVERIFY(w.show());
        w.window.resize(width, 600);
        w.home->findChild<FocusableTile*>(QStringLiteral("homeProfile"))->activate();
        QTRY_VERIFY(w.window.findChild<ProfileSwitcherPanel*>());
        w.window.findChild<FocusableTile*>(QStringLiteral("profileAdd"))->activate();
        QTRY_VERIFY(w.window.findChild<CreateProfilePanel*>());
        auto* panel = w.window.findChild<CreateProfilePanel*>();
        QWidget* field = panel->nameField();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("Kids"));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_VERIFY(QApplication::focusWidget() != field);
        QVERIFY(panel->isAncestorOf(QApplication::focusWidget()));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("profile-new-left-%1-%2").arg(width).arg(language));
    }

    void aSixthProfileIsRefused()
    {
        HomeWindow w;
        for (int i = 1; i <= 4; ++i)
            QVERIFY(w.services.profiles().add(
                Profile { QStringLiteral("p%1").arg(i), QStringLiteral("P%1").arg(i), QStringLiteral("👤"), false }));
        QVERIFY(w.show());
        w.home->findChild<FocusableTile*>(QStringLiteral("homeProfile"))->activate();
        QTRY_VERIFY(w.window.findChild<ProfileSwitcherPanel*>());
        // Five profiles: no way to add one.
        QVERIFY(!w.window.findChild<QWidget*>(QStringLiteral("profileAdd")));
        QVERIFY(!w.home->state().addProfile(QStringLiteral("Sixth"), QStringLiteral("👤"), false));
        QCOMPARE(w.services.profiles().load().size(), 5);
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_HomeScreen.moc"
