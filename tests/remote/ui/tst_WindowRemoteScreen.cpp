#include "core/log/AppLog.h"
#include "core/ui/AppStyles.h"
#include "core/ui/window/AppWindow.h"
#include "platform/Spawn.h"
#include "remote/ui/WindowRemoteScreen.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// A control that reacts to the Enter key only.
class KeyOnlyControl : public QWidget
{
    Q_OBJECT
public:
    int enters = 0;
    KeyOnlyControl() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Enter) {
            ++enters;
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// A control that takes the focus and reacts to nothing.
class InertControl : public QWidget
{
    Q_OBJECT
public:
    InertControl() { setFocusPolicy(Qt::StrongFocus); }
};

// A page of three controls in a row: a button, a key-only control, an inert one.
struct Row
{
    QWidget* page = new QWidget;
    QPushButton* button = new QPushButton(QStringLiteral("Play"));
    KeyOnlyControl* keyOnly = new KeyOnlyControl;
    InertControl* inert = new InertControl;
    int clicks = 0;

    Row()
    {
        auto* layout = new QHBoxLayout(page);
        for (QWidget* control :
            { static_cast<QWidget*>(button), static_cast<QWidget*>(keyOnly), static_cast<QWidget*>(inert) }) {
            control->setFixedSize(120, 80);
            layout->addWidget(control);
        }
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
};

} // namespace

class TestWindowRemoteScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }

    void arrowsFirstFocusThenMove()
    {
        AppWindow window;
        Row row;
        window.navigator().replaceBase(row.page);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(800, 600)));
        // The navigator focuses the page's first control; the focus is then lost, as a click on empty space does.
        QTRY_VERIFY(QApplication::focusWidget());
        QApplication::focusWidget()->clearFocus();
        WindowRemoteScreen screen(window);
        // Nothing focused: the first control takes the focus and the direction is not applied.
        screen.moveFocus(RemoteScreen::Arrow::right);
        QTRY_COMPARE(QApplication::focusWidget(), row.button);
        // From a control that leaves the arrows to the window, the window's directional moves apply.
        row.keyOnly->setFocus();
        screen.moveFocus(RemoteScreen::Arrow::right);
        QTRY_COMPARE(QApplication::focusWidget(), row.inert);
        screen.moveFocus(RemoteScreen::Arrow::left);
        QTRY_COMPARE(QApplication::focusWidget(), row.keyOnly);
    }

    void okPressesTheFocusedControl()
    {
        AppWindow window;
        Row row;
        window.navigator().replaceBase(row.page);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(800, 600)));
        WindowRemoteScreen screen(window);
        row.button->setFocus();
        screen.activateFocused();
        QCOMPARE(row.clicks, 1);
        row.keyOnly->setFocus();
        screen.activateFocused();
        QCOMPARE(row.keyOnly->enters, 1);
        QVERIFY(!AppLog::memoryText().contains(QStringLiteral("ignored both")));
        row.inert->setFocus();
        screen.activateFocused();
        QVERIFY(AppLog::memoryText().contains(
            QStringLiteral("[remote] OK: focused widget (InertControl) ignored both ActivateIntent and a synthetic "
                           "Enter/Select")));
        // Nothing focused: the first control takes the focus and is pressed once it has it.
        row.inert->clearFocus();
        screen.activateFocused();
        QTRY_COMPARE(row.clicks, 2);
        QCOMPARE(QApplication::focusWidget(), row.button);
    }

    void backAndHomeWorkTheNavigator()
    {
        AppWindow window;
        Row base;
        window.navigator().replaceBase(base.page);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(800, 600)));
        WindowRemoteScreen screen(window);
        screen.back();
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[remote] back at root — nothing to pop")));
        QCOMPARE(window.navigator().depth(), 1);
        // The navigator owns the pages; the rows only name their controls.
        std::vector<std::unique_ptr<Row>> pushed;
        for (int i = 0; i < 3; ++i) {
            pushed.push_back(std::make_unique<Row>());
            spawn(window.navigator().push(pushed.back()->page), QStringLiteral("test"));
        }
        QTRY_COMPARE(window.navigator().depth(), 4);
        screen.back();
        QTRY_COMPARE(window.navigator().depth(), 3);
        screen.home();
        QTRY_COMPARE(window.navigator().depth(), 1);
        QCOMPARE(window.navigator().top(), base.page);
        screen.showMessage(QStringLiteral("Playlist added from your phone"));
        QTRY_COMPARE(window.snackbarText(), QStringLiteral("Playlist added from your phone"));
    }
};

QTEST_MAIN(TestWindowRemoteScreen)
#include "tst_WindowRemoteScreen.moc"
