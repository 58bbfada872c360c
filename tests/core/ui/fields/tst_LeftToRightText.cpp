/*
 * Checks how three kinds of text field behave when their text is fixed left to right while the
 * layout around them may run either way. One data-driven test lays a field out, turns its column
 * or moves it to another, then measures where text and margins ended up. The other places a field
 * between two focusable tiles, sends one arrow key and sees whether the caret, the focus or a
 * callback responds. Both get their fields from one factory and show them in a window that is
 * rebuilt for each data row.
 */
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/fields/TextArea.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Page.h"
#include "support/FieldReading.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The final slash has no strong direction of its own, so a right-to-left paragraph would show it
// at the left end of the text instead of after the last letter.
const QString address = QStringLiteral("http://127.0.0.1:8080/get.php?user=a&pass=b/");

enum class Kind { line, tv, area };

// The field comes back without a parent, so the caller has to hand it to a layout or call
// setParent() on it. The null at the end is reached only by a value outside Kind.
QWidget* makeField(Kind kind)
{
    switch (kind) {
    case Kind::line: {
        auto* field = new TextField(theme().field);
        field->setLabel(QStringLiteral("Server"));
        field->setPrefixIcon(AppIcon::server);
        field->setTextLeftToRight();
        field->setText(address);
        return field;
    }
    case Kind::tv: {
        auto* field = new TvTextField;
        field->setLabel(QStringLiteral("Server"));
        field->setPrefixIcon(AppIcon::server);
        field->setTextLeftToRight();
        field->setText(address);
        return field;
    }
    case Kind::area: {
        auto* field = new TextArea(theme().field, 2);
        field->setLabel(QStringLiteral("Playlist URL"));
        field->setPrefixIcon(AppIcon::link);
        field->setTextLeftToRight();
        field->setPlainText(address);
        return field;
    }
    }
    return nullptr;
}

} // namespace

