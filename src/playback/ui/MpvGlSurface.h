#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class MpvPlayer;
class QOffscreenSurface;
class QOpenGLContext;
struct mpv_render_context;

// The player's picture, drawn by libmpv's OpenGL render API into an offscreen framebuffer and painted from there
// as an image among the window's ordinary widgets. The window thus never turns into an OpenGL window: nothing of
// OpenGL is loaded before the first picture is asked for (on a machine without a GPU that is the software
// renderer, tens of MiB), Qt never replaces the top-level native window (which would drop the keyboard focus),
// and the translucent layers over the picture compose with it like with any widget.
//
// The GL context is made when the player starts opening its first item. The render context lives as long as both the GL
// context and the player; whichever goes first frees it, because libmpv requires the render context to be freed
// before the handle, with the GL context current. Everything here runs on the event loop.
class MpvGlSurface : public QWidget
{
    Q_OBJECT
public:
    MpvGlSurface(MpvPlayer* player, QWidget* parent);
    ~MpvGlSurface() override;

    bool isRenderReady() const { return m_render != nullptr; }
    // No OpenGL context could be made here: the plain surface stays.
    bool openGlFailed() const { return m_openGlFailed; }
    // The last picture drawn, in device pixels; null before the first and after the player has gone.
    QImage lastFrame() const { return m_frame; }
    // What the view shows where no picture is drawn.
    static QColor surfaceColor();

Q_SIGNALS:
    void renderReady();
    void frameDrawn();
    // A new picture of the player reached the screen (it was drawn and painted into the window).
    void videoFrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void createRenderContext();
    void makeRenderContext();
    // Draws the player's current picture at the surface's size and reads it back into m_frame.
    void renderFrame(const QSize& pixels);
    static void* procAddress(void* context, const char* name);
    static void onUpdate(void* context);
    void renderUpdate();
    void freeRenderContext();
    // Frees the render target; the GL context must be current.
    void freeFramebuffer();
    void releaseOpenGl();

    QPointer<MpvPlayer> m_player;
    std::unique_ptr<QOpenGLContext> m_glContext;
    std::unique_ptr<QOffscreenSurface> m_glSurface;
    // What libmpv draws into: a texture of the surface's size bound to a framebuffer (GL names, 0 for none). Made
    // with the context's own functions rather than Qt's framebuffer class, whose library every start would load.
    unsigned int m_framebuffer = 0;
    unsigned int m_texture = 0;
    QSize m_framebufferSize;
    mpv_render_context* m_render = nullptr;
    QImage m_frame;
    // A new picture waits to be drawn; no GL context could be made here (the plain surface stays).
    bool m_frameWaiting = false;
    bool m_openGlFailed = false;
};
