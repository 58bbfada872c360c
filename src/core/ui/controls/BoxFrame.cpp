/*
 * Paints a themed box beneath a widget's children. The constructor reserves the shadow's margin
 * for the layout, and paintEvent() shrinks the box by the margin of the current style, then leaves
 * the drawing to paintBox(), which needs no BoxFrame.
 */
#include "core/ui/controls/BoxFrame.h"

#include <QPainter>
#include <QPainterPath>

BoxFrame::BoxFrame(const BoxStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
    // The shadow is drawn inside the widget's own bounds.
    const int margin = AppStyles::shadowMargin(style.shadow);
    if (margin > 0)
        setContentsMargins(margin, margin, margin, margin);
}

void BoxFrame::setBoxStyle(const BoxStyle& style)
{
    m_style = style;
    update();
}

void BoxFrame::paintBox(QPainter& painter, const QRectF& rect, const BoxStyle& box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!box.shadow.isEmpty())
        AppStyles::paintShadows(painter, rect, box.radius, box.shadow);
    // A stroke runs centred on its path, so a 2 pixel frame moves the path in by 1 and stays
    // within rect. Without a visible frame this is 0: the fill reaches the edges and the stroke
    // below is skipped.
    const qreal half = box.frame.alpha() > 0 ? box.frameWidth / 2 : 0;
    const QRectF shape = rect.adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(shape, box.radius, box.radius);
    if (box.fill.alpha() > 0)
        painter.fillPath(path, box.fill);
    if (half > 0) {
        painter.setPen(QPen(box.frame, box.frameWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

void BoxFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int margin = AppStyles::shadowMargin(m_style.shadow);
    paintBox(painter, QRectF(rect()).adjusted(margin, margin, -margin, -margin), m_style);
}