class TestLeftToRightText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }

    // Qt Test calls this before every data row, so no focus or layout direction carries over from
    // one row to the next. If the check fails, the row's test body is not run.
    void init()
    {
        m_window = std::make_unique<AppWindow>();
        m_window->resize(800, 600);
        m_window->show();
        // A widget has keyboard focus only while its window is the active one, and the arrow key
        // test depends on hasFocus().
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    // However the layout around it changes, the field's text reads left to right, while its icon (and with it the
    // label) and the text's edge follow the layout: both on the right in a right-to-left page.
    void theTextReadsLeftToRightWhereverTheFieldSits_data()
    {
        // Kind and the two directions travel as int and are cast back after QFETCH, which spares
        // Kind a metatype declaration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("builtIn");
        QTest::addColumn<int>("turnedTo");
        QTest::addColumn<bool>("movedAcross");
        const Qt::LayoutDirection ltr = Qt::LeftToRight;
        const Qt::LayoutDirection rtl = Qt::RightToLeft;
        // Six rows for each of the three kinds, 18 in all. In the two "in a ..." rows builtIn
        // equals turnedTo, so they show the field with no change after it is built.
        for (const auto& [kind, name] : { std::pair { Kind::line, "line" }, std::pair { Kind::tv, "remote line" },
                 std::pair { Kind::area, "area" } }) {
            const QByteArray at = QByteArray(name) + ": ";
            QTest::newRow(at + "in a left-to-right page") << int(kind) << int(ltr) << int(ltr) << false;
            QTest::newRow(at + "in a right-to-left page") << int(kind) << int(rtl) << int(rtl) << false;
            QTest::newRow(at + "page turned right to left") << int(kind) << int(ltr) << int(rtl) << false;
            QTest::newRow(at + "page turned back left to right") << int(kind) << int(rtl) << int(ltr) << false;
            QTest::newRow(at + "moved into a right-to-left page") << int(kind) << int(ltr) << int(rtl) << true;
            QTest::newRow(at + "moved into a left-to-right page") << int(kind) << int(rtl) << int(ltr) << true;
        }
    }

    // builtIn is the direction the field is first laid out in, turnedTo the one in force when it
    // is measured.
    void theTextReadsLeftToRightWhereverTheFieldSits()
    {
        QFETCH(int, kind);
        QFETCH(int, builtIn);
        QFETCH(int, turnedTo);
        QFETCH(bool, movedAcross);
        auto* page = new Page;
        auto* columns = new QHBoxLayout(page);
        auto* first = new QWidget;
        auto* second = new QWidget;
        auto* firstLayout = new QVBoxLayout(first);
        auto* secondLayout = new QVBoxLayout(second);
        columns->addWidget(first);
        columns->addWidget(second);
        first->setLayoutDirection(Qt::LayoutDirection(builtIn));
        // For builtIn right to left, turnedTo left to right and movedAcross true, the first column
        // runs right to left and the second left to right. Without a move the second column stays
        // empty.
        second->setLayoutDirection(Qt::LayoutDirection(movedAcross ? turnedTo : builtIn));
        QWidget* field = makeField(Kind(kind));
        firstLayout->addWidget(field);
        m_window->navigator().replaceBase(page);
        QTRY_VERIFY(field->isVisible());

        // Adding the field to the second layout also takes it out of the first and gives it a new
        // parent. That hides it until the event loop runs, hence the second wait for visibility.
        if (movedAcross)
            secondLayout->addWidget(field);
        else
            first->setLayoutDirection(Qt::LayoutDirection(turnedTo));
        QTRY_VERIFY(field->isVisible());
        // Delivers layout events still queued, so that the measurements below see the final
        // geometry.
        QApplication::processEvents();

        const bool rightToLeft = Qt::LayoutDirection(turnedTo) == Qt::RightToLeft;
        // The field's own direction stays left to right on every row, so it cannot tell which way
        // the surrounding layout runs; faceDirection() is asked for that further down.
        QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
        const FieldReading::Reading reading = FieldReading::of(field);
        QVERIFY2(
            reading.start < reading.end, qPrintable(QStringLiteral("%1 .. %2").arg(reading.start).arg(reading.end)));
        const QMargins room = FieldReading::textRoom(field);
        // The wider margin must be on the right exactly when the layout runs right to left. Equal
        // margins count as left to right here.
        QCOMPARE(room.right() > room.left(), rightToLeft);
        // The text stands at the edge its label and icon start from.
        const qreal middle = field->width() / 2.0;
        // Since the text itself runs left to right, its end is what lies towards the right edge
        // and its start what lies towards the left, so each direction tests a different end.
        if (rightToLeft)
            QVERIFY2(reading.end > middle, qPrintable(QString::number(reading.end)));
        else
            QVERIFY2(reading.start < middle, qPrintable(QString::number(reading.start)));
        // The cast gives null for a field that is not a TextField, and the check is then passed
        // over.
        if (auto* line = qobject_cast<TextField*>(field))
            QCOMPARE(line->faceDirection(), Qt::LayoutDirection(turnedTo));
    }

    // The side bar sits where lines start: on the right in a right-to-left page, even though the field's own text
    // runs left to right. Right at the end of the text reaches it; Left at the start goes to what lies left.
    void arrowsLeaveTowardsTheSideBarOfTheLayout_data()
    {
        // "expected" has three forms: "onMoveLeft" means the callback runs, "field" means focus
        // stays and the caret moves, and anything else is the object name of the tile that gains
        // focus.
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        // The caret position after the last character, from which Right has no text left to cross.
        const int end = int(address.size());
        QTest::newRow("right to left: Right at the end")
            << int(Qt::RightToLeft) << end << int(Qt::Key_Right) << "onMoveLeft";
        QTest::newRow("right to left: Left at the start") << int(Qt::RightToLeft) << 0 << int(Qt::Key_Left) << "left";
        // The caret starts at the end here too, but Left still has the whole text to travel
        // through, so the key stays in the field.
        QTest::newRow("right to left: Left inside the text")
            << int(Qt::RightToLeft) << end << int(Qt::Key_Left) << "field";
        QTest::newRow("left to right: Left at the start")
            << int(Qt::LeftToRight) << 0 << int(Qt::Key_Left) << "onMoveLeft";
        QTest::newRow("left to right: Right at the end")
            << int(Qt::LeftToRight) << end << int(Qt::Key_Right) << "right";
    }

    void arrowsLeaveTowardsTheSideBarOfTheLayout()
    {
        QFETCH(int, direction);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(QString, expected);
        auto* page = new Page;
        page->setLayoutDirection(Qt::LayoutDirection(direction));
        m_window->navigator().replaceBase(page);
        // The page gets no layout, so these positions hold: left tile at x 20 to 170, field at 200
        // to 600, right tile at 630 to 780, all on one row.
        auto* left = new FocusableTile(new QLabel(QStringLiteral("left")), {}, page);
        left->setObjectName(QStringLiteral("left"));
        left->setGeometry(20, 200, 150, 60);
        auto* right = new FocusableTile(new QLabel(QStringLiteral("right")), {}, page);
        right->setObjectName(QStringLiteral("right"));
        right->setGeometry(630, 200, 150, 60);
        auto* field = qobject_cast<TvTextField*>(makeField(Kind::tv));
        // setParent() leaves a widget hidden, so the field needs its own show() before it can take
        // focus.
        field->setParent(page);
        field->setObjectName(QStringLiteral("field"));
        field->setGeometry(200, 200, 400, 60);
        QString called;
        field->setOnMoveLeft([&called] { called = QStringLiteral("onMoveLeft"); });
        page->show();
        left->show();
        right->show();
        field->show();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Placed after the focus has arrived, so that nothing done on gaining focus can shift the
        // caret from the row's starting point.
        field->setCursorPosition(caret);

        WidgetTest::press(key);
        if (expected == QLatin1String("onMoveLeft")) {
            QTRY_COMPARE(called, expected);
        } else if (expected == QLatin1String("field")) {
            // Nothing is expected to change outside the field, so there is no condition to poll
            // for; one pass of the event loop gives a wrong focus change the chance to show
            // itself.
            QTest::qWait(0);
            QVERIFY(field->hasFocus());
            QVERIFY(field->cursorPosition() != caret);
        } else {
            // The focus widget can be null while focus is passing on, so that is ruled out before
            // its name is read.
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != field);
            QCOMPARE(QApplication::focusWidget()->objectName(), expected);
            // Moving to a tile and calling the callback exclude each other: a key that does both
            // fails the row.
            QVERIFY(called.isEmpty());
        }
    }

private:
    std::unique_ptr<AppWindow> m_window;
};

QTEST_MAIN(TestLeftToRightText)
#include "tst_LeftToRightText.moc"
