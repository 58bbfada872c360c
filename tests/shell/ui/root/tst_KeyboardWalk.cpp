// The whole program driven with the arrow keys, Return and Escape alone, at three window sizes and in English and
// Arabic: the home's rows and every Continue Watching "..." menu, the ends of the rows, the header and the side bars
// that hold the focus rather than send it diagonally, every tab's search field left by the arrows, every grid
// reached, a channel opened on the first Return and the player left back to working controls, and the guide that
// opens on its back arrow.
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/stores/WatchHistoryStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/CategoryTile.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "library/ui/SearchScreen.h"
#include "platform/PreferenceStore.h"
#include "playback/ui/PlayerScreen.h"
#include "shell/guide/GuideState.h"
#include "shell/home/HomeScreenState.h"
#include "shell/live/LiveTvState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/guide/GuideGrid.h"
#include "shell/ui/guide/GuideScreen.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/home/HomeTabBar.h"
#include "shell/ui/live/ChannelView.h"
#include "shell/ui/live/LiveTvScreen.h"
#include "shell/ui/root/AppShell.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

using AppWalk::focused;
using AppWalk::focusedName;
using AppWalk::runUntil;

// A short guide in the provider's form: a programme on air now and the two after it.
QByteArray shortEpg(qint64 nowMs)
{
    const qint64 now = nowMs / 1000;
    QStringList entries;
    const QStringList titles { QStringLiteral("On Air"), QStringLiteral("Next Up"), QStringLiteral("Later On") };
    for (int i = 0; i < titles.size(); ++i) {
        const qint64 start = now - 1800 + i * 3600;
        entries << QStringLiteral(
            R"({"id":"%1","title":"%2","description":"","start_timestamp":"%3","stop_timestamp":"%4"})")
                       .arg(i)
                       .arg(QString::fromLatin1(titles.at(i).toUtf8().toBase64()))
                       .arg(start)
                       .arg(start + 3600);
    }
    return (QStringLiteral(R"({"epg_listings":[)") + entries.join(QLatin1Char(',')) + QStringLiteral("]}")).toUtf8();
}

// A loopback Xtream Codes provider: eight channels in two categories with their guides, four films and three series.
void scriptProvider(ScriptedHttpServer& server, FakeClock& clock)
{
    server.setHandler(QStringLiteral("/player_api.php"), [&clock](const RecordedRequest& request) {
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        if (action == QLatin1String("get_short_epg"))
            return ScriptedAnswer::json(shortEpg(clock.nowMs()));
        if (action.isEmpty())
            return AppWalk::aliceAccountAnswer();
        if (action == QLatin1String("get_live_categories"))
            return ScriptedAnswer::json(R"([{"category_id":"1","category_name":"News","parent_id":0},)"
                                        R"({"category_id":"2","category_name":"Sport","parent_id":0}])");
        if (action == QLatin1String("get_live_streams")) {
            QByteArray json = "[";
            for (int i = 0; i < 8; ++i) {
                json += QStringLiteral(R"(%1{"stream_id":%2,"name":"Channel %2","stream_icon":"","category_id":"%3"})")
                            .arg(i ? QStringLiteral(",") : QString())
                            .arg(101 + i)
                            .arg(i < 4 ? 1 : 2)
                            .toUtf8();
            }
            return ScriptedAnswer::json(json + ']');
        }
        if (action == QLatin1String("get_vod_categories"))
            return ScriptedAnswer::json(R"([{"category_id":"2","category_name":"Films","parent_id":0}])");
        if (action == QLatin1String("get_vod_streams"))
            return ScriptedAnswer::json(
                R"([{"stream_id":7,"name":"First Film","stream_icon":"","container_extension":"mkv","category_id":"2"},)"
                R"({"stream_id":8,"name":"Second Film","stream_icon":"","container_extension":"mkv","category_id":"2"},)"
                R"({"stream_id":9,"name":"Third Film","stream_icon":"","container_extension":"mkv","category_id":"2"},)"
                R"({"stream_id":10,"name":"Fourth Film","stream_icon":"","container_extension":"mkv","category_id":"2"}])");
        if (action == QLatin1String("get_series_categories"))
            return ScriptedAnswer::json(R"([{"category_id":"3","category_name":"Drama","parent_id":0}])");
        if (action == QLatin1String("get_series"))
            return ScriptedAnswer::json(R"([{"series_id":21,"name":"First Show","cover":"","category_id":"3"},)"
                                        R"({"series_id":22,"name":"Second Show","cover":"","category_id":"3"},)"
                                        R"({"series_id":23,"name":"Third Show","cover":"","category_id":"3"}])");
        return ScriptedAnswer::json("[]");
    });
}

