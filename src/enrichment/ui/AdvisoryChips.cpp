/*
 * Wraps and paints a run of text chips. A single routine, layoutFor, turns the stored chips and a
 * width into rectangles; the size hints and paintEvent both take theirs from it, so they wrap by
 * the same rule. The chevron is not in the chip list: it is one extra rectangle at the end.
 */
#include "enrichment/ui/AdvisoryChips.h"

#include "core/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

int chipHeight()
{
    return Theme::px(22);
}

int chipGap()
{
    return Theme::px(6);
}

int padding()
{
    return Theme::px(8);
}

int chevronWidth()
{
    return Theme::px(14);
}

// Measuring and drawing must both use this font with the same badge flag, or bold text would
// outgrow its chip.
QFont chipFont(const QFont& base, bool badge)
{
    QFont font = theme().text.caption.font(base);
    font.setPixelSize(Theme::px(11));
    font.setWeight(badge ? QFont::Bold : QFont::DemiBold);
    return font;
}

} // namespace

AdvisoryChips::AdvisoryChips(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdvisoryChips::setChips(QList<Chip> chips, bool chevron)
{
    m_chips = std::move(chips);
    m_chevron = chevron;
    // The new chips may need another height, so the layout has to ask again; update() repaints
    // even when the size stays the same.
    updateGeometry();
    update();
}

QStringList AdvisoryChips::labels() const
{
    QStringList result;
    for (const Chip& chip : m_chips)
        result.append(chip.label);
    return result;
}

QList<QRectF> AdvisoryChips::layoutFor(int width) const
{
    QList<QRectF> rects;
    qreal x = 0;
    qreal y = 0;
    const auto place = [&](qreal w) {
        // With a height of 22 and a gap of 6, chips 60 and 50 wide in a width of 100 break: the
        // second would end at 66 + 50 = 116, so it goes to x 0, y 28. The x > 0 test keeps a chip
        // wider than the whole line where it is instead of leaving an empty line above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += chipHeight() + chipGap();
        }
        rects.append(QRectF(x, y, w, chipHeight()));
        x += w + chipGap();
    };
    for (const Chip& chip : m_chips)
        place(QFontMetricsF(chipFont(font(), chip.badge)).horizontalAdvance(chip.label) + padding() * 2);
    if (m_chevron)
        place(chevronWidth());
    return rects;
}

int AdvisoryChips::heightForWidth(int width) const
{
    const QList<QRectF> rects = layoutFor(qMax(width, 60));
    // The last rectangle is also the lowest, as y only grows. The 1 makes up for the fraction
    // int() cuts off.
    return rects.isEmpty() ? 0 : int(rects.last().bottom()) + 1;
}

QSize AdvisoryChips::sizeHint() const
{
    // A width so large that the chips stay on one line.
    const QList<QRectF> rects = layoutFor(100000);
    return QSize(rects.isEmpty() ? 0 : int(rects.last().right()) + 1, chipHeight());
}

QSize AdvisoryChips::minimumSizeHint() const
{
    return QSize(60, chipHeight());
}

void AdvisoryChips::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QList<QRectF> rects = layoutFor(width());
    for (int i = 0; i < rects.size(); ++i) {
        QRectF rect = rects[i];
        // Mirrors the left-to-right layout: in a width of 100, a chip from 0 to 60 moves to 40 to
        // 100.
        if (rtl)
            rect.moveLeft(width() - rect.right());
        // The chevron's index is one past the last chip, so it must be handled before m_chips[i]
        // is read.
        if (i == m_chips.size()) {
            painter.setPen(QPen(theme().color.mutedText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = rect.center();
            const qreal d = rtl ? -3 : 3;
            painter.drawPolyline(
                QList<QPointF> { { c.x() - d, c.y() - 5 }, { c.x() + d, c.y() }, { c.x() - d, c.y() + 5 } });
            continue;
        }
        const Chip& chip = m_chips[i];
        QPainterPath shape;
        shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        QColor fill = chip.color;
        fill.setAlphaF(chip.badge ? 0.25 : 0.14);
        painter.fillPath(shape, fill);
        if (chip.badge) {
            QColor frame = chip.color;
            frame.setAlphaF(0.6);
            painter.setPen(QPen(frame, 1));
            painter.drawPath(shape);
        }
        painter.setFont(chipFont(font(), chip.badge));
        painter.setPen(chip.color);
        painter.drawText(rect, Qt::AlignCenter, chip.label);
    }
}
