/*
 * Paints a progress bar whose optional fraction chooses between a steady fill and a moving stripe.
 * A repeating timer runs only while there is no fraction, and each tick advances the phase that
 * paintEvent turns into the stripe's position.
 */
#include "downloads/ui/StorageBar.h"

#include "core/ui/AppStyles.h"

#include <QPainter>
#include <QTimerEvent>

StorageBar::StorageBar(int height, QWidget* parent)
    : QWidget(parent)
    , m_color(AppStyles::accent())
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StorageBar::setFraction(std::optional<double> fraction)
{
    m_fraction = fraction ? std::optional<double>(std::clamp(*fraction, 0.0, 1.0)) : std::nullopt;
    // A timer id of 0 stands for no timer, so repeated calls without a fraction never start a
    // second one.
    if (!m_fraction && m_timer == 0) {
        m_timer = startTimer(40);
    } else if (m_fraction && m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
    update();
}

void StorageBar::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void StorageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    painter.setBrush(AppStyles::outline());
    painter.drawRoundedRect(track, radius, radius);
    painter.setBrush(m_color);
    if (m_fraction) {
        if (*m_fraction > 0) {
            painter.drawRoundedRect(QRectF(0, 0, track.width() * *m_fraction, track.height()), radius, radius);
        }
        return;
    }
    const qreal stripe = track.width() / 4;
    // The stripe enters from beyond the left edge: at width 200 it is 50 wide, and phase 30 puts
    // it at 120 mod 250 - 50 = 70. Phase 1000 completes exactly 16 cycles, so the wrap in
    // timerEvent shows no jump.
    const qreal x = std::fmod(m_phase * track.width() / 50.0, track.width() + stripe) - stripe;
    painter.drawRoundedRect(QRectF(x, 0, stripe, track.height()).intersected(track), radius, radius);
}

void StorageBar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) {
        m_phase = (m_phase + 1) % 1000;
        update();
    }
}
