/*
 * Drives an application window with synthetic keys and clicks and checks where the focus lands,
 * how pages, dialogs, sheets and snackbars open and close, and how layout, theme scale and
 * language follow the window. Each test gets a fresh window from init(), hands a page to its
 * navigator, sends input and compares QApplication::focusWidget() with the expected control.
 * Closing results arrive through coroutine tasks, which small helpers store in local variables
 * that a test can poll. Language and theme scale are shared by the whole process, so the order in
 * which they are set and the window is built or destroyed matters.
 */
#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/CategoryTile.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/fields/TextField.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Page.h"
#include "core/ui/window/WideLayout.h"
#include "platform/Spawn.h"
#include "support/FakeClock.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace std::chrono_literals;

namespace {

using WidgetTest::press;

// A QCoro task starts running when it is called, so the awaited page or dialog is already under
// way when this returns. The optional then tells two states apart: empty means still open, while a
// value holding a null QVariant means closed without a result. The target must still exist when
// the task completes.
QCoro::Task<> captureResult(QCoro::Task<QVariant> task, std::optional<QVariant>* out)
{
    *out = co_await std::move(task);
}

QCoro::Task<> captureDone(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

QLabel* cardLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("background: #1A1A3A; color: #F0F0F8; border-radius: 12px; font-size: 15px;"));
    return label;
}

// The struct owns nothing: its widgets live on in the window after the struct is copied or
// dropped. Tiles are addressed by row and then column, while the test tables store QPoint(column,
// row), so callers pass y() before x().
struct Grid
{
    QWidget* page = nullptr;
    QList<QList<FocusableTile*>> tiles;
    FocusableTile* at(int row, int column) const { return tiles.at(row).at(column); }
};

Grid makeGrid(int rows, int columns, const QStringList& labels = {})
{
    Grid grid;
    grid.page = new Page;
    auto* layout = new QGridLayout(grid.page);
    layout->setSpacing(24);
    layout->setContentsMargins(32, 32, 32, 32);
    for (int r = 0; r < rows; ++r) {
        grid.tiles.append(QList<FocusableTile*>());
        for (int c = 0; c < columns; ++c) {
            // Labels are taken row by row: with four columns, the tile at row 1, column 2 gets
            // label 1 * 4 + 2 = 6. Once the labels run out, a tile shows its own row and column
            // instead.
            const int index = r * columns + c;
            const QString text = index < labels.size() ? labels.at(index) : QStringLiteral("%1,%2").arg(r).arg(c);
            auto* tile = new FocusableTile(cardLabel(text), [] {});
            tile->setObjectName(QStringLiteral("tile %1,%2").arg(r).arg(c));
            // Four columns need at least 4 * 150 + 3 * 24 + 2 * 32 = 736 pixels and three rows 3 *
            // 100 + 2 * 24 + 2 * 32 = 412, so the largest grid used here fits the 1000x640 window
            // without being squeezed.
            tile->setMinimumSize(150, 100);
            layout->addWidget(tile, r, c);
            grid.tiles.last().append(tile);
        }
    }
    return grid;
}

// A dialog body with a title, a text and two buttons; "OK" closes it with the result "ok".
struct DialogBody
{
    QWidget* widget = nullptr;
    FocusableTile* cancel = nullptr;
    FocusableTile* ok = nullptr;
};

DialogBody makeDialogBody(const QString& title, const QString& text, const QString& cancelText, const QString& okText)
{
    DialogBody body;
    body.widget = new QWidget;
    auto* layout = new QVBoxLayout(body.widget);
    auto* heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("color: #F0F0F8; font-size: 20px; font-weight: 600;"));
    auto* message = new QLabel(text);
    message->setWordWrap(true);
    message->setMinimumWidth(360);
    message->setStyleSheet(QStringLiteral("color: #7B7BA0; font-size: 14px;"));
    layout->addWidget(heading);
    layout->addWidget(message);
    auto* buttons = new QHBoxLayout;
    body.cancel = new FocusableTile(cardLabel(cancelText), {});
    body.ok = new FocusableTile(cardLabel(okText), {});
    body.cancel->setMinimumSize(120, 48);
    body.ok->setMinimumSize(120, 48);
    // The handlers are set after construction because each one captures the pointer to its own
    // tile, which closeDialog() takes to tell which dialog is meant. Cancel passes no value, which
    // reaches the waiting test as a null QVariant.
    body.cancel->setOnTap([w = body.cancel] { closeDialog(w); });
    body.ok->setOnTap([w = body.ok] { closeDialog(w, QStringLiteral("ok")); });
    // The stretch pushes the buttons to the end of the line, with Cancel before OK in reading
    // order. On a mirrored page OK therefore stands to the left of Cancel, and the arrow that
    // leads to it changes sides.
    buttons->addStretch();
    buttons->addWidget(body.cancel);
    buttons->addWidget(body.ok);
    layout->addLayout(buttons);
    return body;
}

// Counts the restyles and retranslations it is given, into a tally that outlives it.
class EventTally : public QLabel
{
public:
    struct Counts
    {
        int restyled = 0;
        int retranslated = 0;
    };

    EventTally(const QString& text, Counts& counts)
        : QLabel(text)
        , m_counts(counts)
    {
        setWordWrap(true);
    }

protected:
    // Counting does not consume the event: QLabel still receives it, so the label reacts to a new
    // style or language as any other would.
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++m_counts.restyled;
        if (event->type() == QEvent::LanguageChange)
            ++m_counts.retranslated;
        QLabel::changeEvent(event);
    }

