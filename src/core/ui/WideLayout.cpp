/*
 * Tracks whether the window around a widget counts as wide and signals only when that answer
 * flips. Events of the widget and its window both lead to refresh(), which re-reads the width.
 */
#include "core/ui/WideLayout.h"

#include <QEvent>
#include <QWidget>

bool WideLayout::isWide(const QWidget* widget)
{
    return widget && isWideWidth(widget->window()->width());
}

WideLayout::WideLayout(QWidget* widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->installEventFilter(this);
    refresh();
}

bool WideLayout::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ParentChange:
        refresh();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WideLayout::refresh()
{
    if (!m_widget)
        return;
    QWidget* window = m_widget->window();
    // After a reparent the filter moves to the new window. The widget's own filter stays, as it
    // reports the next parent change.
    if (window != m_window) {
        if (m_window && m_window != m_widget)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window != m_widget)
            window->installEventFilter(this);
    }
    const bool wide = isWideWidth(window->width());
    if (wide != m_wide) {
        m_wide = wide;
        Q_EMIT wideChanged(wide);
    }
}
