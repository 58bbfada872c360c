#include "playback/ui/MpvGlSurface.h"

#include "core/ui/Theme.h"
#include "playback/player/MpvLibrary.h"
#include "playback/player/MpvPlayer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <utility>

MpvGlSurface::MpvGlSurface(MpvPlayer* player, QWidget* parent)
    : QOpenGLWidget(parent)
    , m_player(player)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_player)
        connect(m_player, &MpvPlayer::shuttingDown, this, &MpvGlSurface::freeRenderContext, Qt::DirectConnection);
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        if (std::exchange(m_frameDrawn, false))
            Q_EMIT videoFrameShown();
    });
}

MpvGlSurface::~MpvGlSurface()
{
    freeRenderContext();
    // The base class destroys the GL context after this destructor has run; its aboutToBeDestroyed must not
    // reach this object's slot then.
    if (QOpenGLContext* glContext = context())
        disconnect(glContext, nullptr, this, nullptr);
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
}

QColor MpvGlSurface::surfaceColor()
{
    return theme().color.videoSurface;
}

void MpvGlSurface::initializeGL()
{
    connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this, &MpvGlSurface::freeRenderContext, Qt::DirectConnection);
    if (!m_player || m_render)
        return;
    mpv_opengl_init_params glInit { &MpvGlSurface::procAddress, nullptr };
    mpv_render_param params[] = {
        { MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL) },
        { MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit },
        { MPV_RENDER_PARAM_INVALID, nullptr },
    };
    if (MpvLibrary::get().renderContextCreate(&m_render, m_player->handle(), params) < 0) {
        m_render = nullptr;
        qWarning("video view: the player's render context could not be created");
        return;
    }
    MpvLibrary::get().renderContextSetUpdateCallback(m_render, &MpvGlSurface::onUpdate, this);
    Q_EMIT renderReady();
}

void MpvGlSurface::paintGL()
{
    if (!m_render) {
        const QColor color = surfaceColor();
        auto* functions = context()->functions();
        functions->glClearColor(color.redF(), color.greenF(), color.blueF(), 1.0f);
        functions->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    mpv_opengl_fbo fbo { int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0 };
    int flipY = 1;
    mpv_render_param params[] = {
        { MPV_RENDER_PARAM_OPENGL_FBO, &fbo },
        { MPV_RENDER_PARAM_FLIP_Y, &flipY },
        { MPV_RENDER_PARAM_INVALID, nullptr },
    };
    MpvLibrary::get().renderContextRender(m_render, params);
    if (std::exchange(m_frameWaiting, false))
        m_frameDrawn = true;
    Q_EMIT frameDrawn();
}

void* MpvGlSurface::procAddress(void*, const char* name)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    return current ? reinterpret_cast<void*>(current->getProcAddress(name)) : nullptr;
}

void MpvGlSurface::onUpdate(void* context)
{
    // Runs on a libmpv thread: only post to the event loop. A post that arrives after this surface is gone is
    // dropped with it.
    auto* self = static_cast<MpvGlSurface*>(context);
    QMetaObject::invokeMethod(self, &MpvGlSurface::renderUpdate, Qt::QueuedConnection);
}

void MpvGlSurface::renderUpdate()
{
    if (m_render && (MpvLibrary::get().renderContextUpdate(m_render) & MPV_RENDER_UPDATE_FRAME)) {
        m_frameWaiting = true;
        update();
    }
}

void MpvGlSurface::freeRenderContext()
{
    if (!m_render)
        return;
    const bool hasContext = context() && context()->isValid();
    if (hasContext)
        makeCurrent();
    // Also stops the update callback.
    MpvLibrary::get().renderContextFree(m_render);
    m_render = nullptr;
    if (hasContext)
        doneCurrent();
}
