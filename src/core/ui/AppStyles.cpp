#include "core/ui/AppStyles.h"

#include "core/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
qreal g_animationScale = 1.0;

// The corners' circles of a rounded rectangle whose radius fits its sides: the rectangle shrunk by the radius.
// Empty when the radius does not fit (the corners would be drawn as ellipses).
QRectF cornerCentres(const QRectF& box, qreal radius)
{
    if (radius < 0 || 2 * radius > box.width() || 2 * radius > box.height())
        return {};
    return box.adjusted(radius, radius, -radius, -radius);
}

qreal distance(const QPointF& point, const QRectF& area)
{
    const qreal dx = std::max({ area.left() - point.x(), 0.0, point.x() - area.right() });
    const qreal dy = std::max({ area.top() - point.y(), 0.0, point.y() - area.bottom() });
    return std::hypot(dx, dy);
}

// Whether one rounded rectangle lies inside another. Each is its corners' rectangle grown by its radius, so the
// inner one is inside when each of its corner circles is: the circle's centre no further from the outer corners'
// rectangle than the outer radius less its own. Rectangles whose radius does not fit count as not inside.
bool roundedInside(const QRectF& inner, qreal innerRadius, const QRectF& outer, qreal outerRadius)
{
    const QRectF innerCentres = cornerCentres(inner, innerRadius);
    const QRectF outerCentres = cornerCentres(outer, outerRadius);
    if (innerCentres.isNull() || outerCentres.isNull())
        return false;
    for (const QPointF& corner :
        { innerCentres.topLeft(), innerCentres.topRight(), innerCentres.bottomLeft(), innerCentres.bottomRight() }) {
        if (distance(corner, outerCentres) + innerRadius > outerRadius)
            return false;
    }
    return true;
}

QColor accentGlowColor()
{
    QColor color = theme().color.accent;
    color.setAlpha(0x33);
    return color;
}
} // namespace

const QList<BoxShadow>& AppStyles::focusGlow()
{
    // The accent at alpha 0.2.
    static const QList<BoxShadow> shadows { { accentGlowColor(), { 0, 0 }, 24, -2 } };
    return shadows;
}

const QList<BoxShadow>& AppStyles::cardShadow()
{
    static const QList<BoxShadow> shadows { { QColor(0, 0, 0, qRound(0.4 * 255)), { 0, 8 }, 16, 0 } };
    return shadows;
}

const QList<BoxShadow>& AppStyles::softShadow()
{
    static const QList<BoxShadow> shadows { { QColor(0, 0, 0, qRound(0.2 * 255)), { 0, 4 }, 8, 0 } };
    return shadows;
}

int AppStyles::shadowMargin(const QList<BoxShadow>& shadows)
{
    qreal margin = 0;
    for (const BoxShadow& shadow : shadows) {
        const qreal reach
            = shadow.blur / 2 + shadow.spread + std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y()));
        margin = std::max(margin, reach);
    }
    return static_cast<int>(std::ceil(margin));
}

void AppStyles::paintShadows(QPainter& painter, const QRectF& box, qreal radius, const QList<BoxShadow>& shadows)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const BoxShadow& shadow : shadows) {
        const QRectF base
            = box.translated(shadow.offset).adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
        // A Gaussian blur of sigma = blur / 2 reaches about blur / 2 out from the box: rings from the outside
        // in, each adding a little alpha, give the same soft edge.
        const int rings = std::max(1, static_cast<int>(shadow.blur / 2));
        QColor ring = shadow.color;
        ring.setAlphaF(shadow.color.alphaF() / rings);
        painter.setBrush(ring);
        QPainterPath inner;
        inner.addRoundedRect(box, radius, radius);
        for (int i = rings; i >= 1; --i) {
            const qreal grow = shadow.blur / 2 * i / rings;
            const QRectF ring = base.adjusted(-grow, -grow, grow, grow);
            // The shadow shows outside the box only. A ring wholly inside the box shows nothing; a ring around the
            // whole box is its outline and the box's (the path's even-odd rule leaves the box out), which draws
            // the same as cutting the box out of it at a fraction of the cost: the focus glow is drawn on every
            // frame of a focus move.
            if (roundedInside(ring, radius + grow, box, radius))
                continue;
            QPainterPath path;
            path.addRoundedRect(ring, radius + grow, radius + grow);
            if (roundedInside(box, radius, ring, radius + grow)) {
                path.setFillRule(Qt::OddEvenFill);
                path.addPath(inner);
                painter.drawPath(path);
            } else {
                painter.drawPath(path.subtracted(inner));
            }
        }
    }
    painter.restore();
}

void AppStyles::setAnimationScale(qreal scale)
{
    g_animationScale = scale;
}

int AppStyles::animationMs(int ms)
{
    return qRound(ms * g_animationScale);
}

QColor AppStyles::accent()
{
    return theme().color.accent;
}

QColor AppStyles::background()
{
    return theme().color.splash;
}

QColor AppStyles::surface()
{
    return theme().color.surface;
}

QColor AppStyles::outline()
{
    return theme().color.outline;
}

QColor AppStyles::lightText()
{
    return theme().color.lightText;
}

QColor AppStyles::mutedText()
{
    return theme().color.mutedText;
}

QColor AppStyles::hintText()
{
    return theme().color.hintText;
}

QColor AppStyles::onAccent()
{
    return theme().color.onAccent;
}

QColor AppStyles::danger()
{
    return theme().color.danger;
}

QColor AppStyles::warning()
{
    return theme().color.warning;
}
