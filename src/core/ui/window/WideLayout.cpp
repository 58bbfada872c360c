#include "core/ui/window/WideLayout.h"

#include "core/ui/Theme.h"
#include "core/ui/window/AppWindow.h"

#include <QEvent>
#include <QWidget>

namespace {

// A page made while its window is on its way to full screen is laid out for the screen it ends on, not built
// once for the size the window passes through and again when it gets there.
QSize sizeOf(const QWidget* window)
{
    if (const auto* appWindow = qobject_cast<const AppWindow*>(window))
        return appWindow->settledSize();
    return window->size();
}

} // namespace

bool WideLayout::isWide(const QWidget* widget)
{
    if (!widget)
        return false;
    const QSize size = sizeOf(widget->window());
    return isWideWidth(qRound(size.width() / Theme::scaleFor(size)));
}

WideLayout::WideLayout(QWidget* widget)
    : QObject(widget)
    , m_widget(widget)
    , m_scale(Theme::scale())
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
    if (window != m_window) {
        if (m_window && m_window != m_widget)
            m_window->removeEventFilter(this);
        disconnect(m_scaleWatch);
        m_window = window;
        if (window != m_widget)
            window->installEventFilter(this);
        if (auto* appWindow = qobject_cast<AppWindow*>(window))
            m_scaleWatch = connect(appWindow, &AppWindow::scaleChanged, this, &WideLayout::refresh);
    }
    // The program's window sets the theme's scale in its own resize handling, which comes after this filter;
    // its scaleChanged brings this back once the theme is there.
    if (qobject_cast<AppWindow*>(window) && !qFuzzyCompare(Theme::scaleFor(sizeOf(window)), Theme::scale()))
        return;
    const bool wide = isWide(window);
    const qreal scale = Theme::scale();
    if (wide != m_wide || !qFuzzyCompare(scale, m_scale)) {
        m_wide = wide;
        m_scale = scale;
        Q_EMIT wideChanged(wide);
    }
}
