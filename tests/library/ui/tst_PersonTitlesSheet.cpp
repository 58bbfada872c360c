// A person's titles in the catalog: the credits matched on the title key (years and a stripped prefix do not
// matter, series never appear, short keys never match), the sheet with its header and posters, a movie opened
// from it, and the message when nothing matches. Screenshots in English and Arabic.
#include "core/catalog/names/CatalogNameRules.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppIcon.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "core/ui/window/Snackbar.h"
#include "enrichment/EnrichmentServices.h"
#include "library/LibraryTestSupport.h"
#include "library/search/PersonCreditIndex.h"
#include "library/ui/PersonTitlesSheet.h"
#include "support/PaintedArtworkLoader.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QtTest>

namespace {

// Works on its own copy and returns it, so it can wrap a fixtureMovie() call right inside the list
// given to writeCatalog().
Movie withIcon(Movie movie, const QString& icon)
{
    movie.icon = icon;
    return movie;
}

// An enrichment that credits every person asked about with the same titles.
struct CreditTitles : EnrichmentServices
{
    // The parameter has the field's name: inside the initializer's parentheses it is the
    // parameter, so the argument's list is moved into the field.
    explicit CreditTitles(QStringList titles)
        : titles(std::move(titles))
    {
    }
    QStringList titles;
    // Each name asked about, in call order, so a test can see both how often the credits were
    // requested and for whom.
    QStringList asked;

    // The name is taken by value because a coroutine's parameters live in its frame; a reference
    // could dangle if the task outlived the caller's string. Nothing is awaited here, so the body
    // runs through without suspending.
    QCoro::Task<QStringList> personCredits(QString name) override
    {
        asked.append(name);
        co_return titles;
    }
};

} // namespace

// Each test builds its objects in the order they depend on each other: folder, database, index,
// credits, services, then the window. Locals are destroyed in reverse, so the window and a sheet
// still open in it go before the index, the credits and the lists that the services point to. Keep
// the window last when adding to a test.
class PersonTitlesSheetTest : public QObject
{
    Q_OBJECT

private:
    // Posters come from a painted loader: nothing here reaches the network.
    PaintedArtwork m_artwork;

private slots:
    // Qt Test runs this after every data row, also one that failed halfway. The language and the
    // name rules are shared by the whole process, so without it an Arabic row or the prefix rule
    // would leak into the next test.
    void cleanup()
    {
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
        CatalogNameRules::clear();
    }