// The focus and its parents, for a failure's message.
QByteArray focusChain()
{
    QStringList chain;
    for (const QWidget* up = focused(); up; up = up->parentWidget())
        chain << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className()) : up->objectName());
    return chain.join(QStringLiteral(" < ")).toUtf8();
}

bool isHistoryTile(const QWidget* widget)
{
    return widget && widget->property("historyIndex").isValid();
}

// The home row (its object name) that holds the widget, or an empty text.
QString rowOf(const QWidget* widget)
{
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (up->objectName().startsWith(QLatin1String("row_")))
            return up->objectName();
    }
    return QString();
}

bool inside(const QWidget* widget, const QString& ancestor)
{
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (up->objectName() == ancestor)
            return true;
    }
    return false;
}

// Whether the first channel is drawn with the focus ring: accent along the top edge of its tile or row.
bool ringOnFirstChannel(ChannelView* channels)
{
    const QImage shot = channels->viewport()->grab().toImage();
    const QRect item = channels->visualRect(channels->model()->index(0, 0));
    const QColor accent = AppStyles::accent();
    for (int y = item.top(); y < item.top() + 12; ++y) {
        const QColor pixel = shot.pixelColor(item.center().x(), y);
        if (std::abs(pixel.red() - accent.red()) < 40 && std::abs(pixel.green() - accent.green()) < 40
            && std::abs(pixel.blue() - accent.blue()) < 40)
            return true;
    }
    return false;
}

// The program over the loopback provider, a playlist added and the disclaimer agreed to, with two entries to
// continue watching; libmpv plays with its outputs off.
struct Walk
{
    TempAppFolders temp;
    FakeClock clock;
    ScriptedHttpServer provider;
    std::unique_ptr<AppServices> services;
    AppWindow window;
    std::unique_ptr<AppShell> shell;
    QString name; // for the screenshots

    explicit Walk(const QString& language)
    {
        scriptProvider(provider, clock);
        {
            auto preferences = temp.openPreferences();
            AppWalk::agreeAndAddLivingRoom(
                *preferences, clock, QStringLiteral("http://127.0.0.1:%1").arg(provider.port()));
            preferences->setString(QStringLiteral("app_ui_locale"), language);
        }
        services = std::make_unique<AppServices>(temp.folders(), &clock);
        services->setExtraPlayerOptions({ { "ao", "null" }, { "vo", "null" } });
        for (const QString& title : { QStringLiteral("Old Film"), QStringLiteral("Late Film") }) {
            clock.advance(1s);
            services->watchHistory().record(title,
                QStringLiteral("http://127.0.0.1:%1/movie/alice/s3cret/%2.mkv").arg(provider.port()).arg(title.size()),
                QStringLiteral("movie"), QString(), 60'000, 600'000);
        }
    }

    HomeScreen* home() { return qobject_cast<HomeScreen*>(window.navigator().base()); }

