/*
 * Draws a position from 0 to 1 as a track with a thumb and turns pointer drags into new positions.
 * The mouse handlers map x to a value with valueAt(), store it through setValue() so the thumb
 * follows at once, and then emit the drag signals. setValue() itself emits nothing, so the owner
 * can feed the playback position in without setting off a seek.
 */
#include "playback/ui/controls/PlayerSeekBar.h"

#include "core/ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int trackHeight = 3;
constexpr int thumbRadius = 7;

} // namespace

PlayerSeekBar::PlayerSeekBar(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(2 * thumbRadius + 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PlayerSeekBar::sizeHint() const
{
    return { 200, 2 * thumbRadius + 8 };
}

void PlayerSeekBar::setValue(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    // The 1 is added because qFuzzyCompare() compares relative to the size of its arguments and is
    // of no use when one of them is 0.
    if (qFuzzyCompare(value + 1, m_value + 1))
        return;
    m_value = value;
    update();
}

double PlayerSeekBar::valueAt(double x) const
{
    // The track is inset by one thumb radius on each side so the thumb fits at both ends;
    // paintEvent() uses the same inset. At a width of 214 the span is 200, so x = 57 gives 0.25,
    // or 0.75 right to left.
    const double span = width() - 2.0 * thumbRadius;
    if (span <= 0)
        return 0;
    double fraction = std::clamp((x - thumbRadius) / span, 0.0, 1.0);
    if (layoutDirection() == Qt::RightToLeft)
        fraction = 1.0 - fraction;
    return fraction;
}

void PlayerSeekBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double span = width() - 2.0 * thumbRadius;
    const double y = height() / 2.0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double start = thumbRadius;
    const double played = span * m_value;
    const QRectF track(start, y - trackHeight / 2.0, span, trackHeight);
    painter.fillRect(track, theme().player.dimmed);
    const QRectF done = rtl ? QRectF(start + span - played, track.top(), played, trackHeight)
                            : QRectF(start, track.top(), played, trackHeight);
    painter.fillRect(done, theme().player.liveRed);
    const double thumbX = rtl ? start + span - played : start + played;
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme().player.liveRed);
    painter.drawEllipse(QPointF(thumbX, y), thumbRadius - 1, thumbRadius - 1);
}

void PlayerSeekBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    const double value = valueAt(event->position().x());
    // The value is stored before the signals go out, so a slot that reads value() sees the new
    // position.
    setValue(value);
    Q_EMIT dragStarted(value);
    Q_EMIT dragChanged(value);
    event->accept();
}

void PlayerSeekBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    const double value = valueAt(event->position().x());
    setValue(value);
    Q_EMIT dragChanged(value);
}

void PlayerSeekBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    m_dragging = false;
    const double value = valueAt(event->position().x());
    setValue(value);
    Q_EMIT dragEnded(value);
}
