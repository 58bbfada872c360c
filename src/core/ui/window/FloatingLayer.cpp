/*
 * Answers whether the keyboard is on a floating layer from the application's current focus widget,
 * storing nothing.
 */
#include "core/ui/window/FloatingLayer.h"

#include <QApplication>

FloatingLayer::FloatingLayer(QWidget* window)
    : QWidget(window)
{
}

bool FloatingLayer::holdsFocus() const
{
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == this || isAncestorOf(focused));
}
