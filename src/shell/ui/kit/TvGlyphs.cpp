/*
 * Draws small icons straight onto a painter, with each shape given as fractions of a square
 * centred in the caller's box, so one set of numbers serves all sizes. The general entry point
 * first hands five of its glyph values to the functions that own those shapes, then draws the rest
 * itself with one shared round-ended pen. The drawing functions save the painter's state before
 * they change it and restore it after, so a caller's pen, brush and hints survive. Apart from the
 * icons, a text helper cuts a string to a number of lines for a given font and width.
 */
#include "shell/ui/kit/TvGlyphs.h"

#include "core/ui/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace TvGlyphs {

void paintTv(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale and the square is centred along the longer one: a box of 40
    // by 24 gives s = 24 and a square that starts 8 from the left edge.
    const qreal s = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // The line grows with the icon but never falls under 1.5: a side of 24 gives 2, while a side
    // of 12 would give 1 and is raised.
    QPen pen(color, std::max<qreal>(1.5, s / 12));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF screen(square.left() + s * 0.1, square.top() + s * 0.25, s * 0.8, s * 0.55);
    painter.drawRoundedRect(screen, s * 0.08, s * 0.08);
    // The aerial.
    painter.drawLine(
        QPointF(square.center().x(), screen.top()), QPointF(square.left() + s * 0.32, square.top() + s * 0.08));
    painter.drawLine(
        QPointF(square.center().x(), screen.top()), QPointF(square.left() + s * 0.68, square.top() + s * 0.08));
    // The stand: the screen ends at 0.25 + 0.55 = 0.8 of the side, so this line lies at 0.9, still
    // inside the square.
    painter.drawLine(QPointF(square.left() + s * 0.3, screen.bottom() + s * 0.1),
        QPointF(square.left() + s * 0.7, screen.bottom() + s * 0.1));
    painter.restore();
}

