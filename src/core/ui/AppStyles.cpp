#include "core/ui/AppStyles.h"

#include "core/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
qreal g_animationScale = 1.0;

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
        for (int i = rings; i >= 1; --i) {
            const qreal grow = shadow.blur / 2 * i / rings;
            QPainterPath path;
            path.addRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
            QPainterPath inner;
            inner.addRoundedRect(box, radius, radius);
            painter.drawPath(path.subtracted(inner));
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
