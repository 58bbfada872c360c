// The Movies tab driven by the keyboard over a real catalog file: categories, the sort chips, paging as the grid
// scrolls, the gate on a locked category, the search field, and opening a movie. Screenshots wide and narrow, in
// English and Arabic.
#include "core/i18n/UiLocale.h"
#include "core/ui/controls/CategoryTile.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "library/LibraryTestSupport.h"
#include "library/RecordedGate.h"
#include "library/search/CatalogLists.h"
#include "library/ui/MovieGridView.h"
#include "library/ui/MoviesListScreen.h"
#include "support/PaintedArtworkLoader.h"
#include "support/TempAppFolders.h"
#include "support/TextInk.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QScrollBar>
#include <QtTest>

namespace {

// The count line in the interface language the test runs in.
QString movieCount(int count)
{
    return UiLocale::instance().isRightToLeft() ? QStringLiteral("%1 فيلم").arg(count)
                                                : QStringLiteral("%1 movies").arg(count);
}

Category category(const QString& id, const QString& name)
{
    Category made;
    made.id = id;
    made.name = name;
    return made;
}

struct Shell
{
    TempAppFolders temp;
    CatalogDatabase database { temp.folders().support };
    std::shared_ptr<ListedClient> client = std::make_shared<ListedClient>();
    AppWindow window;
    MoviesListScreen* screen = nullptr;
    RecordedGate gate;
    QStringList& gateAsked = gate.asked;
    QStringList& refused = gate.refused;
    QList<Movie> opened;

    Shell()
        : Shell(standardMovies())
    {
    }

    static MovieList standardMovies()
    {
        MovieList movies;
        const QStringList titles = { "The Harbor", "Storm Rising", "Midnight Express", "Golden Road", "Blue Ocean",
            "Iron Wolf", "Summer of Dreams", "The Last Kingdom Returns Again", "Dark City", "Ghost Hunter" };
        for (int i = 0; i < 650; ++i) {
            movies.append(fixtureMovie(1000 + i, titles.at(i % titles.size()) + QStringLiteral(" %1").arg(i),
                QStringLiteral("1"), QString::number((i * 3) % 10)));
        }
        movies.append(fixtureMovie(5, QStringLiteral("Secret Garden"), QStringLiteral("2"), QStringLiteral("7.5")));
        return movies;
    }

    explicit Shell(const MovieList& movies)
    {
        writeCatalog(database, {}, movies);
        waitForTask(database.runBatch(
            CatalogTables::categoryBatch({ category(QStringLiteral("1"), QStringLiteral("Action & Adventure")),
                                             category(QStringLiteral("2"), QStringLiteral("Adults only")) },
                QStringLiteral("vod"))));
        MoviesListState::Services services;
        services.lists = std::make_shared<CatalogLists>(&database, client);
        services.gate = &gate;
        screen = new MoviesListScreen(services, [this](const Movie& movie, bool) { opened.append(movie); });
        window.navigator().replaceBase(screen);
    }

    QString focusedName() const
    {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QString();
    }
};

} // namespace

class MoviesListScreenTest : public QObject
{
    Q_OBJECT

private:
    // Posters come from a painted loader: no test here reaches the network.
    PaintedArtwork m_artwork;

private slots:
    void cleanup() { UiLocale::instance().set(QLocale(QStringLiteral("en"))); }

