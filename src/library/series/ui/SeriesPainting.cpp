/*
 * Draws small marks as vector shapes, sized from the rectangle passed in, so one function serves
 * tiles and rows of different sizes. The round marks and the check first reduce that rectangle to
 * its centred square to keep their proportions. Each public function saves and restores the
 * painter, so pens and brushes don't leak to the caller. Antialiasing is not switched on here; the
 * caller has to set it.
 */
#include "library/series/ui/SeriesPainting.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace SeriesPainting {

namespace {

// Ten corners, 36 degrees apart, alternate between the full radius and 0.45 of it, starting at the
// top. With radius 10 the first corner is 10 above the centre and the second about 2.6 right of it
// and 3.6 above.
QPainterPath starPath(const QPointF& centre, qreal radius)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? radius : radius * 0.45;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + r * qCos(angle), centre.y() + r * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QRectF centredSquare(const QRectF& rect)
{
    const qreal side = qMin(rect.width(), rect.height());
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

} // namespace

void stars(QPainter& painter, const QRectF& rect, double rating, const QColor& filled, const QColor& empty)
{
    // Five stars and four gaps of a tenth take 5.4 sizes, so a divisor of 5.5 always leaves them
    // room. A strip of 96 by 16 gives size 16, width 86.4 and a start at x 4.8.
    const qreal size = qMin(rect.height(), rect.width() / 5.5);
    const qreal width = size * 5 + size * 0.1 * 4;
    qreal x = rect.center().x() - width / 2;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        // There are no half stars: a rating of 5 halves to 2.5, which fills stars 0, 1 and 2.
        painter.setBrush(i < rating / 2 ? filled : empty);
        painter.drawPath(starPath(QPointF(x + size / 2, rect.center().y()), size / 2));
        x += size * 1.1;
    }
    painter.restore();
}

void tvMark(QPainter& painter, const QRectF& rect, const QColor& color)
{
    const qreal side = qMin(rect.width(), rect.height()) * 0.3;
    const QRectF screen(rect.center().x() - side / 2, rect.center().y() - side * 0.35, side, side * 0.65);
    painter.save();
    painter.setPen(QPen(color, qMax<qreal>(1.5, side / 16)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(screen, side / 12, side / 12);
    painter.drawLine(QPointF(screen.center().x() - side / 5, screen.bottom() + side / 8),
        QPointF(screen.center().x() + side / 5, screen.bottom() + side / 8));
    painter.restore();
}

void recordDot(QPainter& painter, const QRectF& rect, const QColor& color)
{
    const QRectF square = centredSquare(rect);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(
        square.adjusted(square.width() * 0.2, square.height() * 0.2, -square.width() * 0.2, -square.height() * 0.2));
    painter.restore();
}

void check(QPainter& painter, const QRectF& rect, const QColor& color)
{
    const QRectF s = centredSquare(rect);
    painter.save();
    // The stroke grows with the mark but stays at least 2 wide: a square of 36 gives 4.
    painter.setPen(QPen(color, qMax<qreal>(2, s.width() / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(s.left() + s.width() * 0.25, s.top() + s.height() * 0.52);
    path.lineTo(s.left() + s.width() * 0.43, s.top() + s.height() * 0.7);
    path.lineTo(s.left() + s.width() * 0.76, s.top() + s.height() * 0.33);
    painter.drawPath(path);
    painter.restore();
}

void checkCircle(QPainter& painter, const QRectF& rect, const QColor& color)
{
    // Drawn one pixel further in, because half of the 1.8 pen falls outside the ellipse's outline.
    const QRectF s = centredSquare(rect).adjusted(1, 1, -1, -1);
    painter.save();
    painter.setPen(QPen(color, 1.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(s);
    painter.restore();
    check(painter, s, color);
}

void playCircle(QPainter& painter, const QRectF& rect, const QColor& color, bool filled)
{
    const QRectF s = centredSquare(rect).adjusted(1, 1, -1, -1);
    painter.save();
    painter.setPen(QPen(color, 1.8));
    painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    painter.drawEllipse(s);
    QPainterPath triangle;
    triangle.moveTo(s.left() + s.width() * 0.4, s.top() + s.height() * 0.3);
    triangle.lineTo(s.left() + s.width() * 0.72, s.center().y());
    triangle.lineTo(s.left() + s.width() * 0.4, s.top() + s.height() * 0.7);
    triangle.closeSubpath();
    painter.setPen(Qt::NoPen);
    // On a filled disc the triangle has to be white, as in the disc's own colour it would vanish.
    painter.setBrush(filled ? QColor(Qt::white) : color);
    painter.drawPath(triangle);
    painter.restore();
}

void recordingRing(QPainter& painter, const QRectF& rect, double fraction, int angle, const QColor& color)
{
    const QRectF s = centredSquare(rect).adjusted(2, 2, -2, -2);
    painter.save();
    painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. Starting at
    // 90 with a negative span therefore runs clockwise from the top: a fraction of 0.25 spans
    // -1440 and ends at three o'clock. In the other branch the negated start makes a growing angle
    // turn clockwise too.
    if (fraction > 0)
        painter.drawArc(s, 90 * 16, -int(fraction * 360 * 16));
    else
        painter.drawArc(s, -angle * 16, 90 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal inner = s.width() * 0.3;
    painter.drawRect(QRectF(s.center().x() - inner / 2, s.center().y() - inner / 2, inner, inner));
    painter.restore();
}

} // namespace SeriesPainting
