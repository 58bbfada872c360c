#include "core/ui/window/OpenGlSupport.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>

bool OpenGlSupport::available()
{
    static const bool available = [] {
        QOpenGLContext probe;
        if (!probe.create())
            return false;
        QOffscreenSurface surface;
        surface.setFormat(probe.format());
        surface.create();
        return surface.isValid() && probe.makeCurrent(&surface);
    }();
    return available;
}

void OpenGlSupport::prepareWindow(QWidget* window)
{
    if (!window || !available())
        return;
    // A hidden OpenGL child is enough: Qt chooses the window's surface from the widgets it holds when it
    // creates the native window. It never shows, so it never makes a context of its own.
    auto* marker = new QOpenGLWidget(window);
    marker->setObjectName(QStringLiteral("openGlReadiness"));
    marker->setFocusPolicy(Qt::NoFocus);
    marker->setAttribute(Qt::WA_TransparentForMouseEvents);
    marker->hide();
}
