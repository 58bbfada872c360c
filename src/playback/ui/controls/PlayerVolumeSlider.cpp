/*
 * Lets the pointer pick a volume from 0 to 100 on a vertical track and reports each step of the
 * drag. Presses and moves go through volumeAt() and setVolume() before volumeDragged() is emitted;
 * setVolume() alone emits nothing, so the owner can set the volume from outside without an echo.
 * Entering and leaving are reported as well, which lets the owner decide how long the panel stays
 * open.
 */
#include "playback/ui/controls/PlayerVolumeSlider.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double trackWidth = 4;
// Keeps the thumb, 7 in radius, inside the panel at 0 and at 100.
constexpr double trackInset = 18;

} // namespace

PlayerVolumeSlider::PlayerVolumeSlider(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(panelWidth, panelHeight);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PlayerVolumeSlider::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 100.0);
    update();
}

QRectF PlayerVolumeSlider::trackRect() const
{
    return QRectF((width() - trackWidth) / 2, trackInset, trackWidth, height() - 2 * trackInset);
}

double PlayerVolumeSlider::volumeAt(double y) const
{
    const QRectF track = trackRect();
    // y grows downwards, so the distance is taken from the bottom. With a panel height of 150 the
    // track runs from 18 to 132, and y = 75 gives 57 / 114 = 50. Positions beyond the ends give 0
    // or 100.
    return std::clamp((track.bottom() - y) / track.height() * 100.0, 0.0, 100.0);
}

void PlayerVolumeSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BoxStyle panel { theme().player.sliderPanel, theme().player.dimmed, 1, 22, {} };
    BoxFrame::paintBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panel);
    const QRectF track = trackRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme().player.dimmed);
    painter.drawRoundedRect(track, trackWidth / 2, trackWidth / 2);
    const double filled = track.height() * m_volume / 100.0;
    painter.setBrush(theme().color.accent);
    painter.drawRoundedRect(QRectF(track.left(), track.bottom() - filled, track.width(), filled), 2, 2);
    painter.drawEllipse(QPointF(track.center().x(), track.bottom() - filled), 7, 7);
}

void PlayerVolumeSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    // Sent before the first volume, so the owner knows of the drag when volumeDragged() arrives.
    Q_EMIT dragStarted();
    setVolume(volumeAt(event->position().y()));
    Q_EMIT volumeDragged(m_volume);
}

void PlayerVolumeSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    setVolume(volumeAt(event->position().y()));
    Q_EMIT volumeDragged(m_volume);
}

void PlayerVolumeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    m_dragging = false;
    // The release carries no volume of its own; the last volumeDragged() stands.
    Q_EMIT dragEnded();
}

void PlayerVolumeSlider::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    Q_EMIT hoverChanged(true);
}

void PlayerVolumeSlider::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Q_EMIT hoverChanged(false);
}