private:
    Counts& m_counts;
};

// Returning true from onBackRequested() keeps the page open, returning false lets Back close it.
// The counter lets a test tell a refused Back from one that never reached the page.
class VetoPage : public Page
{
public:
    bool veto = false;
    int asked = 0;
    bool onBackRequested() override
    {
        ++asked;
        return veto;
    }
};

} // namespace

class TestAppWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Set before the first window exists and kept for the whole run. An animation still under way
    // would leave scroll positions and sizes somewhere in between, and several tests read them
    // straight after a key press.
    void initTestCase() { AppStyles::setAnimationScale(0); }

    void init()
    {
        // The language comes before the window, so the window is built in English from the start
        // rather than switched over afterwards.
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
        m_window = std::make_unique<AppWindow>();
        m_window->resize(1000, 640);
        m_window->show();
        // QApplication::focusWidget() is null while the application has no active window, so
        // without this wait the focus checks could fail depending on timing. If the wait itself
        // fails, Qt Test skips the body of the test.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first, so switching the language back finds no pages left to
        // retranslate. One test has already destroyed its window by this point, and resetting an
        // empty pointer does nothing.
        m_window.reset();
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
    }

    void arrowsMoveToTheNearestTile_data()
    {
        QTest::addColumn<QPoint>("from"); // (column, row)
        QTest::addColumn<int>("key");
        QTest::addColumn<QPoint>("to");

        QTest::newRow("up") << QPoint(1, 1) << int(Qt::Key_Up) << QPoint(1, 0);
        QTest::newRow("down") << QPoint(1, 1) << int(Qt::Key_Down) << QPoint(1, 2);
        QTest::newRow("left") << QPoint(1, 1) << int(Qt::Key_Left) << QPoint(0, 1);
        QTest::newRow("right") << QPoint(1, 1) << int(Qt::Key_Right) << QPoint(2, 1);
        // In the edge rows there is no tile in the direction of the move: the focus stays where it
        // is and does not wrap round to the other end.
        QTest::newRow("top edge stays") << QPoint(2, 0) << int(Qt::Key_Up) << QPoint(2, 0);
        QTest::newRow("left edge stays") << QPoint(0, 2) << int(Qt::Key_Left) << QPoint(0, 2);
        QTest::newRow("right edge stays") << QPoint(3, 1) << int(Qt::Key_Right) << QPoint(3, 1);
        QTest::newRow("bottom edge stays") << QPoint(3, 2) << int(Qt::Key_Down) << QPoint(3, 2);
    }

    void arrowsMoveToTheNearestTile()
    {
        QFETCH(QPoint, from);
        QFETCH(int, key);
        QFETCH(QPoint, to);
        const Grid grid = makeGrid(3, 4);
        m_window->navigator().replaceBase(grid.page);
        grid.at(from.y(), from.x())->setFocus();
        press(key);
        QCOMPARE(QApplication::focusWidget(), grid.at(to.y(), to.x()));
    }

    void arrowsPreferTheNeighbourThatSharesTheRow()
    {
        // Two wide tiles over four narrow ones: moves go to the tile that overlaps across the move, and
        // among those to the one whose centre is nearest.
        auto* page = new Page;
        auto place = [page](int x, int y, int w) {
            // The page has no layout, so each tile keeps exactly the geometry it is given and the
            // distances below can be worked out by hand.
            auto* tile = new FocusableTile(cardLabel(QString()), {}, page);
            tile->setGeometry(x, y, w, 100);
            return tile;
        };
        FocusableTile* wideLeft = place(20, 20, 300);
        FocusableTile* wideRight = place(340, 20, 300);
        // The narrow tiles start at 20, 180, 340 and 500 and are 150 wide, which puts their
        // centres at 95, 255, 415 and 575.
        QList<FocusableTile*> narrow;
        for (int i = 0; i < 4; ++i)
            narrow.append(place(20 + i * 160, 200, 150));
        m_window->navigator().replaceBase(page);

        // This tile covers 500 to 650, so of the two wide tiles it overlaps just the right one,
        // which covers 340 to 640.
        narrow[3]->setFocus();
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), wideRight);
        // Narrow tiles 2 and 3 both lie under the right wide tile, whose centre is at 490. The
        // distances are 75 to 415 and 85 to 575, so Down lands on tile 2 and not on tile 3, where
        // the focus came from.
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), narrow[2]);
        // Covering 180 to 330, this tile reaches under the left wide tile, which ends at 320, and
        // stops short of the right one, which starts at 340.
        narrow[1]->setFocus();
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), wideLeft);
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), wideRight);
    }

    void arrowsLookInsideTheirRegionFirst_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");

        QTest::newRow("along a row") << "quick0" << int(Qt::Key_Right) << "quick1";
        // The field and the header lie further right but higher up, and the movies lower down.
        // None is level with this tile, so the move has nowhere to go.
        QTest::newRow("the end of a short row stays") << "quick1" << int(Qt::Key_Right) << "quick1";
        // On the page the chip covers y 20 to 70 and the side bar starts its first tile at y 110.
        // That tile is further left but not level with the chip, so the move must not slip down to
        // it.
        QTest::newRow("the start of the header stays") << "chip" << int(Qt::Key_Left) << "chip";
        QTest::newRow("the outer edge of a side bar stays") << "side1" << int(Qt::Key_Left) << "side1";
        // Both tiles cover x 190 to 340 on the page, so the target lies straight below although it
        // belongs to another region.
        QTest::newRow("down leaves the row for the nearest below") << "quick1" << int(Qt::Key_Down) << "movie1";
        // Both controls cover y 110 to 160 on the page, and being level is what allows a sideways
        // move to leave its region.
        QTest::newRow("sideways out of a region to a level control") << "side0" << int(Qt::Key_Right) << "field";
        // The start tile covers x 20 to 170 and the side bar begins at 170, so the two do not
        // overlap. Unlike a sideways move, Up may still go diagonally to the nearest control.
        QTest::newRow("up leaves the row for the nearest above") << "quick0" << int(Qt::Key_Up) << "side1";
    }

    // A header at the top right, a side bar and its content below it, and two rows of tiles, each a region:
    // sideways moves never slip diagonally into another region; up and down cross regions as before.
    void arrowsLookInsideTheirRegionFirst()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        auto* page = new Page;
        // Tiles are placed relative to their region, so their place on the page is the sum of
        // both: side1 at (0, 70) in a region at (170, 100) stands at (170, 170).
        auto region = [page](QRect geometry) {
            auto* box = new QWidget(page);
            box->setGeometry(geometry);
            DirectionalFocus::markRegion(box);
            return box;
        };
        auto tile = [](QWidget* parent, const QString& name, QRect geometry) {
            auto* made = new FocusableTile(cardLabel(name), {}, parent);
            made->setObjectName(name);
            made->setGeometry(geometry);
        };
        QWidget* header = region({ 600, 10, 380, 70 });
        tile(header, QStringLiteral("chip"), { 10, 10, 100, 50 });
        tile(header, QStringLiteral("button"), { 130, 10, 100, 50 });
        QWidget* side = region({ 170, 100, 150, 130 });
        tile(side, QStringLiteral("side0"), { 0, 10, 150, 50 });
        tile(side, QStringLiteral("side1"), { 0, 70, 150, 50 });
        QWidget* content = region({ 400, 100, 400, 70 });
        tile(content, QStringLiteral("field"), { 0, 10, 300, 50 });
        QWidget* quick = region({ 10, 240, 980, 110 });
        tile(quick, QStringLiteral("quick0"), { 10, 5, 150, 100 });
        tile(quick, QStringLiteral("quick1"), { 180, 5, 150, 100 });
        QWidget* movies = region({ 10, 380, 980, 110 });
        for (int i = 0; i < 5; ++i)
            tile(movies, QStringLiteral("movie%1").arg(i), { 10 + i * 170, 5, 150, 100 });
        m_window->navigator().replaceBase(page);
        // The tables name controls rather than point to them, because the widgets do not exist yet
        // when the data function runs. The object names must therefore stay unique within the
        // page.
        page->findChild<QWidget*>(from)->setFocus();
        press(key);
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
    }

    void aFocusedControlThatGoesLeavesTheFocusInItsRow_data()
    {
        QTest::addColumn<int>("gone"); // column of the focused tile in the lower row
        QTest::addColumn<bool>("disabled"); // disabled where it stands rather than hidden
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<int>("to"); // column that takes the focus

        QTest::newRow("the last of the row hides") << 3 << false << false << 2;
        QTest::newRow("the first of the row hides") << 0 << false << false << 1;
        // With a neighbour on both sides, the one earlier in the row wins.
        QTest::newRow("between two, the one before it") << 1 << false << false << 0;
        QTest::newRow("disabled where it stands") << 3 << true << false << 2;
        // Columns count in reading order: on the mirrored page column 0 stands to the right of
        // column 1, and it still counts as the one before it.
        QTest::newRow("between two on a mirrored page") << 1 << false << true << 0;
    }

    // A control that goes while it holds the focus (the last "Next" of a row of buttons) hands the focus to
    // its neighbour in the same row, never back to the first control of the page.
    void aFocusedControlThatGoesLeavesTheFocusInItsRow()
    {
        QFETCH(int, gone);
        QFETCH(bool, disabled);
        QFETCH(bool, mirrored);
        QFETCH(int, to);
        if (mirrored)
            UiLocale::instance().set(QLocale(QStringLiteral("ar")));
        const Grid grid = makeGrid(2, 4);
        m_window->navigator().replaceBase(grid.page);
        // Gives the layout a pass, so the tiles stand in their places, mirrored if need be, before
        // one of them goes.
        QCoreApplication::processEvents();
        FocusableTile* focused = grid.at(1, gone);
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);
        if (disabled)
            focused->setEnabled(false);
        else
            focused->hide();
        // The event loop does not run between the tile going and this check, so the focus has to
        // be handed over within the call to hide() or setEnabled() itself.
        QCOMPARE(QApplication::focusWidget(), grid.at(1, to));
    }

    void heldArrowKeepsMoving()
    {
        const Grid grid = makeGrid(3, 4);
        m_window->navigator().replaceBase(grid.page);
        grid.at(0, 0)->setFocus();
        // One plain press and two with the repeat flag set, as a held key sends them, make three
        // moves: from column 0 to column 3.
        press(Qt::Key_Right);
        press(Qt::Key_Right, Qt::NoModifier, true);
        press(Qt::Key_Right, Qt::NoModifier, true);
        QCOMPARE(QApplication::focusWidget(), grid.at(0, 3));
        // With a modifier an arrow is not a focus move.
        press(Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), grid.at(0, 3));
    }

    // The first control in reading order: on a mirrored page the row starts on the right.
    void arrowWithNothingFocusedFocusesTheFirstControl_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    void arrowWithNothingFocusedFocusesTheFirstControl()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        const Grid grid = makeGrid(2, 2);
        m_window->navigator().replaceBase(grid.page);
        // Pending layout work is done first, because which tile counts as the first control
        // depends on where the tiles stand.
        QTest::qWait(0);
        // Takes the focus off the tiles, so the arrow has no starting point. Down must then choose
        // the first control of the page instead of moving one row down.
        m_window->parkFocus();
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), grid.at(0, 0));
    }

    void arrowsCrossScrollAreasAndScrollTheFocusIntoView()
    {
        auto* page = new Page;
        auto* layout = new QVBoxLayout(page);
        auto* header = new FocusableTile(cardLabel(QStringLiteral("header")), {});
        header->setFixedHeight(60);
        layout->addWidget(header);
        auto* area = new TvScrollArea;
        auto* content = new QWidget;
        auto* grid = new QGridLayout(content);
        grid->setSpacing(20);
        QList<QList<FocusableTile*>> rows;
        // Twelve rows of 120 with 11 gaps of 20 come to at least 1660 pixels. The window is 640
        // high, so the last rows begin out of view and reaching them has to scroll.
        for (int r = 0; r < 12; ++r) {
            rows.append(QList<FocusableTile*>());
            for (int c = 0; c < 3; ++c) {
                auto* tile = new FocusableTile(cardLabel(QStringLiteral("%1,%2").arg(r).arg(c)), {});
                tile->setFixedHeight(120);
                grid->addWidget(tile, r, c);
                rows.last().append(tile);
            }
        }
        area->setWidget(content);
        layout->addWidget(area);
        m_window->navigator().replaceBase(page);
        QTest::qWait(0);

        rows[0][0]->setFocus();
        // Eleven presses lead from row 0 to row 11. The event loop does not run in between, so
        // each move has to work from the scroll position that the one before it left behind.
        for (int r = 1; r < 12; ++r)
            press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows[11][0]);
        QVERIFY(area->verticalScrollBar()->value() > 0);
        // The tile's rectangle is taken in viewport coordinates, and contains() asks for all of it
        // to be visible, not just a strip at the edge.
        const QRect shown(rows[11][0]->mapTo(area->viewport(), QPoint(0, 0)), rows[11][0]->size());
        QVERIFY2(area->viewport()->rect().contains(shown), "the focused tile is scrolled into view");

        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), rows[11][1]);
        // Eleven moves back up, the first a fresh press and the other ten marked as repeats, so
        // scrolling has to keep pace with a held key too.
        for (int r = 0; r < 11; ++r)
            press(Qt::Key_Up, Qt::NoModifier, r > 0);
        QCOMPARE(QApplication::focusWidget(), rows[0][1]);
        // Row 0 has no tile above it inside the scroll area, so this move leaves the area for the
        // header, which sits outside it in the page's layout.
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), header);
        QCOMPARE(area->verticalScrollBar()->value(), 0);
    }

    void overlayKeepsTheFocusAndGivesItBack()
    {
        const Grid grid = makeGrid(3, 4);
        m_window->navigator().replaceBase(grid.page);
        grid.at(1, 1)->setFocus();

        const DialogBody body = makeDialogBody(
            QStringLiteral("Title"), QStringLiteral("Text"), QStringLiteral("Cancel"), QStringLiteral("OK"));
        std::optional<QVariant> result;
        auto task = captureResult(m_window->showDialog(body.widget, { .barrierDismissible = false }), &result);
        // The dialog is already on top although the event loop has not run since: the task went
        // ahead until it had to wait for the answer.
        QWidget* overlay = m_window->navigator().top();
        QVERIFY(overlay->isAncestorOf(QApplication::focusWidget()));

        // The arrows push against all four sides of the dialog. With two buttons in it, three Tabs
        // in a row have to run past the last one, where the focus could escape to the page below.
        for (int key : { Qt::Key_Up, Qt::Key_Left, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down,
                 Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab }) {
            press(key);
            QVERIFY2(overlay->isAncestorOf(QApplication::focusWidget()), qPrintable(QString::number(key, 16)));
        }
        // A click on the page under the dimmed layer reaches nothing.
        QTest::mouseClick(
            m_window->windowHandle(), Qt::LeftButton, {}, grid.at(0, 0)->mapTo(m_window.get(), QPoint(5, 5)));
        // The click was sent to the window at the tile's position rather than to the tile, so it
        // was routed through whatever lies on top. The dialog was opened with barrierDismissible
        // off, which is why it also has to stay open.
        QVERIFY(overlay->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!result);

        // A focused control that goes away hands the focus to another control of the overlay, never to
        // the page under it.
        body.cancel->setFocus();
        body.cancel->hide();
        QCOMPARE(QApplication::focusWidget(), body.ok);
        body.cancel->show();

        body.ok->setFocus();
        // Return on the focused tile runs its tap handler, so the result travels the same way as
        // for a user: through closeDialog() and into the waiting task.
        press(Qt::Key_Return);
        QTRY_COMPARE(result, std::optional<QVariant>(QStringLiteral("ok")));
        // The focus returns to the tile that held it before the dialog opened, not to the first
        // tile of the page.
        QCOMPARE(QApplication::focusWidget(), grid.at(1, 1));
        QCOMPARE(m_window->navigator().depth(), 1);
    }

    void overlaysCloseByBackAndByTheDimmedArea()
    {
        const Grid grid = makeGrid(2, 2);
        m_window->navigator().replaceBase(grid.page);
        grid.at(1, 0)->setFocus();

        std::optional<QVariant> sheetResult;
        auto* sheetBody
            = makeDialogBody(QStringLiteral("Sheet"), QString(), QStringLiteral("A"), QStringLiteral("B")).widget;
        auto sheet = captureResult(m_window->showBottomSheet(sheetBody), &sheetResult);
        // Escape counts as Back. The sheet was opened with default options, so Back closes it, and
        // its result arrives as a null QVariant.
        press(Qt::Key_Escape);
        QTRY_VERIFY(sheetResult && sheetResult->isNull());
        QCOMPARE(QApplication::focusWidget(), grid.at(1, 0));

        std::optional<QVariant> dialogResult;
        auto* dialogBody
            = makeDialogBody(QStringLiteral("Dialog"), QString(), QStringLiteral("A"), QStringLiteral("B")).widget;
        auto dialog = captureResult(m_window->showDialog(dialogBody), &dialogResult);
        // Content that grows after it is shown grows its panel.
        QWidget* panel = dialogBody->parentWidget();
        const int before = panel->height();
        auto* late = new QLabel(QStringLiteral("loaded later"));
        late->setMinimumHeight(120);
        dialogBody->layout()->addWidget(late);
        // The panel takes its new size once posted layout events have run, hence the polling. It
        // grows by at least the label's 120, and the layout's spacing may add to that.
        QTRY_VERIFY(panel->height() >= before + 120);
        // The point (5, 5) is in the corner of the window, away from the panel, so the click lands
        // on the dimmed area.
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(dialogResult && dialogResult->isNull());

        // A dialog that must be answered ignores Back and the dimmed area.
        std::optional<QVariant> forced;
        const DialogBody body
            = makeDialogBody(QStringLiteral("Must"), QString(), QStringLiteral("A"), QStringLiteral("B"));
        auto must = captureResult(
            m_window->showDialog(body.widget, { .barrierDismissible = false, .backDismisses = false }), &forced);
        press(Qt::Key_Escape);
        press(Qt::Key_Back);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        // Lets the event loop run once, so a close that was wrongly started would show up here.
        // Without it the next check could pass merely because the result had not arrived yet.
        QTest::qWait(0);
        QVERIFY(!forced);
        // With both ways out switched off, the dialog can still be closed from its own content.
        closeDialog(body.cancel);
        QTRY_VERIFY(forced && forced->isNull());
        QCOMPARE(QApplication::focusWidget(), grid.at(1, 0));
    }

    void pagesPopWithAResultAndBackAsksTheTopPage()
    {
        const Grid grid = makeGrid(3, 3);
        m_window->navigator().replaceBase(grid.page);
        grid.at(2, 2)->setFocus();

        auto* second = new VetoPage;
        auto* inner = new FocusableTile(cardLabel(QStringLiteral("inner")), {}, second);
        inner->setGeometry(40, 40, 200, 100);
        std::optional<QVariant> secondResult;
        auto pushed = captureResult(m_window->navigator().push(second), &secondResult);
        // By the time push() has returned its task, the new page has the focus on its first
        // control and the page below is hidden.
        QCOMPARE(QApplication::focusWidget(), inner);
        QVERIFY(!grid.page->isVisible());

        second->veto = true;
        press(Qt::Key_Escape);
        QCOMPARE(second->asked, 1);
        // As the page refused, nothing may happen later either; the wait gives a delayed close the
        // chance to show itself.
        QTest::qWait(0);
        QVERIFY(!secondResult);
        second->veto = false;
        press(Qt::Key_Back);
        QTRY_VERIFY(secondResult && secondResult->isNull());
        QVERIFY(grid.page->isVisible());
        QCOMPARE(QApplication::focusWidget(), grid.at(2, 2));

        auto* third = new Page;
        // The page owns the tile as its parent, so the pointer need not be kept. It gives the page
        // something to focus.
        new FocusableTile(cardLabel(QStringLiteral("third")), {}, third);
        std::optional<QVariant> thirdResult;
        auto pushedThird = captureResult(m_window->navigator().push(third), &thirdResult);
        // A page that finishes itself passes its value to whoever awaits push(), whereas Back gave
        // a null one above.
        third->finish(42);
        QTRY_COMPARE(thirdResult, std::optional<QVariant>(42));

        // Back on the base page leaves it in place.
        press(Qt::Key_Escape);
        QCOMPARE(m_window->navigator().depth(), 1);
        QCOMPARE(m_window->navigator().top(), grid.page);
    }

    // Every page and dialog opened and closed in a session must leave nothing waiting behind it: a waiting task
    // per page would grow with every screen the user visits.
    void pagesAndDialogsLeaveNothingWaiting()
    {
        const Grid grid = makeGrid(2, 2);
        m_window->navigator().replaceBase(grid.page);
        // Work left over from showing the window settles before the baseline is taken; otherwise
        // it could finish during the rounds and hide a task that stayed behind.
        QTest::qWait(0);
        const std::size_t before = detachedTasksWaiting();
        for (int round = 0; round < 20; ++round) {
            auto* page = new Page;
            new FocusableTile(cardLabel(QStringLiteral("page")), {}, page);
            spawn(m_window->navigator().push(page), QStringLiteral("test"));
            auto* dialog = new QLabel(QStringLiteral("dialog"));
            spawn(m_window->showDialog(dialog), QStringLiteral("test"));
            QTest::qWait(0);
            // The dialog was opened last, so the first pop() closes it and the second one the
            // page. The waits between let the tasks resume and finish.
            m_window->navigator().pop();
            QTest::qWait(0);
            m_window->navigator().pop();
            QTest::qWait(0);
        }
        // The count is held against the baseline, not against zero, so tasks that waited before
        // the rounds do no harm. If each page and dialog left one behind, it would be 40 too high
        // after twenty rounds.
        QTRY_COMPARE(detachedTasksWaiting(), before);
        QCOMPARE(m_window->navigator().depth(), 1);
    }

    void replacingTheBaseKeepsPagesOnTop()
    {
        const Grid first = makeGrid(1, 2);
        m_window->navigator().replaceBase(first.page);
        // A QPointer turns null when its object is deleted, so it can show later that the replaced
        // base was really destroyed and not just hidden.
        QPointer<QWidget> oldBase = first.page;
        auto* settings = new Page;
        auto* settingsTile = new FocusableTile(cardLabel(QStringLiteral("settings")), {}, settings);
        settingsTile->setGeometry(20, 20, 200, 80);
        std::optional<QVariant> settingsResult;
        auto pushed = captureResult(m_window->navigator().push(settings), &settingsResult);

        const Grid rebuilt = makeGrid(1, 2);
        // The new base goes in underneath: the settings page stays on top with its focus, and the
        // rebuilt page stays hidden until it is uncovered.
        m_window->navigator().replaceBase(rebuilt.page);
        QCOMPARE(m_window->navigator().top(), settings);
        QCOMPARE(QApplication::focusWidget(), settingsTile);
        QVERIFY(!rebuilt.page->isVisible());
        QTRY_VERIFY(!oldBase);

        m_window->navigator().pop();
        QCOMPARE(m_window->navigator().top(), rebuilt.page);
        QVERIFY(rebuilt.page->isVisible());
        // The tile that had the focus before went with the old base, so the rebuilt page starts on
        // its first tile.
        QCOMPARE(QApplication::focusWidget(), rebuilt.at(0, 0));
        // Whoever pushed the page hears that it closed, although the base under it was replaced meanwhile.
        QTRY_VERIFY(settingsResult.has_value());
    }

    void aNewSnackbarReplacesTheShownOne()
    {
        FakeClock clock;
        // The snackbar's time now runs on the fake clock, so the test decides when it ends and
        // need not wait four real seconds.
        m_window->setClock(&clock);
        QSignalSpy shown(m_window.get(), &AppWindow::snackbarShown);
        const Grid grid = makeGrid(1, 2);
        m_window->navigator().replaceBase(grid.page);
        grid.at(0, 1)->setFocus();

        bool firstDone = false;
        auto first = captureDone(m_window->showSnackbar(QStringLiteral("Saved")), &firstDone);
        QCOMPARE(shown.count(), 1);
        // The signal's second argument is the time the snackbar stays, in milliseconds.
        QCOMPARE(shown.at(0).at(1).toInt(), 4000);
        QCOMPARE(m_window->snackbarText(), QStringLiteral("Saved"));
        QCOMPARE(QApplication::focusWidget(), grid.at(0, 1)); // a snackbar takes no focus
        // One millisecond short of the four seconds, so the first snackbar is still showing when
        // the second one arrives.
        clock.advance(3999ms);
        QTest::qWait(0);
        QVERIFY(!firstDone);

        bool secondDone = false;
        auto second = captureDone(m_window->showSnackbar(QStringLiteral("Save failed: disk full")), &secondDone);
        // Being replaced ends the first task at once: the clock has not moved since, and that
        // snackbar still had a millisecond left.
        QTRY_VERIFY(firstDone);
        QCOMPARE(m_window->snackbarText(), QStringLiteral("Save failed: disk full"));
        // The second snackbar gets its own full four seconds. It started at 3999, so at 7998 it is
        // still there, and the next millisecond brings it to 7999 and ends it.
        clock.advance(3999ms);
        QTest::qWait(0);
        QVERIFY(!secondDone);
        clock.advance(1ms);
        QTRY_VERIFY(secondDone);
        QCOMPARE(m_window->snackbarText(), QString());
    }

    void layoutWidthFlipsAbove800()
    {
        auto* page = new Page;
        m_window->navigator().replaceBase(page);
        auto* watcher = new WideLayout(page);
        QSignalSpy flips(watcher, &WideLayout::wideChanged);
        QSignalSpy windowFlips(m_window.get(), &AppWindow::wideChanged);
        QVERIFY(watcher->isWide());
        // The limit itself counts as narrow: at exactly 800 the layout is no longer wide.
        m_window->resize(800, 600);
        QVERIFY(!watcher->isWide());
        QVERIFY(!m_window->isWide());
        m_window->resize(700, 600);
        m_window->resize(801, 600);
        QVERIFY(watcher->isWide());
        // From 1000 to 800 is one change, from 800 to 700 none, and from 700 to 801 the second. A
        // signal for each resize would have given three.
        QCOMPARE(flips.count(), 2);
        QCOMPARE(windowFlips.count(), 2);
        QCOMPARE(page->size(), m_window->size());
    }

    // Everything is made for a 1280x720 window and grows with the window, by the smaller of its two ratios.
    void theThemeGrowsWithTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1920x1080 TV") << QSize(1920, 1080) << 1.5;
        QTest::newRow("1280x720") << QSize(1280, 720) << 1.0;
        // The ratios are 0.625 and 0.83, but the scale stops at 1, so texts and spacing do not
        // shrink in a small window.
        QTest::newRow("800x600 never below 1") << QSize(800, 600) << 1.0;
        // The width would allow 2560 / 1280 = 2, but the height gives 1080 / 720 = 1.5, and the
        // smaller ratio counts.
        QTest::newRow("2560x1080 the height bounds it") << QSize(2560, 1080) << 1.5;
        QTest::newRow("3840x2160 4K") << QSize(3840, 2160) << 3.0;
    }

    void theThemeGrowsWithTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, scale);
        // The resize comes before the page is built, so the labels and the field are made with the
        // theme already at its new scale. The check that follows relies on the scale changing
        // within the call.
        m_window->resize(size);
        QCOMPARE(Theme::scale(), scale);

        auto* page = new Page;
        auto* column = new QVBoxLayout(page);
        auto* body = new StyledLabel(QStringLiteral("Body"), theme().text.body);
        // The size given to withSize() is in unscaled units: 20 has to come out as 30 pixels at a
        // scale of 1.5.
        auto* derived = new StyledLabel(QStringLiteral("Derived"), theme().text.label.withSize(20));
        auto* field = new TextField;
        column->addWidget(body);
        column->addWidget(derived);
        column->addWidget(field);
        column->addStretch(1);
        m_window->navigator().replaceBase(page);
        QTest::qWait(0);
        // QFontInfo reports the font really in use, not the one asked for. At a scale of 1.5 the
        // body size of 15 becomes 22.5, which qRound() takes up to 23.
        QCOMPARE(QFontInfo(body->font()).pixelSize(), qRound(15 * scale));
        QCOMPARE(QFontInfo(derived->font()).pixelSize(), qRound(20 * scale));
        QCOMPARE(QFontInfo(field->font()).pixelSize(), qRound(16 * scale));
        QCOMPARE(theme().primaryButton.height, qRound(50 * scale));
        QCOMPARE(theme().space.l, qRound(16 * scale));
        WidgetTest::saveScreenshot(
            m_window.get(), QStringLiteral("kit_scale_%1x%2").arg(size.width()).arg(size.height()));
    }

    // A window at a larger scale, in a language with its own toolkit texts, leaves the theme at the plain size and
    // the toolkit untranslated once it is gone, without restyling or retranslating the pages it takes with it
    // (which would lay each of them out again just before deleting it).
    void aClosedWindowLeavesThePlainThemeWithoutRestylingItsPages()
    {
        UiLocale::instance().set(QLocale(QStringLiteral("fr")));
        m_window->resize(1920, 1080);
        QCOMPARE(Theme::scale(), 1.5);
        // The tally stands outside the window, because it is read after the labels that write to
        // it are gone.
        EventTally::Counts counts;
        auto* page = new Page;
        auto* column = new QVBoxLayout(page);
        for (int i = 0; i < 3; ++i)
            column->addWidget(new EventTally(QStringLiteral("Row %1").arg(i), counts));
        m_window->navigator().replaceBase(page);
        QTest::qWait(0);
        const QString translatedCancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        // Building and showing the rows may already have sent such events, so the tally starts
        // afresh and what it holds below comes from closing the window.
        counts = {};
        m_window.reset();

        QCOMPARE(counts.restyled, 0);
        QCOMPARE(counts.retranslated, 0);
        QCOMPARE(Theme::scale(), 1.0);
        QCOMPARE(theme().space.l, 16);
        // Where the toolkit has no French text at hand, the lookup gave plain "Cancel" from the
        // start, and there would be nothing to tell apart.
        if (translatedCancel != QStringLiteral("Cancel"))
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    // A page already built is told to lay itself out again when the window's scale changes, with the theme already
    // at the new scale; the wide layout follows the width in units of 1280x720.
    void aResizeRebuildsPagesAtTheNewScale()
    {
        m_window->resize(1280, 720);
        auto* page = new Page;
        m_window->navigator().replaceBase(page);
        auto* watcher = new WideLayout(page);
        QList<int> bodySizes;
        // The size is read inside the signal handler, which shows what a page rebuilding itself at
        // that moment would see. A theme updated after the signal would record the old size here.
        connect(watcher, &WideLayout::wideChanged, page, [&bodySizes] { bodySizes << theme().text.body.size; });
        m_window->resize(1920, 1080);
        // The signal comes although the layout was wide before and stays wide: 1920 pixels at a
        // scale of 1.5 are 1280 units. A change of scale alone is enough to send it.
        QCOMPARE(bodySizes, QList<int>({ qRound(15 * 1.5) }));
        QVERIFY(watcher->isWide());
        m_window->resize(1280, 720);
        QCOMPARE(bodySizes, QList<int>({ qRound(15 * 1.5), 15 }));
        // The width ratio rises to about 1.016, but the height still holds the scale at 1, so
        // nothing is rebuilt.
        m_window->resize(1300, 720);
        QCOMPARE(bodySizes.size(), 2);
    }

    // F11 and Alt+Enter switch between full screen and the window, even from a text field.
    void fullScreenToggles_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F11") << int(Qt::Key_F11) << int(Qt::NoModifier);
        QTest::newRow("Alt+Return") << int(Qt::Key_Return) << int(Qt::AltModifier);
        // Enter on the keypad carries a modifier of its own besides Alt, and the shortcut has to
        // be recognised with both set.
        QTest::newRow("Alt+Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::AltModifier | Qt::KeypadModifier);
    }

    void fullScreenToggles()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto* page = new Page;
        auto* column = new QVBoxLayout(page);
        auto* field = new TextField;
        column->addWidget(field);
        m_window->navigator().replaceBase(page);
        field->setFocus();
        QVERIFY(field->hasFocus());
        QVERIFY(!m_window->isFullScreen());
        WidgetTest::sendKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The window system may confirm the new state later, so both directions are polled. The
        // second key is sent once the first change is in place, as it would otherwise meet a
        // window still switching over.
        QTRY_VERIFY(m_window->windowState().testFlag(Qt::WindowFullScreen));
        WidgetTest::sendKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!m_window->windowState().testFlag(Qt::WindowFullScreen));
        QVERIFY(field->hasFocus());
    }

    void arabicLaysTheWindowOutRightToLeft()
    {
        const Grid grid = makeGrid(1, 3);
        m_window->navigator().replaceBase(grid.page);
        // The language changes while the page is already showing, so the window has to mirror what
        // is there and not just what is built afterwards.
        UiLocale::instance().set(QLocale(QStringLiteral("ar")));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(m_window->layoutDirection(), Qt::RightToLeft);
        // The direction changes at once, as checked above, but the tiles move to their mirrored
        // places in a later layout pass.
        QTest::qWait(0);
        // The first tile of the row sits on the right; arrows stay physical.
        QVERIFY(grid.at(0, 0)->mapTo(m_window.get(), QPoint(0, 0)).x() > m_window->width() / 2);
        grid.at(0, 0)->setFocus();
        press(Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), grid.at(0, 1));
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }

    void screenshots()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        const QStringList labels { translate(QStringLiteral("nav.home")), translate(QStringLiteral("nav.live")),
            translate(QStringLiteral("nav.movies")), translate(QStringLiteral("nav.series")),
            translate(QStringLiteral("nav.guide")), translate(QStringLiteral("nav.search")),
            translate(QStringLiteral("nav.settings")), translate(QStringLiteral("common.add")) };
        const Grid grid = makeGrid(2, 4, labels);
        m_window->navigator().replaceBase(grid.page);
        grid.at(0, 1)->setFocus();
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), grid.at(1, 1));
        WidgetTest::saveScreenshot(m_window.get(), QStringLiteral("kit_%1_grid").arg(language));

        const DialogBody body = makeDialogBody(translate(QStringLiteral("update.title")),
            translate(QStringLiteral("update.body"), { { "version", "1.5.0" }, { "current", "1.4.0" } }),
            translate(QStringLiteral("common.later")), translate(QStringLiteral("update.now")));
        std::optional<QVariant> dialogResult;
        auto dialog = captureResult(m_window->showDialog(body.widget), &dialogResult);
        // Cancel takes the focus when the dialog opens, and OK comes next in reading order, which
        // is to the left in Arabic.
        press(language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), body.ok);
        WidgetTest::saveScreenshot(m_window.get(), QStringLiteral("kit_%1_dialog").arg(language));
        press(Qt::Key_Escape);
        QTRY_VERIFY(dialogResult);

        auto* sheet = new QWidget;
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setSpacing(2);
        QList<CategoryTile*> rows;
        for (const char* key :
            { "settings.playlists", "settings.profiles", "settings.parental", "settings.appLanguage" }) {
            auto* row = new CategoryTile(translate(QString::fromLatin1(key)), true);
            row->setBadge(QStringLiteral("3"));
            rows.append(row);
            sheetLayout->addWidget(row);
        }
        rows[0]->setSelected(true);
        std::optional<QVariant> sheetResult;
        auto sheetTask = captureResult(m_window->showBottomSheet(sheet), &sheetResult);
        // The focus starts on the first row, so two moves down reach the third, and the picture
        // shows a selected row and a focused row apart from each other.
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows[2]);
        WidgetTest::saveScreenshot(m_window.get(), QStringLiteral("kit_%1_sheet").arg(language));
        press(Qt::Key_Escape);
        // The focus is back on the tile that held it before the dialog and the sheet, and it
        // returns as soon as the sheet closes, before the event loop runs.
        QCOMPARE(QApplication::focusWidget(), grid.at(1, 1));

        auto snack = m_window->showSnackbar(translate(QStringLiteral("player.failed")));
        WidgetTest::saveScreenshot(m_window.get(), QStringLiteral("kit_%1_snackbar").arg(language));
        // The snackbar is taken down by hand rather than left to run out its time on the real
        // clock.
        m_window->hideSnackbar();
    }

private:
    // Built anew by init() and destroyed by cleanup(), so no page, focus or size carries over from
    // one test to the next.
    std::unique_ptr<AppWindow> m_window;
};

// A class with Q_OBJECT that is defined in a source file needs its generated moc code included
// after the definition, or the program does not link.
QTEST_MAIN(TestAppWindow)
#include "tst_AppWindow.moc"
