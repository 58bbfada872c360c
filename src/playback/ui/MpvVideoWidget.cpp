/*
 * Hosts the surface that draws the player's picture as a child filling this widget, passes its
 * signals on, and paints a plain background itself when there is no such child.
 */
#include "playback/ui/MpvVideoWidget.h"

#include "core/ui/window/OpenGlSupport.h"
#include "playback/player/MpvPlayer.h"
#include "playback/ui/MpvGlSurface.h"

#include <QPainter>

MpvVideoWidget::MpvVideoWidget(MpvPlayer* player, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (player && mayDrawVideo()) {
        m_surface = new MpvGlSurface(player, this);
        connect(m_surface, &MpvGlSurface::renderReady, this, &MpvVideoWidget::renderReady);
        connect(m_surface, &MpvGlSurface::frameDrawn, this, &MpvVideoWidget::frameDrawn);
        connect(m_surface, &MpvGlSurface::videoFrameShown, this, &MpvVideoWidget::videoFrameShown);
    }
}

MpvVideoWidget::~MpvVideoWidget() = default;

bool MpvVideoWidget::hasVideoSurface() const
{
    // Failure is known only after the surface has tried to make its context, so this can turn from
    // true to false.
    return m_surface && !m_surface->openGlFailed();
}

bool MpvVideoWidget::isRenderReady() const
{
    return m_surface && m_surface->isRenderReady();
}

QImage MpvVideoWidget::grabFrame()
{
    if (m_surface && !m_surface->lastFrame().isNull())
        return m_surface->lastFrame();
    return grab().toImage();
}

bool MpvVideoWidget::openGlAvailable()
{
    return OpenGlSupport::available();
}

bool MpvVideoWidget::mayDrawVideo()
{
    return OpenGlSupport::platformMayDraw();
}

void MpvVideoWidget::paintEvent(QPaintEvent*)
{
    // The opaque child covers the whole widget, so a fill here would never be seen.
    if (m_surface)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), MpvGlSurface::surfaceColor());
}

void MpvVideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the child, so its size has to follow here.
    if (m_surface)
        m_surface->setGeometry(rect());
}