    void browsesSortsPagesAndOpensByKeyboard_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English wide") << QStringLiteral("en") << QSize(1280, 720);
        QTest::newRow("English narrow") << QStringLiteral("en") << QSize(800, 700);
        QTest::newRow("Arabic wide") << QStringLiteral("ar") << QSize(1280, 720);
        QTest::newRow("Arabic narrow") << QStringLiteral("ar") << QSize(800, 700);
    }
    void browsesSortsPagesAndOpensByKeyboard()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        const bool wide = size.width() > 800;
        const QString suffix = language + (wide ? QStringLiteral("_wide") : QStringLiteral("_narrow"));
        const bool rtl = language == QLatin1String("ar");
        const Qt::Key towardsContent = rtl ? Qt::Key_Left : Qt::Key_Right;
        const Qt::Key towardsSidebar = rtl ? Qt::Key_Right : Qt::Key_Left;

        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, size));
        MoviesListScreen& screen = *shell.screen;
        QTRY_COMPARE(screen.categoryTiles().size(), 3);
        QTRY_COMPARE(shell.focusedName(), QStringLiteral("movieCategory_0"));
        QTRY_COMPARE(screen.countShown(), movieCount(300));
        QCOMPARE(screen.grid()->columns(), wide ? 6 : 2);
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("movies_all_") + suffix);

        // Down to the first real category, Enter: its first page.
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(shell.focusedName(), QStringLiteral("movieCategory_1"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(shell.gateAsked, QStringList({ "1" }));
        QTRY_VERIFY(screen.categoryTiles().at(1)->isSelected());
        QTRY_VERIFY(!screen.state().loadingMovies());
        QTRY_COMPARE(screen.countShown(), movieCount(300));

        // Towards the content: the search field; Down (the wide layout's way out of a field): the first poster.
        WidgetTest::sendKey(towardsContent);
        QTRY_COMPARE(shell.focusedName(), QStringLiteral("moviesSearch"));
        if (wide)
            WidgetTest::sendKey(Qt::Key_Down);
        else
            screen.focusFirstTile();
        QTRY_COMPARE(screen.grid()->focusedIndex(), 0);
        WidgetTest::sendKey(towardsContent);
        QTRY_COMPARE(screen.grid()->focusedIndex(), 1);
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("movies_focused_tile_") + suffix);

        // Scrolling to the end reads the next pages: 300, 600, then 650 and no more.
        // (Scrolled again at each look: the grid lays out a new page a moment after it arrives.)
        QScrollBar* bar = screen.grid()->verticalScrollBar();
        for (int expected : { 600, 650 }) {
            // A page read from the catalog can take seconds on a busy machine; a page that lands while the grid
            // still stands at its end asks for the next one at once, so the count may pass 600 between two looks.
            QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), screen.state().loadedCount() >= expected), 20000);
        }
        QCOMPARE(screen.countShown(), movieCount(650));
        QVERIFY(!screen.state().hasMore());

        // Back on the first column, towards the sidebar: the categories.
        WidgetTest::sendKey(towardsSidebar);
        QTRY_COMPARE(screen.grid()->focusedIndex(), 0);
        WidgetTest::sendKey(towardsSidebar);
        QTRY_COMPARE(shell.focusedName(), QStringLiteral("movieCategory_0"));

        // The sort chips: Rating first sorts down, again up.
        FocusableTile* rating = screen.sortChips().at(1);
        rating->activate();
        QTRY_COMPARE(screen.state().sortKey(), QStringLiteral("rating"));
        QCOMPARE(screen.state().ascending(), false);
        QTRY_VERIFY(!screen.state().loadingMovies());
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("movies_rating_sorted_") + suffix);
        rating->activate();
        QTRY_COMPARE(screen.state().ascending(), true);

        // A locked category refused by the gate: the previous one and its grid stay.
        shell.refused = { QStringLiteral("2") };
        screen.categoryTiles().at(2)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(shell.gateAsked.last(), QStringLiteral("2"));
        QCOMPARE(screen.state().selectedCategory()->id, QStringLiteral("1"));
        QVERIFY(screen.categoryTiles().at(1)->isSelected());

        // The search over all movies, and opening a hit with Enter.
        screen.searchField()->setFocus();
        QTest::keyClicks(screen.searchField(), QStringLiteral("secret"));
        QTRY_COMPARE(screen.countShown(), movieCount(1));
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("movies_search_") + suffix);
        if (wide)
            WidgetTest::sendKey(Qt::Key_Down);
        else
            screen.focusFirstTile();
        QTRY_COMPARE(screen.grid()->focusedIndex(), 0);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(shell.opened.size(), 1);
        QCOMPARE(shell.opened.first().name, QStringLiteral("Secret Garden"));
    }

    // A Latin title too long for a tile's two lines is cut at its own end: on an Arabic page too, the second line
    // ends in the ellipsis rather than starts with it.
    void aLongTitleEndsInItsEllipsis_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }

    void aLongTitleEndsInItsEllipsis()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        Shell shell({ fixtureMovie(1, QStringLiteral("A film whose title is long enough to need two lines or more"),
            QStringLiteral("1"), QStringLiteral("7")) });
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        QTRY_COMPARE(shell.screen->countShown(), movieCount(1));
        MovieGridView* grid = shell.screen->grid();
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect item = grid->visualRect(grid->model()->index(0, 0));
        const QColor background = shot.pixelColor(item.center().x(), item.bottom());
        // The name's last line, and how tall its leftmost glyph stands: a letter, not the low dots of an ellipsis.
        const TextInk::LastLine line = TextInk::lastLine(shot, item, background);
        QVERIFY(line.found);
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("movies-long-title-") + language);
        QVERIFY2(line.leftGlyphHeight() >= 4,
            qPrintable(QStringLiteral("%1..%2").arg(line.leftGlyphTop).arg(line.leftGlyphBottom)));
    }

    // The arrow towards the sidebar from a tile: every sixth tile asks for the first category; the other tiles of
    // the narrow grid's first column leave for the category beside them; any other tile moves one tile back.
    void arrowTowardsTheSidebarFromATile_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("toTile"); // -1: the focus is on a category row
        QTest::addColumn<bool>("firstCategory");
        QTest::newRow("wide, sixth tile") << QStringLiteral("en") << QSize(1280, 800) << 6 << -1 << true;
        QTest::newRow("wide, second column") << QStringLiteral("en") << QSize(1280, 800) << 7 << 6 << false;
        QTest::newRow("narrow, sixth tile") << QStringLiteral("en") << QSize(800, 700) << 6 << -1 << true;
        QTest::newRow("narrow, first column") << QStringLiteral("en") << QSize(800, 700) << 2 << -1 << false;
        QTest::newRow("narrow, second column") << QStringLiteral("en") << QSize(800, 700) << 3 << 2 << false;
        QTest::newRow("Arabic narrow, sixth tile") << QStringLiteral("ar") << QSize(800, 700) << 6 << -1 << true;
        QTest::newRow("Arabic narrow, first column") << QStringLiteral("ar") << QSize(800, 700) << 4 << -1 << false;
    }

    void arrowTowardsTheSidebarFromATile()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(int, from);
        QFETCH(int, toTile);
        QFETCH(bool, firstCategory);
        UiLocale::instance().set(QLocale(language));
        const Qt::Key towardsSidebar = language == QLatin1String("ar") ? Qt::Key_Right : Qt::Key_Left;

        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, size));
        MoviesListScreen& screen = *shell.screen;
        // The first category takes the focus once the categories are in: wait for that before moving it.
        QTRY_COMPARE(shell.focusedName(), QStringLiteral("movieCategory_0"));
        QTRY_COMPARE(screen.countShown(), movieCount(300));
        MovieGridView* grid = screen.grid();
        screen.focusFirstTile();
        QTRY_COMPARE(grid->focusedIndex(), 0);
        grid->setCurrentIndex(grid->model()->index(from, 0));
        QCOMPARE(grid->focusedIndex(), from);

        WidgetTest::sendKey(towardsSidebar);
        if (toTile >= 0) {
            QCOMPARE(grid->focusedIndex(), toTile);
            return;
        }
        QTRY_VERIFY(shell.focusedName().startsWith(QStringLiteral("movieCategory_")));
        if (firstCategory)
            QCOMPARE(shell.focusedName(), QStringLiteral("movieCategory_0"));
    }
};

QTEST_MAIN(MoviesListScreenTest)
#include "tst_MoviesListScreen.moc"
