#include "core/ui/window/OpenGlSupport.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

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