void paintHeart(QPainter& painter, const QRectF& box, const QColor& color, bool filled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    QPainterPath heart;
    // The outline runs from the bottom tip up the left half to the notch at (0.5, 0.3), then down
    // the right half to the tip again. The right half's x values are 1 minus those of the left
    // (0.28 and 0.72, 0.02 and 0.98), so change both sides together or the heart turns lopsided.
    heart.moveTo(o + QPointF(s * 0.5, s * 0.88));
    heart.cubicTo(o + QPointF(s * 0.05, s * 0.55), o + QPointF(s * 0.02, s * 0.2), o + QPointF(s * 0.28, s * 0.15));
    heart.cubicTo(o + QPointF(s * 0.4, s * 0.13), o + QPointF(s * 0.48, s * 0.22), o + QPointF(s * 0.5, s * 0.3));
    heart.cubicTo(o + QPointF(s * 0.52, s * 0.22), o + QPointF(s * 0.6, s * 0.13), o + QPointF(s * 0.72, s * 0.15));
    heart.cubicTo(o + QPointF(s * 0.98, s * 0.2), o + QPointF(s * 0.95, s * 0.55), o + QPointF(s * 0.5, s * 0.88));
    if (filled) {
        // Without a pen the filled heart ends at the path itself; the outlined one reaches half a
        // line width further out.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
    } else {
        painter.setPen(QPen(color, std::max<qreal>(1.5, s / 12)));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawPath(heart);
    painter.restore();
}

void paintPlay(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    QPolygonF triangle;
    // Points right in either reading direction: play is the direction time runs on a media control, not a way
    // through the text.
    triangle << o + QPointF(s * 0.28, s * 0.18) << o + QPointF(s * 0.82, s * 0.5) << o + QPointF(s * 0.28, s * 0.82);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(triangle);
    painter.restore();
}

void paintBell(QPainter& painter, const QRectF& box, const QColor& color, bool filled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    QPainterPath bell;
    bell.moveTo(o + QPointF(s * 0.15, s * 0.75));
    bell.lineTo(o + QPointF(s * 0.25, s * 0.62));
    bell.lineTo(o + QPointF(s * 0.25, s * 0.42));
    // The control points at 0.12 only pull the dome upwards; the curve itself tops out at about
    // 0.195 of the side.
    bell.cubicTo(o + QPointF(s * 0.25, s * 0.12), o + QPointF(s * 0.75, s * 0.12), o + QPointF(s * 0.75, s * 0.42));
    bell.lineTo(o + QPointF(s * 0.75, s * 0.62));
    bell.lineTo(o + QPointF(s * 0.85, s * 0.75));
    // Closing draws the rim from the right corner back to the left one, which the outlined form
    // would otherwise lack.
    bell.closeSubpath();
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
    } else {
        // The least width is 1.2 here rather than the 1.5 of the other outlines, which shows only
        // where the side is under 18.
        painter.setPen(QPen(color, std::max<qreal>(1.2, s / 12)));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawPath(bell);
    // The clapper is solid in both forms. It spans 0.76 to 0.92 of the height, just under the rim
    // at 0.75, and the pen is taken off so that an outlined bell does not get a thicker one.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(o + QPointF(s * 0.5, s * 0.84), s * 0.08, s * 0.08);
    painter.restore();
}

namespace {

QRectF squareIn(const QRectF& box)
{
    const qreal s = std::min(box.width(), box.height());
    return QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
}

// The round cap matters beyond looks: it makes a single drawn point a round dot as wide as the
// line, which the film strip's holes rely on. It also carries each line half its width past its
// end points.
QPen linePen(const QColor& color, qreal s)
{
    QPen pen(color, std::max<qreal>(1.5, s / 11));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

void paint(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color, bool filled)
{
    // These glyphs save and restore the painter on their own, so they return before the save
    // below. A series shares the TV set's picture, and only the heart and the bell heed the filled
    // flag.
    switch (glyph) {
    case Glyph::tv:
    case Glyph::series:
        paintTv(painter, box, color);
        return;
    case Glyph::heart:
        paintHeart(painter, box, color, filled);
        return;
    case Glyph::play:
        paintPlay(painter, box, color);
        return;
    case Glyph::bell:
        paintBell(painter, box, color, filled);
        return;
    default:
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF q = squareIn(box);
    const qreal s = q.width();
    // Turns fractions of the square into painter coordinates, (0, 0) being its top left corner and
    // (1, 1) its bottom right.
    const auto at = [&](qreal x, qreal y) { return QPointF(q.left() + s * x, q.top() + s * y); };
    painter.setPen(linePen(color, s));
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::search:
        painter.drawEllipse(QRectF(at(0.15, 0.15), QSizeF(s * 0.5, s * 0.5)));
        // The lens has its centre at 0.4 and a radius of 0.25, so its edge crosses the diagonal at
        // 0.4 + 0.25 * 0.707, about 0.58, where the handle starts.
        painter.drawLine(at(0.58, 0.58), at(0.85, 0.85));
        break;
    case Glyph::refresh: {
        // Arc angles count in sixteenths of a degree, anticlockwise from three o'clock. The arc
        // starts at 60 degrees and runs 290 to end at 350, which leaves a gap of 70 degrees on the
        // right; the arrowhead sits on the end at 60.
        painter.drawArc(QRectF(at(0.18, 0.18), QSizeF(s * 0.64, s * 0.64)), 60 * 16, 290 * 16);
        QPolygonF head;
        head << at(0.62, 0.08) << at(0.78, 0.24) << at(0.56, 0.3);
        painter.setBrush(color);
        painter.drawPolygon(head);
        break;
    }
    case Glyph::hourglass: {
        QPolygonF glass;
        // The middle point is listed twice so that the outline crosses itself there: top edge,
        // down through the middle, bottom edge, and back up through the middle as the polygon
        // closes.
        glass << at(0.25, 0.12) << at(0.75, 0.12) << at(0.5, 0.5) << at(0.75, 0.88) << at(0.25, 0.88) << at(0.5, 0.5);
        painter.drawPolygon(glass);
        break;
    }
    case Glyph::settings: {
        painter.drawEllipse(QRectF(at(0.36, 0.36), QSizeF(s * 0.28, s * 0.28)));
        // Eight spokes, 45 degrees apart. They start at 0.26 of the side, just inside the ring of
        // radius 0.27 drawn after them, so no gap shows between ring and teeth.
        for (int i = 0; i < 8; ++i) {
            const qreal angle = i * M_PI / 4;
            const QPointF c = q.center();
            painter.drawLine(c + QPointF(std::cos(angle), std::sin(angle)) * s * 0.26,
                c + QPointF(std::cos(angle), std::sin(angle)) * s * 0.42);
        }
        painter.drawEllipse(q.center(), s * 0.27, s * 0.27);
        break;
    }
    case Glyph::collection:
        painter.drawRoundedRect(QRectF(at(0.12, 0.3), QSizeF(s * 0.62, s * 0.55)), s * 0.06, s * 0.06);
        // These two lines are the top and right edge of a second card that peeks out behind the
        // first.
        painter.drawLine(at(0.25, 0.2), at(0.82, 0.2));
        painter.drawLine(at(0.82, 0.2), at(0.82, 0.72));
        break;
    case Glyph::home: {
        QPolygonF house;
        house << at(0.12, 0.48) << at(0.5, 0.14) << at(0.88, 0.48);
        // An open line, as a closed polygon would add a stroke between the eaves, across the
        // walls.
        painter.drawPolyline(house);
        painter.drawRect(QRectF(at(0.24, 0.44), QSizeF(s * 0.52, s * 0.42)));
        break;
    }
    case Glyph::movie:
        painter.drawRoundedRect(QRectF(at(0.14, 0.2), QSizeF(s * 0.72, s * 0.6)), s * 0.06, s * 0.06);
        for (qreal y : { 0.3, 0.5, 0.7 }) {
            painter.drawPoint(at(0.24, y));
            painter.drawPoint(at(0.76, y));
        }
        break;
    case Glyph::calendar:
        painter.drawRoundedRect(QRectF(at(0.14, 0.2), QSizeF(s * 0.72, s * 0.66)), s * 0.06, s * 0.06);
        painter.drawLine(at(0.14, 0.38), at(0.86, 0.38));
        painter.drawLine(at(0.32, 0.1), at(0.32, 0.26));
        painter.drawLine(at(0.68, 0.1), at(0.68, 0.26));
        painter.drawRect(QRectF(at(0.3, 0.5), QSizeF(s * 0.4, s * 0.22)));
        break;
    case Glyph::flame: {
        QPainterPath flame;
        flame.moveTo(at(0.5, 0.9));
        flame.cubicTo(at(0.15, 0.85), at(0.15, 0.5), at(0.45, 0.1));
        flame.cubicTo(at(0.55, 0.4), at(0.85, 0.45), at(0.5, 0.9));
        // The flame is solid whatever the filled flag says.
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawPath(flame);
        break;
    }
    case Glyph::cards:
        // The two lines above the card get shorter, 0.44 and then 0.28 of the side against the
        // card's 0.6, so they read as cards stacked behind it.
        painter.drawRoundedRect(QRectF(at(0.2, 0.28), QSizeF(s * 0.6, s * 0.58)), s * 0.06, s * 0.06);
        painter.drawLine(at(0.28, 0.18), at(0.72, 0.18));
        painter.drawLine(at(0.36, 0.08), at(0.64, 0.08));
        break;
    case Glyph::close:
        painter.drawLine(at(0.25, 0.25), at(0.75, 0.75));
        painter.drawLine(at(0.75, 0.25), at(0.25, 0.75));
        break;
    case Glyph::plus:
        painter.drawEllipse(QRectF(at(0.1, 0.1), QSizeF(s * 0.8, s * 0.8)));
        painter.drawLine(at(0.5, 0.3), at(0.5, 0.7));
        painter.drawLine(at(0.3, 0.5), at(0.7, 0.5));
        break;
    case Glyph::check:
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(at(0.08, 0.08), QSizeF(s * 0.84, s * 0.84)));
        // The disc was drawn without a pen, so the tick needs one again; it is drawn last, to lie
        // on top of the disc.
        painter.setPen(linePen(theme().color.black, s));
        painter.drawPolyline(QPolygonF { at(0.3, 0.52), at(0.45, 0.66), at(0.72, 0.36) });
        break;
    case Glyph::back: {
        // The arrow follows the direction set on the painter, so a caller must set that before
        // painting. Each x value is mirrored as 1 minus itself: the tip goes from 0.18 to 0.82,
        // the wings from 0.44 to 0.56.
        const bool rtl = painter.layoutDirection() == Qt::RightToLeft;
        const qreal tip = rtl ? 0.82 : 0.18;
        const qreal tail = rtl ? 0.18 : 0.82;
        const qreal wing = rtl ? 0.56 : 0.44;
        painter.drawLine(at(tip, 0.5), at(tail, 0.5));
        painter.drawPolyline(QPolygonF { at(wing, 0.24), at(tip, 0.5), at(wing, 0.76) });
        break;
    }
    case Glyph::location:
        painter.drawEllipse(QRectF(at(0.3, 0.3), QSizeF(s * 0.4, s * 0.4)));
        painter.drawEllipse(q.center(), s * 0.06, s * 0.06);
        painter.drawLine(at(0.5, 0.08), at(0.5, 0.26));
        painter.drawLine(at(0.5, 0.74), at(0.5, 0.92));
        painter.drawLine(at(0.08, 0.5), at(0.26, 0.5));
        painter.drawLine(at(0.74, 0.5), at(0.92, 0.5));
        break;
    case Glyph::person:
        painter.drawEllipse(QRectF(at(0.34, 0.12), QSizeF(s * 0.32, s * 0.32)));
        // The ellipse's box reaches down to 1.12, outside the square, but only its upper half is
        // drawn, and that ends at 0.82.
        painter.drawArc(QRectF(at(0.18, 0.52), QSizeF(s * 0.64, s * 0.6)), 0, 180 * 16);
        break;
    case Glyph::dots:
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        for (qreal x : { 0.25, 0.5, 0.75 })
            painter.drawEllipse(at(x, 0.5), s * 0.07, s * 0.07);
        break;
    default:
        break;
    }
    painter.restore();
}

// Wraps all lines but the last through a text layout, then elides whatever text remains into the
// last one. The lines come back joined by line feeds, so a caller can count them.
QString elideLines(const QString& text, const QFont& font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    // One line needs no wrapping; a count of zero or less is treated as one line too.
    if (maxLines <= 1)
        return metrics.elidedText(text, Qt::ElideRight, width);
    QTextLayout layout(text);
    layout.setFont(font);
    QStringList lines;
    QTextOption option;
    // Breaks between words where it can, but inside a word wider than the line, which would
    // otherwise run past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < maxLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        // Counted in the untrimmed text, so the rest starts exactly where this line stopped,
        // whatever spaces were trimmed from it.
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // Skipped when the wrapped lines already took the whole text: with three lines allowed, a text
    // that fits in one gives just that one.
    if (consumed < text.size())
        lines.append(metrics.elidedText(text.mid(consumed).trimmed(), Qt::ElideRight, width));
    // Trimming can leave a line of spaces empty; it is dropped so that no blank line is shown.
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace TvGlyphs
