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
// picture, and the view should be shown before the first item opens so that the first frame has a target.
class MpvVideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MpvVideoWidget(MpvPlayer* player, QWidget* parent = nullptr);
    ~MpvVideoWidget() override;

    // Whether the picture is drawn (false on a platform without OpenGL).
    bool hasVideoSurface() const;
    // Whether the render context exists, that is the surface has been shown once (its GL context is made then).
    bool isRenderReady() const;
    // The last drawn picture (the plain surface where there is no OpenGL).
    QImage grabFrame();

    // Whether this platform can draw through OpenGL at all.
    static bool openGlAvailable();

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
