#include "remote/ui/WindowRemoteScreen.h"

#include "core/log/AppLog.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/window/AppWindow.h"
#include "platform/Spawn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {

const QString logTag = QStringLiteral("remote");

// Offers one key press (and its release) to the control; Qt hands an ignored press on to each enclosing widget,
// innermost first. True when one of them took it.
bool offerKey(QWidget* control, Qt::Key key)
{
    QPointer<QWidget> alive(control);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    press.setAccepted(false);
    QApplication::sendEvent(control, &press);
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(alive, &release);
    }
    return press.isAccepted();
}

} // namespace

WindowRemoteScreen::WindowRemoteScreen(AppWindow& window)
    : m_window(&window)
{
}

QWidget* WindowRemoteScreen::focusedControl() const
{
    if (!m_window)
        return nullptr;
    QWidget* focused = QApplication::focusWidget();
    QWidget* top = m_window->navigator().top();
    if (!focused || !top || !top->isAncestorOf(focused))
        return nullptr;
    return focused;
}

void WindowRemoteScreen::moveFocus(Arrow arrow)
{
    if (!m_window)
        return;
    static constexpr Qt::Key keys[] = { Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right };
    // The arrow keys' own path: the focused control first, the window's focus moves behind it, and the first
    // control when nothing is focused.
    QWidget* target = focusedControl();
    offerKey(target ? target : m_window.data(), keys[static_cast<int>(arrow)]);
}

void WindowRemoteScreen::activateFocused()
{
    if (!m_window)
        return;
    if (QWidget* focused = focusedControl()) {
        press(focused);
        return;
    }
    // Nothing focused: the first control takes the focus, as Tab would, and is pressed once it has it.
    if (QWidget* top = m_window->navigator().top())
        DirectionalFocus::focus(DirectionalFocus::firstCandidate(top));
    QTimer::singleShot(0, m_window, [this] {
        if (QWidget* focused = focusedControl())
            press(focused);
    });
}

void WindowRemoteScreen::press(QWidget* control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->click();
        return;
    }
    const QString type = QString::fromLatin1(control->metaObject()->className());
    if (offerKey(control, Qt::Key_Enter))
        return;
    QPointer<QWidget> alive(control);
    if (alive && offerKey(control, Qt::Key_Select))
        return;
    AppLog::log(logTag,
        QStringLiteral("OK: focused widget (") + type
            + QStringLiteral(") ignored both ActivateIntent and a synthetic Enter/Select"));
}

void WindowRemoteScreen::back()
{
    if (!m_window)
        return;
    Navigator& navigator = m_window->navigator();
    if (navigator.depth() <= 1) {
        AppLog::log(logTag, QStringLiteral("back at root — nothing to pop"));
        return;
    }
    navigator.back();
}

void WindowRemoteScreen::home()
{
    if (!m_window)
        return;
    Navigator& navigator = m_window->navigator();
    for (int depth = navigator.depth(); depth > 1; --depth)
        navigator.pop();
}

void WindowRemoteScreen::showMessage(const QString& text)
{
    if (m_window)
        spawn(m_window->showSnackbar(text), logTag);
}