    void showsTheMatchesAndOpensOne_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English") << QStringLiteral("en") << QSize(1280, 720);
        QTest::newRow("Arabic") << QStringLiteral("ar") << QSize(1280, 720);
        // The low window puts the height limit to work: 70 % of 480 leaves the panel 336 pixels.
        QTest::newRow("English, small window") << QStringLiteral("en") << QSize(800, 480);
    }
    void showsTheMatchesAndOpensOne()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        // With this rule "EN - Harbor Lights" in the catalog can meet the credit "Harbor Lights".
        // The compiled result is dereferenced unchecked, which holds only while the pattern is a
        // valid one.
        CatalogNameRules::replace({ *NameRule::compile(QStringLiteral("^EN - "), QString(), QString()) });
        TempAppFolders temp;
        CatalogDatabase database(temp.folders().support);
        // Three of these must match. The one credit "Storm (1995)" finds movies 1 and 2, and
        // "Harbor Lights" finds movie 3. "Up" is too short a key even though it is credited,
        // "Unrelated" is not credited, and the series shares a credited title but must stay out.
        writeCatalog(database, {},
            { withIcon(fixtureMovie(1, QStringLiteral("Storm")), QStringLiteral("http://art.test/poster-storm.png")),
                fixtureMovie(2, QStringLiteral("STORM (1995)")), fixtureMovie(3, QStringLiteral("EN - Harbor Lights")),
                fixtureMovie(4, QStringLiteral("Up")), fixtureMovie(5, QStringLiteral("Unrelated")) },
            { fixtureSeries(9, QStringLiteral("Storm")) });
        PersonCreditIndex index(database);
        // The outer braces build the struct, the inner ones its list of titles.
        CreditTitles enrichment { { QStringLiteral("Storm (1995)"), QStringLiteral("Up (2009)"),
            QStringLiteral("Harbor Lights") } };
        const QStringList& asked = enrichment.asked;
        QList<Movie> opened;
        PersonTitlesServices services;
        services.enrichment = &enrichment;
        services.index = &index;
        services.openMovie = [&opened](const Movie& movie) { opened.append(movie); };

        AppWindow window;
        auto* page = new QWidget;
        window.navigator().replaceBase(page);
        // The window must be active before the sheet opens, since QApplication::focusWidget()
        // reports a widget only in the active window.
        QVERIFY(WidgetTest::showAndActivate(&window, size));
        waitForTask(showPersonTitlesInCatalog(page, QStringLiteral("Ada Lindqvist"), services));
        QTRY_VERIFY(window.findChild<PersonTitlesSheet*>());
        auto* sheet = window.findChild<PersonTitlesSheet*>();
        QCOMPARE(sheet->headerText(),
            language == QLatin1String("ar") ? QStringLiteral("3 مع Ada Lindqvist")
                                            : QStringLiteral("3 with Ada Lindqvist"));
        QCOMPARE(sheet->tiles().size(), 3);
        // Exactly one request, with the name as it was passed in; a repeated lookup would make the
        // list longer.
        QCOMPARE(asked, QStringList({ "Ada Lindqvist" }));
        QTRY_COMPARE(QApplication::focusWidget(), sheet->tiles().first());
        // The sheet stays inside the window, at most 70 % of its height, its content whole inside the panel.
        QWidget* panel = sheet->parentWidget();
        // The panel's own coordinates start at its corner, so its origin is mapped into the window
        // before the two rectangles are compared.
        const QRect panelOnWindow(panel->mapTo(&window, QPoint(0, 0)), panel->size());
        QVERIFY2(window.rect().contains(panelOnWindow),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(panelOnWindow.x())
                           .arg(panelOnWindow.y())
                           .arg(panelOnWindow.width())
                           .arg(panelOnWindow.height())));
        QVERIFY(panelOnWindow.height() <= int(size.height() * 0.7));
        QVERIFY(panel->rect().contains(QRect(sheet->mapTo(panel, QPoint(0, 0)), sheet->size())));
        // A poster that fails shows the dark box with the film mark; the one that loads shows no mark.
        const auto filmMark = [](QWidget* tile) {
            // A hidden mark is still a child of the tile, so finding an icon is not enough: it has
            // to be visible. The children are looked up anew on each call, which lets QTRY_VERIFY
            // wait for a poster to load or fail.
            const QList<IconView*> icons = tile->findChildren<IconView*>();
            return std::any_of(icons.begin(), icons.end(), [](IconView* icon) { return icon->isVisible(); });
        };
        QTRY_VERIFY(filmMark(sheet->tiles().at(1)));
        QTRY_VERIFY(!filmMark(sheet->tiles().at(0)));
        // The suffix keeps the small English row from overwriting the screenshot of the large one.
        WidgetTest::saveScreenshot(&window,
            QStringLiteral("person_titles_") + language + (size.height() < 720 ? QStringLiteral("_small") : QString()));

        // The row of posters is mirrored in Arabic, so the next tile lies to the left. Two presses
        // go from tile 0 to tile 2.
        const Qt::Key along = language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right;
        WidgetTest::sendKey(along);
        WidgetTest::sendKey(along);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->tiles().at(2));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(opened.size(), 1);
        // The third tile is the movie matched through the prefix rule, so this also shows that the
        // catalog's own entry is handed over, not just the credited title.
        QCOMPARE(opened.first().streamId, 3);
        // Closing may delete the sheet or merely hide it for a while; either counts as closed.
        QTRY_VERIFY(!window.findChild<PersonTitlesSheet*>() || !window.findChild<PersonTitlesSheet*>()->isVisible());
    }

    void theHandleResizesTheSheet_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        // The two heights give different pixel targets for the same share: 70 % is 504 of 720 and
        // 420 of 600.
        QTest::newRow("English") << QStringLiteral("en") << QSize(1280, 720);
        QTest::newRow("Arabic") << QStringLiteral("ar") << QSize(1280, 720);
        QTest::newRow("English, small window") << QStringLiteral("en") << QSize(800, 600);
        QTest::newRow("Arabic, small window") << QStringLiteral("ar") << QSize(800, 600);
    }
    void theHandleResizesTheSheet()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        TempAppFolders temp;
        CatalogDatabase database(temp.folders().support);
        MovieList movies;
        QStringList credits;
        for (int i = 1; i <= 14; ++i) {
            // Title and credit are the same string, so all 14 match without any name rule; only
            // the panel's size matters here.
            movies << fixtureMovie(i, QStringLiteral("Harbor Lights %1").arg(i));
            credits << QStringLiteral("Harbor Lights %1").arg(i);
        }
        writeCatalog(database, {}, movies);
        PersonCreditIndex index(database);
        CreditTitles enrichment { credits };
        // openMovie stays unset because this test never activates a poster.
        PersonTitlesServices services;
        services.enrichment = &enrichment;
        services.index = &index;
        AppWindow window;
        auto* page = new QWidget;
        window.navigator().replaceBase(page);
        QVERIFY(WidgetTest::showAndActivate(&window, size));
        waitForTask(showPersonTitlesInCatalog(page, QStringLiteral("Ada Lindqvist"), services));
        QTRY_VERIFY(window.findChild<PersonTitlesSheet*>());
        auto* sheet = window.findChild<PersonTitlesSheet*>();
        QWidget* panel = sheet->parentWidget();
        const QString shot = QStringLiteral("person_titles_sheet_") + language
            + (size.height() < 720 ? QStringLiteral("_small_") : QStringLiteral("_"));
        // A share of the window's height, to the pixel (a share's binary fraction may fall just short of it).
        const auto takes = [&size, panel](int percent, int windowHeight = 0) {
            // Multiplied before dividing, as percent / 100 alone would be 0 in whole numbers. 92 %
            // of 720 gives 662 (from 662.4), and the one pixel of slack absorbs the rounding. A
            // windowHeight of 0 means the height of the data row.
            const int wanted = (windowHeight ? windowHeight : size.height()) * percent / 100;
            return qAbs(panel->height() - wanted) <= 1;
        };
        const auto onScreen = [&window, panel] {
            return window.rect().contains(QRect(panel->mapTo(&window, QPoint(0, 0)), panel->size()));
        };

        // It opens at 70 % of the window's height, along the bottom edge.
        QTRY_VERIFY2(takes(70), qPrintable(QString::number(panel->height())));
        // The point just below the panel must fall on the window's height: at 720 the panel starts
        // at 216 and takes 504.
        QCOMPARE(panel->mapTo(&window, QPoint(0, panel->height())).y(), size.height());
        QTRY_COMPARE(QApplication::focusWidget(), sheet->tiles().first());
        WidgetTest::saveScreenshot(&window, shot + QStringLiteral("70"));

        // The mouse drags the handle: up by a tenth of the window, then far past either end.
        FocusableTile* handle = sheet->handle();
        // Positions are relative to the handle where it stands at the time of the call. The event
        // carries the left button as held, as in a real drag, while the button that caused it is
        // none, since a move has no such button.
        const auto dragTo = [handle](QPoint to) {
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(handle->mapToGlobal(to)), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
        };
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // A tenth of 720 is 72 pixels, and 504 + 72 = 576 is the 80 % expected next. The handle
        // travels with the panel's edge, so the later drags start from its new place; a full
        // window height either way is more than enough to hit the limits of 92 and 25.
        dragTo(grip - QPoint(0, size.height() / 10));
        QTRY_VERIFY2(takes(80), qPrintable(QString::number(panel->height())));
        dragTo(grip - QPoint(0, size.height()));
        QTRY_VERIFY2(takes(92), qPrintable(QString::number(panel->height())));
        dragTo(grip + QPoint(0, size.height()));
        QTRY_VERIFY2(takes(25), qPrintable(QString::number(panel->height())));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
        QVERIFY(onScreen());

        // The keyboard: Up from the posters reaches the handle, where Up and Down resize in steps.
        sheet->tiles().first()->setFocus();
        // Stops as soon as the handle has the focus, because one more Up would already resize the
        // sheet.
        for (int i = 0; i < 3 && QApplication::focusWidget() != handle; ++i)
            WidgetTest::sendKey(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), handle);
        // The Down below takes ten points, from 92 to 82. At that step seven presses from 25 would
        // come to 95, so the eighth already meets the upper limit, and the focus must still be on
        // the handle.
        for (int i = 0; i < 8; ++i)
            WidgetTest::sendKey(Qt::Key_Up);
        QTRY_VERIFY2(takes(92), qPrintable(QString::number(panel->height())));
        QCOMPARE(QApplication::focusWidget(), handle);
        QVERIFY(onScreen());
        WidgetTest::saveScreenshot(&window, shot + QStringLiteral("92"));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_VERIFY2(takes(82), qPrintable(QString::number(panel->height())));
        // A held Down stops at a quarter of the window and keeps the focus there.
        for (int i = 0; i < 10; ++i)
            WidgetTest::sendAutoRepeatPress(Qt::Key_Down);
        // Counting down from 82 in tens, the sixth repeat would come to 22 and is held at 25; the
        // remaining four may change neither height nor focus.
        QTRY_VERIFY2(takes(25), qPrintable(QString::number(panel->height())));
        QCOMPARE(QApplication::focusWidget(), handle);
        QVERIFY(onScreen());
        WidgetTest::saveScreenshot(&window, shot + QStringLiteral("25"));
        // A fresh press past the end moves the focus on: the handle never holds it.
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_VERIFY(QApplication::focusWidget() != handle);
        // The press that gives the focus away must not resize the sheet as well.
        QVERIFY2(takes(25), qPrintable(QString::number(panel->height())));

        // A window that changes size keeps the share.
        window.resize(size.width(), size.height() + 100);
        // 25 % of 820 is 205, while a panel that kept its pixels would still be 180. The new
        // height is passed in because size holds the old one.
        QTRY_VERIFY2(takes(25, size.height() + 100), qPrintable(QString::number(panel->height())));
    }

    void noMatchesSaysSo()
    {
        TempAppFolders temp;
        CatalogDatabase database(temp.folders().support);
        writeCatalog(database, {}, { fixtureMovie(1, QStringLiteral("Storm")) });
        PersonCreditIndex index(database);
        // With no credits at all, even a filled catalog has nothing to match.
        CreditTitles enrichment { QStringList() };
        PersonTitlesServices services;
        services.enrichment = &enrichment;
        services.index = &index;
        AppWindow window;
        auto* page = new QWidget;
        window.navigator().replaceBase(page);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(1280, 720)));
        waitForTask(showPersonTitlesInCatalog(page, QStringLiteral("Nobody Known"), services));
        // Searches the whole window, so it does not matter which widget carries the message. The
        // full English text is compared, which relies on cleanup() having restored the language
        // after the Arabic rows.
        const auto shown = [&window] {
            const QList<QLabel*> labels = window.findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
                return label->isVisible() && label->text() == QStringLiteral("No Nobody Known titles in your catalog.");
            });
        };
        QTRY_VERIFY(shown());
        // Checked only once the message is up, when the lookup has finished; any earlier, a
        // missing sheet would prove nothing.
        QVERIFY(!window.findChild<PersonTitlesSheet*>());
    }
};

// The class with Q_OBJECT stands in a .cpp, so its moc output has to be included after it, or the
// meta-object code would be missing at link time.
QTEST_MAIN(PersonTitlesSheetTest)
#include "tst_PersonTitlesSheet.moc"
