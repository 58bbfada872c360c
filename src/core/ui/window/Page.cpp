/*
 * Closes a page through its window's navigator and paints its optional background.
 */
#include "core/ui/window/Page.h"

#include "core/ui/window/AppWindow.h"

#include <QPainter>

void Page::finish(const QVariant& result)
{
    if (AppWindow* window = appWindow())
        window->navigator().close(this, result);
}

AppWindow* Page::appWindow() const
{
    return AppWindow::of(this);
}

void Page::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void Page::paintEvent(QPaintEvent* event)
{
    // The initial transparent colour has alpha 0, so nothing is filled until a visible colour is
    // set.
    if (m_background.alpha() > 0) {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
    }
    QWidget::paintEvent(event);
}