    bool start(QSize size)
    {
        shell = std::make_unique<AppShell>(*services, window);
        if (!WidgetTest::showAndActivate(&window, size))
            return false;
        shell->start();
        return runUntil(clock, [&] {
            HomeScreen* shown = home();
            return shown && !shown->state().loading() && shown->state().account().has_value()
                && !shown->rowTitles(QStringLiteral("Trending Movies")).isEmpty()
                && !shown->rowTitles(QStringLiteral("Live Now")).isEmpty()
                && !shown->rowTitles(QStringLiteral("Popular Series")).isEmpty()
                && focused() == shown->findChild<QWidget*>(QStringLiteral("quick_Live TV"));
        });
    }

    void settle()
    {
        runUntil(
            clock, [] { return false; }, 2);
    }

    void key(Qt::Key key)
    {
        WidgetTest::sendKey(key);
        settle();
    }

    // Presses the key until the focus is what is wanted, at most steps times.
    template <typename Predicate> bool moveUntil(Qt::Key key, Predicate wanted, int steps = 12)
    {
        for (int step = 0; step < steps && !wanted(focused()); ++step)
            this->key(key);
        if (!wanted(focused()))
            qWarning() << "the focus stays on" << focusChain();
        return wanted(focused());
    }

    void shot(const QString& state) { WidgetTest::saveScreenshot(&window, QStringLiteral("walk-") + state + name); }

    // Opens a tab from the tab bar with the keys: down to the bar, along it, Return.
    bool openTab(int index)
    {
        HomeTabBar* bar = home()->tabBar();
        if (!moveUntil(
                Qt::Key_Down, [bar](QWidget* w) { return bar->isAncestorOf(w); }, 20))
            return false;
        const Qt::Key towardsEnd = window.layoutDirection() == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right;
        const Qt::Key towardsStart = window.layoutDirection() == Qt::RightToLeft ? Qt::Key_Right : Qt::Key_Left;
        const auto at = [bar](int tab) { return [bar, tab](QWidget* w) { return w == bar->tab(tab); }; };
        if (!moveUntil(towardsStart, at(0), 6) || !moveUntil(towardsEnd, at(index), 6))
            return false;
        key(Qt::Key_Return);
        return home()->state().tabIndex() == index;
    }
};

} // namespace

class TestKeyboardWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    void walk_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        for (const QSize size : { QSize(1920, 1080), QSize(1280, 720), QSize(800, 600) }) {
            for (const QString& language : { QStringLiteral("en"), QStringLiteral("ar") }) {
                const QByteArray row = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + ' '
                    + language.toLatin1();
                QTest::newRow(row.constData()) << size << language;
            }
        }
    }

    void walk()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        Walk w(language);
        w.name = QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(language);
        QVERIFY(w.start(size));
        const bool rtl = language == QLatin1String("ar");
        const bool wide = size.width() > 800;
        const Qt::Key towardsEnd = rtl ? Qt::Key_Left : Qt::Key_Right;
        const Qt::Key towardsStart = rtl ? Qt::Key_Right : Qt::Key_Left;
        HomeScreen* home = w.home();
        w.shot(QStringLiteral("home-"));

        // The quick tiles: the end of the row holds the focus.
        QWidget* search = home->findChild<QWidget*>(QStringLiteral("quick_Search"));
        QVERIFY(w.moveUntil(
            towardsEnd, [search](QWidget* f) { return f == search; }, 6));
        w.key(towardsEnd);
        QVERIFY2(focused() == search, focusChain());

        // Continue Watching: Up reaches a tile, then its "..." button, which opens the sheet on Return.
        QVERIFY(w.moveUntil(Qt::Key_Up, isHistoryTile));
        QWidget* historyTile = focused();
        w.key(Qt::Key_Up);
        QVERIFY2(focusedName() == QLatin1String("historyMenu") && historyTile->isAncestorOf(focused()), focusChain());
        QWidget* menu = focused();
        w.shot(QStringLiteral("history-menu-"));
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.window.findChild<QWidget*>(QStringLiteral("historySheet")));
        QWidget* sheet = w.window.findChild<QWidget*>(QStringLiteral("historySheet"));
        QTRY_VERIFY2(sheet->isAncestorOf(focused()), focusChain());
        // It opens on its first choice.
        const QList<QLabel*> focusedLabels = focused()->findChildren<QLabel*>();
        const QString first
            = language == QLatin1String("ar") ? QStringLiteral("استئناف التشغيل") : QStringLiteral("Resume Playing");
        QVERIFY2(std::any_of(focusedLabels.begin(), focusedLabels.end(),
                     [&first](QLabel* label) { return label->text() == first; }),
            focusChain());
        w.shot(QStringLiteral("history-sheet-"));
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.window.findChild<QWidget*>(QStringLiteral("historySheet")));
        QTRY_VERIFY2(focused() == menu, focusChain());
        w.key(Qt::Key_Down);
        QVERIFY2(focused() == historyTile, focusChain());
        // Every tile's button, along the row from its start.
        for (QWidget* before = nullptr; before != focused();) {
            before = focused();
            w.key(towardsStart);
        }
        QVERIFY2(isHistoryTile(focused()), focusChain());
        historyTile = focused();
        int menus = 0;
        for (QWidget* tile = historyTile; tile; ++menus) {
            w.key(Qt::Key_Up);
            QVERIFY2(focusedName() == QLatin1String("historyMenu") && tile->isAncestorOf(focused()), focusChain());
            w.key(Qt::Key_Down);
            QWidget* before = focused();
            w.key(towardsEnd);
            tile = focused() != before && isHistoryTile(focused()) ? focused() : nullptr;
        }
        QCOMPARE(menus, int(home->rowTitles(QStringLiteral("Continue Watching")).size()));

        // The header: its start holds the focus rather than fall into the rows.
        QVERIFY(w.moveUntil(Qt::Key_Up, [](QWidget* f) { return inside(f, QStringLiteral("homeHeader")); }));
        QWidget* chip = home->findChild<QWidget*>(QStringLiteral("homeProfile"));
        QVERIFY(w.moveUntil(
            towardsStart, [chip](QWidget* f) { return f == chip; }, 6));
        w.key(towardsStart);
        QVERIFY2(focused() == chip, focusChain());

        // Down through every row to the tab bar.
        QStringList rows;
        for (int step = 0; step < 20 && !home->tabBar()->isAncestorOf(focused()); ++step) {
            w.key(Qt::Key_Down);
            rows << rowOf(focused()) + QLatin1Char(':') + focusedName();
        }
        for (const QString& row : { QStringLiteral("row_Continue Watching"), QStringLiteral("row_Quick"),
                 QStringLiteral("row_Trending Movies"), QStringLiteral("row_Popular Series"),
                 QStringLiteral("row_Live Now") })
            QVERIFY2(rows.join(QLatin1Char(',')).contains(row), qPrintable(rows.join(QLatin1Char(','))));
        QVERIFY2(home->tabBar()->isAncestorOf(focused()), focusChain());

        // Live: the side bar's outer edge holds the focus; into the search field and out of it with every arrow.
        QVERIFY(w.openTab(HomeTabBar::liveTab));
        LiveTvScreen* live = home->liveTvScreen();
        QVERIFY(live);
        QVERIFY(
            runUntil(w.clock, [&] { return !live->state().loadingChannels() && live->categoryTiles().size() > 2; }));
        QTRY_VERIFY2(qobject_cast<CategoryTile*>(focused()), focusChain());
        w.key(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("liveCategory_") + LiveTvState::allId);
        w.key(towardsStart);
        QVERIFY2(qobject_cast<CategoryTile*>(focused()), focusChain());
        w.shot(QStringLiteral("live-sidebar-"));
        w.key(towardsEnd);
        auto* field = live->findChild<TvTextField*>(QStringLiteral("liveSearch"));
        QVERIFY2(focused() == field, focusChain());
        // Nothing lies above the field: it keeps the focus rather than leave the keys with nowhere to go.
        w.key(Qt::Key_Up);
        QVERIFY2(focused() && focused() != &w.window, focusChain());
        field->setFocus();
        w.key(towardsStart);
        QVERIFY2(qobject_cast<CategoryTile*>(focused()), focusChain());
        // Down from the field into the channels: the tile that shows the focus plays on the first Return.
        field->setFocus();
        auto* channels = live->findChild<ChannelView*>(QStringLiteral("liveChannels"));
        QCOMPARE(channels->focusShownRow(), -1);
        w.key(Qt::Key_Down);
        QVERIFY2(focused() == channels, focusChain());
        QCOMPARE(channels->focusShownRow(), 0);
        w.shot(QStringLiteral("live-grid-"));
        w.key(Qt::Key_Return);
        QVERIFY(runUntil(w.clock, [&] { return qobject_cast<PlayerScreen*>(w.window.navigator().topPage()); }));
        w.key(Qt::Key_Escape);
        QVERIFY(runUntil(w.clock, [&] { return w.window.navigator().topPage() == home; }));
        QTRY_VERIFY2(focused() == channels, focusChain());
        QCOMPARE(channels->focusShownRow(), 0);
        QVERIFY(ringOnFirstChannel(channels));
        // Back to the side bar and over to the field: the tile left behind no longer looks focused, and what
        // looks focused is what the next Return acts on.
        QVERIFY(w.moveUntil(
            towardsStart, [](QWidget* f) { return qobject_cast<CategoryTile*>(f) != nullptr; }, 6));
        QVERIFY(w.moveUntil(
            Qt::Key_Up, [](QWidget* f) { return f && f->objectName().endsWith(LiveTvState::favoritesId); }, 4));
        w.key(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("liveCategory_") + LiveTvState::allId);
        w.key(towardsEnd);
        QVERIFY2(focused() == field, focusChain());
        QCOMPARE(channels->focusShownRow(), -1);
        QVERIFY(!ringOnFirstChannel(channels));
        w.shot(QStringLiteral("live-field-"));
        w.key(Qt::Key_Down);
        QVERIFY2(focused() == channels, focusChain());
        QVERIFY(ringOnFirstChannel(channels));
        w.key(Qt::Key_Return);
        QVERIFY(runUntil(w.clock, [&] { return qobject_cast<PlayerScreen*>(w.window.navigator().topPage()); }));
        w.key(Qt::Key_Escape);
        QVERIFY(runUntil(w.clock, [&] { return w.window.navigator().topPage() == home; }));
        QTRY_VERIFY2(focused() == channels, focusChain());
        // The far side of the channels (the end of a grid's row, either side of a list's) holds the focus: the
        // only control that way is the tab bar below.
        for (int i = 0; i < 6; ++i)
            w.key(towardsEnd);
        QVERIFY2(focused() == channels, focusChain());

        // Movies and Series: the search field is left downwards into the grid.
        for (const auto& [tab, fieldName, gridName] :
            { std::tuple { int(HomeTabBar::moviesTab), QStringLiteral("moviesSearch"), QStringLiteral("movieGrid") },
                std::tuple {
                    int(HomeTabBar::seriesTab), QStringLiteral("seriesSearch"), QStringLiteral("seriesGrid") } }) {
            QVERIFY(w.openTab(tab));
            // The tab is walked once its categories, field and grid have all come: one arriving late moves the focus.
            QVERIFY(runUntil(w.clock, [&] {
                auto* tile = home->findChild<CategoryTile*>();
                QWidget* field = home->findChild<QWidget*>(fieldName);
                QWidget* grid = home->findChild<QWidget*>(gridName);
                return tile && tile->isVisible() && field && field->isVisible() && grid && grid->isVisible();
            }));
            QTest::qWait(50);
            if (!qobject_cast<CategoryTile*>(focused()))
                home->findChild<CategoryTile*>()->setFocus();
            w.key(towardsStart);
            QVERIFY2(qobject_cast<CategoryTile*>(focused()), focusChain());
            w.key(towardsEnd);
            QVERIFY2(focusedName() == fieldName, focusChain());
            QVERIFY(runUntil(w.clock, [&] {
                QWidget* grid = home->findChild<QWidget*>(gridName);
                return grid && grid->isVisible();
            }));
            w.key(Qt::Key_Down);
            QVERIFY2(inside(focused(), gridName), focusChain());
            w.shot(QStringLiteral("tab%1-").arg(tab));
        }

        // The guide opens on its back arrow in a wide window; the arrow returns to the first tab.
        QVERIFY(w.openTab(HomeTabBar::guideTab));
        GuideScreen* guide = home->guideScreen();
        QVERIFY(guide);
        if (wide)
            QTRY_VERIFY2(focused() == static_cast<QWidget*>(guide->backButton()), focusChain());
        QVERIFY(runUntil(w.clock, [&] { return guide->grid()->isVisible(); }));
        guide->backButton()->setFocus();
        w.key(Qt::Key_Down);
        QVERIFY2(focused() == guide->grid(), focusChain());
        // The programme after the one on air: the focus and the on-air look side by side.
        QVERIFY(runUntil(w.clock, [&] { return guide->state().programmesOf(101) != nullptr; }));
        w.key(Qt::Key_Right);
        QVERIFY2(focused() == guide->grid(), focusChain());
        w.shot(QStringLiteral("guide-"));
        guide->backButton()->setFocus();
        w.key(Qt::Key_Return);
        QTRY_COMPARE(home->state().tabIndex(), int(HomeTabBar::homeTab));
        QTRY_VERIFY2(focused() == home->findChild<QWidget*>(QStringLiteral("quick_Live TV")), focusChain());
    }

    // Left and Right keep to the row they are in: at its end, with nothing level beyond, the focus stays rather
    // than slip to a control above or below (a tab bar, a row of chips, the sort chips over a grid).
    void sidewaysKeysKeepToTheirRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("place");
        struct Case
        {
            const char* name;
            const char* language;
            const char* place; // the focused control's object name
        };
        const Case cases[] = {
            { "live search field, towards the end, ar", "ar", "liveSearch" },
            { "last search type chip, ar", "ar", "searchType_series" },
            { "last search type chip, en", "en", "searchType_series" },
            { "search field, towards the end, ar", "ar", "searchField" },
            { "search field, towards the end, en", "en", "searchField" },
            { "end of a movie grid row, en", "en", "movieGrid" },
            { "end of a movie grid row, ar", "ar", "movieGrid" },
            { "end of a series grid row, en", "en", "seriesGrid" },
        };
        for (const QSize size : { QSize(1280, 720), QSize(800, 600) }) {
            for (const Case& c : cases) {
                // A wide search is typed on its own keyboard: the field shows in the narrow layout alone.
                if (size.width() > 800 && QLatin1String(c.place) == QLatin1String("searchField"))
                    continue;
                const QByteArray row = QByteArray(c.name) + ' ' + QByteArray::number(size.width()) + 'x'
                    + QByteArray::number(size.height());
                QTest::newRow(row.constData())
                    << size << QString::fromLatin1(c.language) << QString::fromLatin1(c.place);
            }
        }
    }

    void sidewaysKeysKeepToTheirRow()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(QString, place);
        Walk w(language);
        w.name = QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(language);
        QVERIFY(w.start(size));
        const Qt::Key towardsEnd = language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right;
        HomeScreen* home = w.home();
        QWidget* origin = nullptr;
        if (place == QLatin1String("liveSearch")) {
            QVERIFY(w.openTab(HomeTabBar::liveTab));
            QVERIFY(runUntil(w.clock, [&] {
                LiveTvScreen* live = home->liveTvScreen();
                return live && !live->state().loadingChannels() && live->categoryTiles().size() > 2;
            }));
            origin = home->liveTvScreen()->findChild<QWidget*>(place);
        } else if (place.startsWith(QLatin1String("search"))) {
            QVERIFY(w.moveUntil(
                towardsEnd, [](QWidget* f) { return f && f->objectName() == QLatin1String("quick_Search"); }, 6));
            w.key(Qt::Key_Return);
            QVERIFY(runUntil(w.clock, [&] { return qobject_cast<SearchScreen*>(w.window.navigator().topPage()); }));
            origin = w.window.navigator().topPage()->findChild<QWidget*>(place);
        } else {
            const bool movies = place == QLatin1String("movieGrid");
            QVERIFY(w.openTab(movies ? HomeTabBar::moviesTab : HomeTabBar::seriesTab));
            QVERIFY(runUntil(w.clock, [&] {
                auto* grid = home->findChild<QAbstractItemView*>(place);
                return grid && grid->isVisible() && grid->model()->rowCount() >= 3;
            }));
            auto* grid = home->findChild<QAbstractItemView*>(place);
            grid->setCurrentIndex(grid->model()->index(0, 0));
            origin = grid;
        }
        QVERIFY(origin);
        origin->setFocus();
        QTRY_VERIFY2(focused() == origin, focusChain());
        // Along the row to its end and once more.
        for (int i = 0; i < 6; ++i)
            w.key(towardsEnd);
        w.shot(QStringLiteral("row-end-") + place + QLatin1Char('-'));
        QVERIFY2(focused() == origin, focusChain());
    }

    // The narrow channel list is one control of many rows: a sideways move out of it towards the side bar lands
    // on the category beside the focused row (the nearest to it), not on whichever lies beside the list's middle.
    void sidewaysOutOfTheChannelListStartsFromTheFocusedRow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("row");
        QTest::newRow("first row, en") << "en" << 0;
        QTest::newRow("first row, ar") << "ar" << 0;
        QTest::newRow("sixth row, en") << "en" << 5;
    }

    void sidewaysOutOfTheChannelListStartsFromTheFocusedRow()
    {
        QFETCH(QString, language);
        QFETCH(int, row);
        Walk w(language);
        QVERIFY(w.start(QSize(800, 600)));
        const Qt::Key towardsSidebar = language == QLatin1String("ar") ? Qt::Key_Right : Qt::Key_Left;
        HomeScreen* home = w.home();
        QVERIFY(w.openTab(HomeTabBar::liveTab));
        LiveTvScreen* live = home->liveTvScreen();
        QVERIFY(live);
        QVERIFY(
            runUntil(w.clock, [&] { return !live->state().loadingChannels() && live->categoryTiles().size() > 3; }));
        auto* channels = live->findChild<ChannelView*>(QStringLiteral("liveChannels"));
        QVERIFY(runUntil(w.clock, [&] { return channels->isVisible() && channels->model()->rowCount() > row; }));
        channels->setFocus();
        channels->setCurrentIndex(channels->model()->index(row, 0));
        const QRect item = channels->visualRect(channels->currentIndex());
        const int rowCentre = channels->viewport()->mapTo(&w.window, item.center()).y();
        // The category whose middle is nearest the focused row's.
        const QList<CategoryTile*> tiles = live->categoryTiles();
        const auto distance = [&](const QWidget* tile) {
            return std::abs(tile->mapTo(&w.window, tile->rect().center()).y() - rowCentre);
        };
        const CategoryTile* beside = *std::min_element(tiles.begin(), tiles.end(),
            [&](const CategoryTile* a, const CategoryTile* b) { return distance(a) < distance(b); });
        w.key(towardsSidebar);
        w.shot(QStringLiteral("list-to-sidebar-%1-").arg(row));
        QVERIFY2(focused() == beside, focusChain());
    }
};

QTEST_MAIN(TestKeyboardWalk)
#include "tst_KeyboardWalk.moc"
