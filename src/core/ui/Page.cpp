/*
 * Hands a page's result to its window's navigator; without a window, nothing happens.
 */
#include "core/ui/Page.h"

#include "core/ui/AppWindow.h"

void Page::finish(const QVariant& result)
{
    if (AppWindow* window = appWindow())
        window->navigator().close(this, result);
}

AppWindow* Page::appWindow() const
{
    return AppWindow::of(this);
}
