#include "playback/ui/MpvGlSurface.h"

#include "core/ui/Theme.h"
#include "playback/player/MpvLibrary.h"
#include "playback/player/MpvPlayer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QSysInfo>

#include <utility>

namespace {

// Desktop OpenGL reads a picture back in the byte order of QImage's 32-bit RGB on a little-endian machine, which
// the window paints without a conversion; elsewhere only bytes of R, G, B, A are sure to be offered.
constexpr GLenum bgraPixels = 0x80E1; // GL_BGRA
constexpr GLenum opaqueRgb8 = 0x8051; // GL_RGB8: what is read back has a full alpha, as QImage's RGB32 requires

bool readsBgra(const QOpenGLContext& context)
{
    return !context.isOpenGLES() && QSysInfo::ByteOrder == QSysInfo::LittleEndian;
}

} // namespace

MpvGlSurface::MpvGlSurface(MpvPlayer* player, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!m_player)
        return;
    connect(m_player, &MpvPlayer::shuttingDown, this, &MpvGlSurface::freeRenderContext, Qt::DirectConnection);
    // The OpenGL stack loads while libmpv opens the first item on its own threads; the item waits for the render
    // context before its picture's output starts. It is made once the drain of libmpv's events that reported the
    // start is over.
    m_player->holdVideoUntilTargetReady();
    connect(m_player, &MpvPlayer::loadStarted, this, [this] {
        if (!m_glContext && !m_openGlFailed)
            QMetaObject::invokeMethod(this, &MpvGlSurface::createRenderContext, Qt::QueuedConnection);
    });
}

MpvGlSurface::~MpvGlSurface()
{
    if (m_player) {
        disconnect(m_player, nullptr, this, nullptr);
        // An item waiting for this surface goes on without a picture.
        m_player->videoTargetReady();
    }
    releaseOpenGl();
}

QColor MpvGlSurface::surfaceColor()
{
    return theme().color.videoSurface;
}

void MpvGlSurface::createRenderContext()
{
    if (m_glContext || m_openGlFailed || !m_player)
        return;
    makeRenderContext();
    // With or without a render context, the item may go on now (without one, it plays with no picture).
    if (m_player)
        m_player->videoTargetReady();
}

void MpvGlSurface::makeRenderContext()
{
    auto glContext = std::make_unique<QOpenGLContext>();
    glContext->setFormat(QSurfaceFormat::defaultFormat());
    auto glSurface = std::make_unique<QOffscreenSurface>();
    if (glContext->create()) {
        glSurface->setFormat(glContext->format());
        glSurface->create();
    }
    if (!glSurface->isValid() || !glContext->makeCurrent(glSurface.get())) {
        qWarning("video view: no OpenGL context could be made");
        // Not tried again: the view keeps its plain surface.
        m_openGlFailed = true;
        return;
    }
    m_glContext = std::move(glContext);
    m_glSurface = std::move(glSurface);

    mpv_opengl_init_params glInit { &MpvGlSurface::procAddress, nullptr };
    mpv_render_param params[] = {
        { MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL) },
        { MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit },
        { MPV_RENDER_PARAM_INVALID, nullptr },
    };
    const bool made = MpvLibrary::get().renderContextCreate(&m_render, m_player->handle(), params) >= 0;
    m_glContext->doneCurrent();
    if (!made) {
        m_render = nullptr;
        qWarning("video view: the player's render context could not be created");
        return;
    }
    MpvLibrary::get().renderContextSetUpdateCallback(m_render, &MpvGlSurface::onUpdate, this);
    update();
    Q_EMIT renderReady();
}

void MpvGlSurface::paintEvent(QPaintEvent*)
{
    bool newPicture = false;
    const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (m_render && !pixels.isEmpty() && (m_frameWaiting || m_frame.size() != pixels)) {
        newPicture = std::exchange(m_frameWaiting, false);
        renderFrame(pixels);
    }
    QPainter painter(this);
    if (m_frame.isNull())
        painter.fillRect(rect(), surfaceColor());
    else
        painter.drawImage(QPointF(0, 0), m_frame);
    if (newPicture && !m_frame.isNull()) {
        // The window puts what was painted on the screen once this paint is over.
        QMetaObject::invokeMethod(this, &MpvGlSurface::videoFrameShown, Qt::QueuedConnection);
    }
}

void MpvGlSurface::renderFrame(const QSize& pixels)
{
    if (!m_glContext->makeCurrent(m_glSurface.get()))
        return;
    const bool bgra = readsBgra(*m_glContext);
    QOpenGLFunctions* gl = m_glContext->functions();
    if (!m_framebuffer || m_framebufferSize != pixels) {
        freeFramebuffer();
        gl->glGenTextures(1, &m_texture);
        gl->glBindTexture(GL_TEXTURE_2D, m_texture);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, bgra ? opaqueRgb8 : GL_RGBA, pixels.width(), pixels.height(), 0,
            bgra ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glGenFramebuffers(1, &m_framebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        const bool complete = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl->glBindFramebuffer(GL_FRAMEBUFFER, m_glContext->defaultFramebufferObject());
        if (!complete) {
            qWarning("video view: the picture's framebuffer could not be made");
            freeFramebuffer();
            m_glContext->doneCurrent();
            return;
        }
        m_framebufferSize = pixels;
    }
    mpv_opengl_fbo fbo { int(m_framebuffer), pixels.width(), pixels.height(), 0 };
    // The first row read back is the framebuffer's first row: libmpv draws it as the picture's top.
    int flipY = 0;
    mpv_render_param params[] = {
        { MPV_RENDER_PARAM_OPENGL_FBO, &fbo },
        { MPV_RENDER_PARAM_FLIP_Y, &flipY },
        { MPV_RENDER_PARAM_INVALID, nullptr },
    };
    MpvLibrary::get().renderContextRender(m_render, params);

    const QImage::Format format = bgra ? QImage::Format_RGB32 : QImage::Format_RGBA8888;
    if (m_frame.size() != pixels || m_frame.format() != format)
        m_frame = QImage(pixels, format);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(
        0, 0, pixels.width(), pixels.height(), bgra ? bgraPixels : GL_RGBA, GL_UNSIGNED_BYTE, m_frame.bits());
    m_glContext->doneCurrent();
    m_frame.setDevicePixelRatio(devicePixelRatioF());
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
    const bool current = m_glContext->makeCurrent(m_glSurface.get());
    // Also stops the update callback.
    MpvLibrary::get().renderContextFree(m_render);
    m_render = nullptr;
    if (current)
        m_glContext->doneCurrent();
    // The player's last picture goes with it: the plain surface shows.
    m_frame = QImage();
    m_frameWaiting = false;
    update();
}

void MpvGlSurface::freeFramebuffer()
{
    QOpenGLFunctions* gl = m_glContext->functions();
    if (m_framebuffer)
        gl->glDeleteFramebuffers(1, &m_framebuffer);
    if (m_texture)
        gl->glDeleteTextures(1, &m_texture);
    m_framebuffer = 0;
    m_texture = 0;
    m_framebufferSize = QSize();
}

void MpvGlSurface::releaseOpenGl()
{
    if (!m_glContext)
        return;
    const bool current = m_glContext->makeCurrent(m_glSurface.get());
    if (m_render) {
        MpvLibrary::get().renderContextFree(m_render);
        m_render = nullptr;
    }
    if (current) {
        freeFramebuffer();
        m_glContext->doneCurrent();
    }
    // Names the context could not free go with it.
    m_framebuffer = 0;
    m_texture = 0;
    m_framebufferSize = QSize();
    m_glContext.reset();
    m_glSurface.reset();
}
