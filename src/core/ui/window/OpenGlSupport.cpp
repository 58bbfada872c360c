/*
 * Decides whether OpenGL is usable, first by the platform's name, then by trying a throwaway
 * context.
 */
#include "core/ui/window/OpenGlSupport.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

bool OpenGlSupport::platformMayDraw()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool OpenGlSupport::available()
{
    static const bool available = [] {
        if (!platformMayDraw())
            return false;
        QOpenGLContext probe;
        if (!probe.create())
            return false;
        // A context becomes current only on a surface; an offscreen one needs no window and takes
        // the format the context got.
        QOffscreenSurface surface;
        surface.setFormat(probe.format());
        surface.create();
        return surface.isValid() && probe.makeCurrent(&surface);
    }();
    return available;
}
