#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/CategoryColumn.h"
#include "core/ui/controls/CategoryTile.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Page.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace {

using WidgetTest::press;

// Records the keys that the controls inside it leave.
class KeyRecorder : public Page
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys.append(event->key());
        event->ignore();
    }
};

bool near(QColor actual, QColor expected, int tolerance = 24)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(QColor color)
{
    return color.name(QColor::HexArgb);
}

// A window whose page holds two tiles side by side, not shown yet.
struct TwoTiles
{
    TwoTiles()
    {
        window.resize(800, 400);
        auto* page = new Page;
        window.navigator().replaceBase(page);
        first = new FocusableTile(new QLabel(QStringLiteral("first")), {}, page);
        first->setGeometry(40, 40, 200, 120);
        second = new FocusableTile(new QLabel(QStringLiteral("second")), {}, page);
        second->setGeometry(300, 40, 200, 120);
    }
    AppWindow window;
    FocusableTile* first = nullptr;
    FocusableTile* second = nullptr;
};

} // namespace

class TestTvControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }

    void init()
    {
        m_window = std::make_unique<AppWindow>();
        m_window->resize(1000, 600);
        m_page = new KeyRecorder;
        m_window->navigator().replaceBase(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void tileActivationKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("veto");
        QTest::addColumn<int>("taps");

        QTest::newRow("Select") << int(Qt::Key_Select) << 0 << false << false << 1;
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << false << false << 1;
        QTest::newRow("numpad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << false << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << 0 << false << false << 1;
        QTest::newRow("vetoed Return goes on") << int(Qt::Key_Return) << 0 << false << true << 0;
        QTest::newRow("vetoed numpad Enter goes on")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true << 0;
        QTest::newRow("Select ignores the veto") << int(Qt::Key_Select) << 0 << false << true << 1;
        QTest::newRow("held OK does not repeat") << int(Qt::Key_Return) << 0 << true << false << 0;
        QTest::newRow("Ctrl+Return is not activation")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << false << 0;
        QTest::newRow("a letter goes on") << int(Qt::Key_A) << 0 << false << false << 0;
    }

    void tileActivationKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, veto);
        QFETCH(int, taps);
        int tapped = 0;
        auto* tile = new FocusableTile(
            new QLabel(QStringLiteral("tile")), [&tapped] { ++tapped; }, m_page);
        tile->setGeometry(40, 40, 200, 120);
        if (veto)
            tile->setEnterVeto([] { return true; });
        tile->show();
        tile->setFocus();
        press(key, Qt::KeyboardModifiers(modifiers), autoRepeat);
        QCOMPARE(tapped, taps);
        // A key the tile used stops there; any other travels on to the enclosing handlers.
        QCOMPARE(m_page->keys.contains(key), taps == 0);
    }

    void tileRunsOnTapOnClickAndAutofocuses()
    {
        int tapped = 0;
        auto* first = new FocusableTile(
            new QLabel(QStringLiteral("first")), [] {}, m_page);
        first->setGeometry(40, 40, 200, 120);
        auto* second = new FocusableTile(new QLabel(QStringLiteral("second")), [&tapped] { ++tapped; });
        second->setAutofocus(true);
        second->setParent(m_page);
        second->setGeometry(300, 40, 200, 120);
        second->show();
        QCOMPARE(QApplication::focusWidget(), second);
        QVERIFY(second->isFocused());
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, first->mapTo(m_window.get(), QPoint(5, 5)));
        QCOMPARE(tapped, 0);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, second->mapTo(m_window.get(), QPoint(20, 20)));
        QCOMPARE(tapped, 1);
    }

    void focusedTileShowsItsRingAndGlow()
    {
        auto* plain = new FocusableTile(new QLabel, {}, m_page);
        plain->setGeometry(100, 100, 200, 120);
        auto* focused = new FocusableTile(new QLabel, {}, m_page);
        focused->setGeometry(400, 100, 200, 120);
        plain->show();
        focused->show();
        focused->setFocus();
        const QImage shot = m_window->grab().toImage();
        WidgetTest::saveScreenshot(m_window.get(), QStringLiteral("tile_focus_glow"));

        const QColor background = theme().color.screen;
        // The ring: the left edge, half-way down.
        const QColor ring = shot.pixelColor(focused->x() + 1, focused->y() + 60);
        QVERIFY2(near(ring, theme().color.accent), qPrintable(describe(ring)));
        // The glow: a few pixels outside the tile, a cyan tint over the background.
        const QColor glow = shot.pixelColor(focused->x() - 3, focused->y() + 60);
        QVERIFY2(
            glow.blue() > background.blue() + 4 && glow.green() > background.green() + 4, qPrintable(describe(glow)));
        // The same places around the tile without focus show only the background.
        QCOMPARE(shot.pixelColor(plain->x() + 1, plain->y() + 60), background);
        QCOMPARE(shot.pixelColor(plain->x() - 3, plain->y() + 60), background);

        plain->setFocus();
        const QImage after = m_window->grab().toImage();
        QCOMPARE(after.pixelColor(focused->x() - 3, focused->y() + 60), background);
        QVERIFY(near(after.pixelColor(plain->x() + 1, plain->y() + 60), theme().color.accent));
    }

    void theFocusAWindowAppearsWithIsDrawnAtOnceAndLaterMovesAnimate()
    {
        // The focus a screen holds as its window first appears was never anywhere else on screen: it is drawn
        // whole from the first frame, and the window's activation does not grow it in again. A move after that
        // grows the ring in as every focus change does.
        AppStyles::setAnimationScale(1);
        TwoTiles tiles;
        AppWindow& window = tiles.window;
        FocusableTile* first = tiles.first;
        FocusableTile* second = tiles.second;
        first->setAutofocus(true);
        // Looked at before the loop has run: the window is shown and not active yet.
        window.show();
        QVERIFY(!window.isActiveWindow());

        const QColor background = theme().color.screen;
        const auto ringOf = [&window](QWidget* tile) {
            return window.grab().toImage().pixelColor(tile->mapTo(&window, QPoint(1, 60)));
        };
        const auto glowOf = [&window](QWidget* tile) {
            return window.grab().toImage().pixelColor(tile->mapTo(&window, QPoint(-3, 60)));
        };
        WidgetTest::saveScreenshot(&window, QStringLiteral("tile_focus_before_activation"));
        QVERIFY2(near(ringOf(first), theme().color.accent), qPrintable(describe(ringOf(first))));
        const QColor glow = glowOf(first);
        QVERIFY2(
            glow.blue() > background.blue() + 4 && glow.green() > background.green() + 4, qPrintable(describe(glow)));
        QCOMPARE(ringOf(second), background);

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(first->isFocused());
        QVERIFY2(near(ringOf(first), theme().color.accent), qPrintable(describe(ringOf(first))));

        second->setFocus(Qt::TabFocusReason);
        QVERIFY(second->isFocused());
        // Just moved: the ring has not grown yet.
        QVERIFY2(!near(ringOf(second), theme().color.accent), qPrintable(describe(ringOf(second))));
        QTRY_VERIFY2(near(ringOf(second), theme().color.accent), qPrintable(describe(ringOf(second))));
        QTRY_COMPARE(ringOf(first), background);
        AppStyles::setAnimationScale(0);
    }

    void aFocusMovedBeforeTheWindowIsActiveTakesItsRingAndGlowAlong()
    {
        // A start may move the focus more than once before the window system makes the window active (a screen's
        // first control, then the control it asks for): only the last one shows it, whatever else the window holds.
        TwoTiles tiles;
        AppWindow& window = tiles.window;
        FocusableTile* first = tiles.first;
        FocusableTile* second = tiles.second;
        first->setFocus();
        window.show();
        QVERIFY(!window.isActiveWindow());
        // Resized while it holds the focus, as a header entry is when its picture arrives.
        first->resize(210, 120);
        second->setFocus();
        QVERIFY(!window.isActiveWindow());

        const QImage shot = window.grab().toImage();
        WidgetTest::saveScreenshot(&window, QStringLiteral("tile_focus_moved_before_activation"));
        const QColor background = theme().color.screen;
        QVERIFY(near(shot.pixelColor(second->mapTo(&window, QPoint(1, 60))), theme().color.accent));
        QCOMPARE(shot.pixelColor(first->mapTo(&window, QPoint(1, 60))), background);
        QCOMPARE(shot.pixelColor(first->mapTo(&window, QPoint(-3, 60))), background);
    }

    // A row of tiles wider than its area: whichever tile takes the focus is scrolled whole into view, walking the
    // row either way, on a left-to-right page and on a right-to-left one (where the row starts at the right).
    void aFocusedTileScrollsIntoViewInEitherDirection_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void aFocusedTileScrollsIntoViewInEitherDirection()
    {
        QFETCH(bool, rightToLeft);
        m_page->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        auto* area = new TvScrollArea(m_page);
        area->setGeometry(40, 40, 400, 160);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(12);
        QList<FocusableTile*> tiles;
        for (int i = 0; i < 12; ++i) {
            auto* tile = new FocusableTile(new QLabel(QString::number(i)), {});
            tile->setFixedSize(100, 100);
            row->addWidget(tile);
            tiles.append(tile);
        }
        area->setWidget(strip);
        area->show();
        QCoreApplication::processEvents();
        QList<int> order(tiles.size());
        std::iota(order.begin(), order.end(), 0);
        for (const bool back : { false, true }) {
            if (back)
                std::reverse(order.begin(), order.end());
            for (const int i : std::as_const(order)) {
                tiles.at(i)->setFocus(Qt::OtherFocusReason);
                QCoreApplication::processEvents();
                const QRect shown(tiles.at(i)->mapTo(area->viewport(), QPoint(0, 0)), tiles.at(i)->size());
                QVERIFY2(area->viewport()->rect().contains(shown),
                    qPrintable(QStringLiteral("tile %1 at %2..%3 of %4")
                                   .arg(i)
                                   .arg(shown.left())
                                   .arg(shown.right())
                                   .arg(area->viewport()->width())));
            }
        }
    }

    void scrollAreaContentShowsWhatIsBehindFromItsFirstFrame()
    {
        // An area that gets its content while on screen (a row of the home as the catalog arrives) draws the
        // screen behind it in the very next frame, never the palette's window colour first.
        auto* area = new TvScrollArea(m_page);
        area->setGeometry(40, 40, 400, 200);
        area->show();
        auto* content = new QWidget(area->viewport());
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, Qt::red);
        content->setPalette(palette);
        // Measured before it is set, as a row is while its tiles are counted.
        content->ensurePolished();
        area->setWidget(content);
        const QImage shot = m_window->grab().toImage();
        QCOMPARE(shot.pixelColor(area->mapTo(m_window.get(), QPoint(200, 100))), theme().color.screen);
    }

    void windowClosedOnAFocusedTileTakesItsGlowAlong_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::newRow("glow fading") << true;
        QTest::newRow("no animation") << false;
    }
    void windowClosedOnAFocusedTileTakesItsGlowAlong()
    {
        // Closing the window while a tile holds the focus (and its glow is still fading in) must neither touch a
        // glow its parent already deleted nor make a new one inside a parent that is going away.
        QFETCH(bool, animated);
        AppStyles::setAnimationScale(animated ? 1 : 0);
        for (int round = 0; round < 3; ++round) {
            auto* box = new QWidget(m_page);
            box->setGeometry(50, 50, 600, 300);
            auto* first = new FocusableTile(new QLabel(QStringLiteral("first")), {}, box);
            first->setGeometry(20, 20, 200, 120);
            auto* second = new FocusableTile(new QLabel(QStringLiteral("second")), {}, box);
            second->setGeometry(260, 20, 200, 120);
            box->show();
            first->setFocus();
            QTRY_VERIFY(first->hasFocus());
            if (round == 1)
                second->setFocus(); // one glow fading out, one fading in
            if (round == 2)
                delete box; // the tiles' parent goes first
            else
                m_window.reset();
            QCoreApplication::processEvents();
            if (!m_window)
                init();
        }
        AppStyles::setAnimationScale(0);
    }

    void textFieldArrows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("withMoveLeft");
        QTest::addColumn<QString>("expected"); // the object name of the focus after the key, or a callback
        QTest::addColumn<int>("caretAfter"); // where the caret stands when the focus stays

        const QString news = QStringLiteral("news");
        const QString arabic = QStringLiteral("أخبار");
        for (const int width : { 800, 801 }) {
            const QByteArray at = QByteArray::number(width) + ' ';
            QTest::newRow(at + "Up leaves upwards")
                << width << false << news << 2 << int(Qt::Key_Up) << false << "above" << 0;
            QTest::newRow(at + "Down runs onMoveDown")
                << width << false << news << 2 << int(Qt::Key_Down) << false << "onMoveDown" << 0;
            QTest::newRow(at + "Left inside the text moves the caret")
                << width << false << news << 2 << int(Qt::Key_Left) << false << "field" << 1;
            QTest::newRow(at + "Right inside the text moves the caret")
                << width << false << news << 2 << int(Qt::Key_Right) << false << "field" << 3;
            QTest::newRow(at + "Left at the start leaves to the left")
                << width << false << news << 0 << int(Qt::Key_Left) << false << "left" << 0;
            QTest::newRow(at + "Left at the start runs onMoveLeft")
                << width << false << news << 0 << int(Qt::Key_Left) << true << "onMoveLeft" << 0;
            QTest::newRow(at + "Right at the end leaves to the right")
                << width << false << news << 4 << int(Qt::Key_Right) << true << "right" << 0;
            QTest::newRow(at + "Right in an empty field leaves to the right")
                << width << false << QString() << 0 << int(Qt::Key_Right) << false << "right" << 0;
            QTest::newRow(at + "right-to-left: Right at the start runs onMoveLeft")
                << width << true << arabic << 0 << int(Qt::Key_Right) << true << "onMoveLeft" << 0;
            QTest::newRow(at + "right-to-left: Right at the start leaves to the right")
                << width << true << arabic << 0 << int(Qt::Key_Right) << false << "right" << 0;
            QTest::newRow(at + "right-to-left: Left at the end leaves to the left")
                << width << true << arabic << 5 << int(Qt::Key_Left) << true << "left" << 0;
            QTest::newRow(at + "right-to-left: Left at the start moves the caret")
                << width << true << arabic << 0 << int(Qt::Key_Left) << true << "field" << 1;
        }
        QTest::newRow("800 Enter stays") << 800 << false << news << 2 << int(Qt::Key_Return) << false << "field" << 2;
        QTest::newRow("801 Enter runs onMoveDown")
            << 801 << false << news << 2 << int(Qt::Key_Return) << false << "onMoveDown" << 0;
    }

    void textFieldArrows()
    {
        QFETCH(int, width);
        QFETCH(bool, rightToLeft);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(bool, withMoveLeft);
        QFETCH(QString, expected);
        QFETCH(int, caretAfter);
        m_window->resize(width, 600);
        m_page->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

        auto tileAt = [this](const QString& name, QRect geometry) {
            auto* tile = new FocusableTile(new QLabel(name), {}, m_page);
            tile->setObjectName(name);
            tile->setGeometry(geometry);
            tile->show();
            return tile;
        };
        tileAt(QStringLiteral("above"), { 300, 20, 200, 80 });
        tileAt(QStringLiteral("left"), { 20, 200, 150, 60 });
        tileAt(QStringLiteral("right"), { 640, 200, 150, 60 });
        tileAt(QStringLiteral("below"), { 300, 400, 200, 80 });
        auto* field = new TvTextField(m_page);
        field->setObjectName(QStringLiteral("field"));
        field->setGeometry(250, 200, 300, 60);
        field->setText(text);
        QString called;
        field->setOnMoveDown([&called] { called = QStringLiteral("onMoveDown"); });
        if (withMoveLeft)
            field->setOnMoveLeft([&called] { called = QStringLiteral("onMoveLeft"); });
        field->show();
        field->setFocus();
        field->setCursorPosition(caret);

        press(key);
        if (expected == QLatin1String("field")) {
            QTest::qWait(0);
            QCOMPARE(QApplication::focusWidget(), field);
            QCOMPARE(field->cursorPosition(), caretAfter);
            QVERIFY(called.isEmpty());
        } else if (expected.startsWith(QLatin1String("on"))) {
            QTRY_COMPARE(called, expected);
            QVERIFY(!field->hasFocus());
        } else {
            QTRY_VERIFY(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->objectName(), expected);
            QCOMPARE(field->cursorPosition(), caret); // the caret never moved
        }
    }

    // A selection goes first: Right at the end of a selected text drops the selection and keeps the focus.
    void textFieldArrowDropsASelectionBeforeLeaving()
    {
        m_window->resize(800, 600);
        auto* right = new FocusableTile(new QLabel, {}, m_page);
        right->setGeometry(640, 200, 150, 60);
        auto* field = new TvTextField(m_page);
        field->setGeometry(250, 200, 300, 60);
        field->setText(QStringLiteral("news"));
        right->show();
        field->show();
        field->setFocus();
        field->selectAll();
        press(Qt::Key_Right);
        QTest::qWait(0);
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(!field->hasSelectedText());
        press(Qt::Key_Right);
        QTRY_COMPARE(QApplication::focusWidget(), right);
    }

    void textFieldHeldArrowLeavesAndAClosedFieldDropsTheMove()
    {
        m_window->resize(1000, 600);
        auto* above = new FocusableTile(new QLabel, {}, m_page);
        above->setGeometry(300, 20, 200, 80);
        auto* field = new TvTextField(m_page);
        field->setGeometry(250, 200, 300, 60);
        above->show();
        field->show();
        field->setFocus();
        press(Qt::Key_Up, Qt::NoModifier, true);
        QTRY_COMPARE(QApplication::focusWidget(), above);

        bool called = false;
        field->setOnMoveDown([&called] { called = true; });
        field->setFocus();
        // Sent straight to the field, so that the screen goes before the event loop turns again.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(field, &down);
        field->hide();
        QTest::qWait(10);
        QVERIFY(!called);
    }

    // The category column of the side bars: a new selection keeps the tiles (and so the focus); a tap whose own
    // action renames the categories makes them again without pulling the tapped tile from under its handler,
    // and the keys still reach the page afterwards.
    void categoryColumnKeepsOrRemakesItsTiles()
    {
        auto* column = new CategoryColumn(28, m_page);
        column->setGeometry(0, 0, 260, 400);
        column->show();
        int movesRight = 0;
        column->setOnMoveRight([&movesRight] { ++movesRight; });
        QString selected = QStringLiteral("1");
        QList<CategoryColumn::Entry> entries;
        std::function<void()> rename;
        auto entriesWith = [&](const QString& prefix) {
            QList<CategoryColumn::Entry> made;
            for (int i = 1; i <= 3; ++i) {
                const QString id = QString::number(i);
                made.append(
                    { id, prefix + id, i == 2 ? QStringLiteral("12") : QString(), QStringLiteral("cat_") + id, [&, id] {
                         selected = id;
                         if (id == QLatin1String("3"))
                             rename();
                         else
                             column->showCategories(entries, selected, false);
                     } });
            }
            return made;
        };
        rename = [&] {
            entries = entriesWith(QStringLiteral("Renamed "));
            column->showCategories(entries, selected, false);
        };

        entries = entriesWith(QStringLiteral("Category "));
        QVERIFY(column->showCategories(entries, selected, true));
        QVERIFY(!column->focusFirst()); // the spinner is showing
        QVERIFY(!column->showCategories(entries, selected, false));
        const QList<CategoryTile*> first = column->tiles();
        QCOMPARE(first.size(), 3);
        QCOMPARE(first.at(1)->badge(), QStringLiteral("12"));
        QVERIFY(first.at(0)->isSelected());
        QVERIFY(column->focusFirst());
        WidgetTest::saveScreenshot(m_window.get(), QStringLiteral("category-column"));

        first.at(1)->setFocus();
        press(Qt::Key_Return);
        QCOMPARE(column->tiles(), first);
        QVERIFY(first.at(1)->isSelected() && !first.at(0)->isSelected());
        QCOMPARE(QApplication::focusWidget(), first.at(1));
        press(Qt::Key_Right);
        QCOMPARE(movesRight, 1);

        QPointer<CategoryTile> tapped = first.at(2);
        tapped->setFocus();
        press(Qt::Key_Return);
        const QList<CategoryTile*> remade = column->tiles();
        QCOMPARE(remade.size(), 3);
        QCOMPARE(remade.at(2)->label(), QStringLiteral("Renamed 3"));
        QCOMPARE(remade.at(2)->objectName(), QStringLiteral("cat_3"));
        QVERIFY(remade.at(2)->isSelected());
        QVERIFY(column->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == column);
        QTRY_VERIFY(!tapped);
        m_page->keys.clear();
        press(Qt::Key_Down);
        QCOMPARE(m_page->keys, QList<int>({ Qt::Key_Down }));
        // A new tile's tap runs the action of the latest entries.
        remade.at(0)->setFocus();
        press(Qt::Key_Return);
        QVERIFY(remade.at(0)->isSelected());
    }

    void categoryTileKeys()
    {
        int taps = 0;
        int moves = 0;
        auto* tile = new CategoryTile(QStringLiteral("Sports"), true, m_page);
        tile->setGeometry(0, 40, 240, 44);
        tile->setOnTap([&taps] { ++taps; });
        tile->setOnMoveRight([&moves] { ++moves; });
        auto* below = new CategoryTile(QStringLiteral("News"), true, m_page);
        below->setGeometry(0, 90, 240, 44);
        tile->show();
        below->show();
        tile->setFocus();
        press(Qt::Key_Return);
        press(Qt::Key_Select);
        press(Qt::Key_Right);
        QCOMPARE(taps, 2);
        QCOMPARE(moves, 1);
        QVERIFY(m_page->keys.isEmpty());
        // Other arrows fall to the window's directional focus.
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), below);
    }

    void categoryTileLooks()
    {
        const auto make = [this](int y, bool wide) {
            auto* tile = new CategoryTile(QStringLiteral("Documentaries"), wide, m_page);
            tile->setBadge(QStringLiteral("12"));
            tile->setGeometry(0, y, 240, 44);
            tile->show();
            return tile;
        };
        CategoryTile* idle = make(20, true);
        CategoryTile* selected = make(80, true);
        selected->setSelected(true);
        CategoryTile* narrow = make(140, false);
        CategoryTile* focusedTile = make(200, true);
        focusedTile->setFocus();
        const QImage focusShot = m_window->grab().toImage();
        WidgetTest::saveScreenshot(m_window.get(), QStringLiteral("category_tiles_focused"));
        auto* elsewhere = new FocusableTile(new QLabel, {}, m_page);
        elsewhere->setGeometry(500, 20, 100, 100);
        elsewhere->show();
        elsewhere->setFocus();
        const QImage shot = m_window->grab().toImage();
        WidgetTest::saveScreenshot(m_window.get(), QStringLiteral("category_tiles"));
        const QColor background = theme().color.screen;

        // Idle: no bar, no background.
        QCOMPARE(shot.pixelColor(idle->x() + 1, idle->y() + 2), background);
        QCOMPARE(shot.pixelColor(idle->x() + 100, idle->y() + 2), background);
        // Selected: the accent bar and a faint accent background.
        QVERIFY(near(shot.pixelColor(selected->x() + 1, selected->y() + 22), theme().color.accent, 8));
        const QColor tint = shot.pixelColor(selected->x() + 200, selected->y() + 2);
        QVERIFY2(tint != background && tint.blue() > background.blue(), qPrintable(describe(tint)));
        // The badge chip shows only when wide: its fill above the text line.
        auto chipPixel = [&shot](CategoryTile* tile) { return shot.pixelColor(tile->x() + 20, tile->y() + 14); };
        QVERIFY2(chipPixel(idle) != background, qPrintable(describe(chipPixel(idle))));
        QCOMPARE(chipPixel(narrow), background);
        // Focused: an accent ring around the whole row, where the chosen row has only its faint tint; the two
        // never look alike.
        const auto topEdge
            = [](const QImage& image, CategoryTile* tile) { return image.pixelColor(tile->x() + 200, tile->y() + 2); };
        QVERIFY2(near(topEdge(focusShot, focusedTile), theme().color.accent, 40),
            qPrintable(describe(topEdge(focusShot, focusedTile))));
        QVERIFY2(
            !near(topEdge(shot, selected), theme().color.accent, 40), qPrintable(describe(topEdge(shot, selected))));
        QCOMPARE(topEdge(shot, focusedTile), background);
    }

    // A category's name starts the line in the tile's reading order: at the left, or at the right beside the
    // selection bar on a right-to-left page.
    void categoryTileNameStartsTheLine_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }

    void categoryTileNameStartsTheLine()
    {
        QFETCH(Qt::LayoutDirection, direction);
        auto* tile = new CategoryTile(QStringLiteral("News"), true, m_page);
        tile->setLayoutDirection(direction);
        tile->setGeometry(0, 20, 240, 44);
        tile->show();
        const QImage image = tile->grab().toImage();
        const QColor background = image.pixelColor(image.width() / 2, 1);
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (!near(image.pixelColor(x, y), background, 60)) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        QVERIFY(first >= 0);
        if (direction == Qt::RightToLeft)
            QVERIFY2(first > image.width() / 2, qPrintable(QString::number(first)));
        else
            QVERIFY2(last < image.width() / 2, qPrintable(QString::number(last)));
    }

    // A name too long for its tile is cut at its own end: a Latin name on a right-to-left page still reads
    // "A category with…", its ellipsis after the last letters kept and never before the first.
    void categoryTileLongNameEndsInItsEllipsis_data() { categoryTileNameStartsTheLine_data(); }

    void categoryTileLongNameEndsInItsEllipsis()
    {
        QFETCH(Qt::LayoutDirection, direction);
        // The whole program turns, as an Arabic interface does, not just the tile.
        QApplication::setLayoutDirection(direction);
        auto* tile
            = new CategoryTile(QStringLiteral("A category with a very long name that goes on and on"), true, m_page);
        tile->setLayoutDirection(direction);
        tile->setGeometry(0, 20, 240, 44);
        tile->show();
        const QImage image = tile->grab().toImage();
        const QColor background = image.pixelColor(image.width() / 2, 1);
        // The leftmost glyph: the first run of columns with ink, and how tall its ink stands.
        int top = image.height();
        int bottom = -1;
        bool started = false;
        for (int x = 0; x < image.width(); ++x) {
            bool ink = false;
            for (int y = 2; y < image.height() - 2; ++y) {
                if (!near(image.pixelColor(x, y), background, 60)) {
                    ink = true;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            if (started && !ink)
                break;
            started = started || ink;
        }
        QVERIFY(started);
        // A capital "A", not the low dot of an ellipsis.
        WidgetTest::saveScreenshot(tile,
            QStringLiteral("category-tile-long-name-")
                + (direction == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr")));
        QVERIFY2(bottom - top + 1 >= Theme::px(14) / 2, qPrintable(QStringLiteral("%1..%2").arg(top).arg(bottom)));
    }

    // A button that shows an icon alone (close, back) draws it in its middle, on a page of either direction,
    // rather than beside the room of a label it does not have.
    void iconOnlyButtonDrawsItsIconInItsMiddle_data() { categoryTileNameStartsTheLine_data(); }

    void iconOnlyButtonDrawsItsIconInItsMiddle()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QApplication::setLayoutDirection(direction);
        auto* button = new TvButton(theme().iconButton, {}, m_page);
        button->setIcon(AppIcon::close);
        button->move(20, 20);
        button->resize(button->sizeHint());
        button->show();
        const QImage image = button->grab().toImage();
        WidgetTest::saveScreenshot(button,
            QStringLiteral("icon-only-button-")
                + (direction == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr")));
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (near(image.pixelColor(x, y), theme().iconButton.iconColor, 40)) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        QVERIFY(first >= 0);
        const qreal inkMiddle = (first + last + 1) / 2.0;
        QVERIFY2(std::abs(inkMiddle - image.width() / 2.0) <= 1.5,
            qPrintable(QStringLiteral("ink %1..%2 in %3").arg(first).arg(last).arg(image.width())));
    }

private:
    std::unique_ptr<AppWindow> m_window;
    KeyRecorder* m_page = nullptr;
};

QTEST_MAIN(TestTvControls)
#include "tst_TvControls.moc"
