#pragma once

#include <QColor>
#include <QOpenGLWidget>
#include <QPointer>

class MpvPlayer;
struct mpv_render_context;

// The OpenGL surface that libmpv draws into through its render API. The render context lives as long as both
// the GL context and the player; whichever goes first frees it, because libmpv requires the render context to
// be freed before the handle, with the GL context current.
class MpvGlSurface : public QOpenGLWidget
{
    Q_OBJECT
public:
    MpvGlSurface(MpvPlayer* player, QWidget* parent);
    ~MpvGlSurface() override;

    bool isRenderReady() const { return m_render != nullptr; }
    // What the view shows where no picture is drawn.
    static QColor surfaceColor();

Q_SIGNALS:
    void renderReady();
    void frameDrawn();
    // A new picture of the player reached the screen (its frame was drawn and the window swapped).
    void videoFrameShown();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    static void* procAddress(void* context, const char* name);
    static void onUpdate(void* context);
    void renderUpdate();
    void freeRenderContext();

    QPointer<MpvPlayer> m_player;
    mpv_render_context* m_render = nullptr;
    // A new picture waits to be drawn; one was drawn and waits for the swap.
    bool m_frameWaiting = false;
    bool m_frameDrawn = false;
};
