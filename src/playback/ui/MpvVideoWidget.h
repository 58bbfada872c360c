#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class MpvPlayer;
class MpvGlSurface;

// The picture of an MpvPlayer. Where the platform offers OpenGL the player renders through libmpv's render
// API into an offscreen OpenGL surface whose pictures are painted like any widget's, so that the app's
// translucent overlays are drawn over them; elsewhere (the offscreen platform of the tests) the view is a plain
// dark surface. The player needs "vo"="libmpv" for the
// picture, and the view must be made before the player opens its first item (it holds that item's picture until
// its render context exists).
class MpvVideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MpvVideoWidget(MpvPlayer* player, QWidget* parent = nullptr);
    ~MpvVideoWidget() override;

    // Whether the picture is drawn (false on a platform without OpenGL).
    bool hasVideoSurface() const;
    // Whether the render context exists: it is made (with the OpenGL context) when the player starts opening its
    // first item.
    bool isRenderReady() const;
    // The last drawn picture (the plain surface where there is no OpenGL).
    QImage grabFrame();

    // Whether this platform can draw through OpenGL at all (this loads OpenGL to find out).
    static bool openGlAvailable();
    // Whether a player should send its picture to a view, without loading anything to find out.
    static bool mayDrawVideo();

Q_SIGNALS:
    void renderReady();
    void frameDrawn();
    // A new picture of the player reached the screen (never on a platform without OpenGL).
    void videoFrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<MpvGlSurface> m_surface;
};
