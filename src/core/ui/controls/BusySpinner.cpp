/*
 * Draws a three-quarter arc that a timer turns. Each tick moves the angle and asks for a repaint;
 * the timer starts when the widget is shown and stops when it is hidden, so a hidden spinner costs
 * nothing.
 */
#include "core/ui/controls/BusySpinner.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(int diameter, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_color(std::move(color))
    , m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // At 6 degrees a tick, a full turn takes 60 ticks, about 960 ms.
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(2.0, m_diameter / 10.0);
    painter.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt counts arcs in sixteenths of a degree, anticlockwise, so the minus makes it turn
    // clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent*)
{
    m_timer->start();
}

void BusySpinner::hideEvent(QHideEvent*)
{
    m_timer->stop();
}
