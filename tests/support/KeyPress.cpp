/*
 * Sends key events straight to a widget, without going through the window system.
 */
#include "support/KeyPress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

void pressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QWidget* target = QApplication::focusWidget();
    // A focused widget in another window must not get this window's key.
    if (!target || target->window() != window)
        target = window;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    if (autoRepeat)
        return;
    // Focus is read again because the press may have moved it.
    QWidget* releaseTarget = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(releaseTarget, &release);
}
