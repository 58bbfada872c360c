/*
 * Paints one category row and turns keys and clicks into callbacks. The setters store state and
 * ask for a repaint, and paintEvent() works the whole look out from that state: tint, bar and
 * focus ring first, then the badge, then the label in the room that is left. Activation keys and
 * left clicks meet in tap(); keys the row has no use for are ignored, so they travel on to the
 * parent.
 */
#include "core/ui/controls/CategoryTile.h"

#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/TextDirection.h"
#include "core/ui/focus/TvKeys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Replaces the colour's own alpha rather than multiplying it.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

constexpr int kBarWidth = 3;
constexpr int kPaddingX = 14;

} // namespace

CategoryTile::CategoryTile(const QString& label, bool wide, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_wide(wide)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CategoryTile::setLabel(const QString& label)
{
    m_label = label;
    update();
}

void CategoryTile::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void CategoryTile::setWide(bool wide)
{
    m_wide = wide;
    // sizeHint() depends on the wide flag and the height policy is Fixed, so the layout must ask
    // again or the row keeps its old height.
    updateGeometry();
    update();
}

void CategoryTile::setBadge(const QString& badge)
{
    m_badge = badge;
    update();
}

QSize CategoryTile::sizeHint() const
{
    return Theme::px(QSize(m_wide ? 240 : 120, m_wide ? 44 : 36));
}

void CategoryTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const QColor accent = theme().color.accent;
    // The chosen category keeps its bar and tint; the focus adds the ring every focused control shows, so the
    // two never look alike, and a focused chosen row shows both.
    if (m_selected)
        painter.fillRect(rect(), withOpacity(accent, 0.1));
    else if (focused)
        painter.fillRect(rect(), withOpacity(theme().color.lightText, 0.06));

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect bar = rtl ? QRect(width() - kBarWidth, 0, kBarWidth, height()) : QRect(0, 0, kBarWidth, height());
    if (m_selected)
        painter.fillRect(bar, accent);
    if (focused) {
        // Half the pen plus one pixel keeps the ring inside the widget, whose edge would clip it.
        const qreal inset = AppStyles::focusBorderWidth / 2 + 1;
        painter.setPen(QPen(accent, AppStyles::focusBorderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
    }

    QRect area = rect().adjusted(Theme::px(kPaddingX), 0, -Theme::px(kPaddingX), 0);
    if (m_wide && !m_badge.isEmpty()) {
        QFont badgeFont = font();
        badgeFont.setPixelSize(Theme::px(10));
        badgeFont.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(badgeFont);
        // Leaves 6 pixels on each side of the text and 2 above and below.
        const QSize chip(metrics.horizontalAdvance(m_badge) + 12, metrics.height() + 4);
        // QRect::right() is the last pixel inside, hence the + 1: with right() at 225, a chip 30
        // wide starts at 196 and ends on 225.
        const int x = rtl ? area.right() - chip.width() + 1 : area.left();
        const QRect chipRect(x, (height() - chip.height()) / 2, chip.width(), chip.height());
        QPainterPath path;
        path.addRoundedRect(QRectF(chipRect), 4, 4);
        painter.fillPath(path, withOpacity(accent, 0.2));
        painter.setFont(badgeFont);
        painter.setPen(accent);
        painter.drawText(chipRect, Qt::AlignCenter, m_badge);
        // Moves only the edge beside the chip, so the width used to shorten the label below
        // already leaves the chip out.
        if (rtl)
            area.setRight(chipRect.left() - 8);
        else
            area.setLeft(chipRect.right() + 1 + 8);
    }

    QFont labelFont = font();
    labelFont.setPixelSize(Theme::px(m_wide ? 14 : 11));
    // Set before the text is measured: DemiBold runs wider, and a label shortened with the normal
    // weight's metrics could overrun its area.
    labelFont.setWeight(m_selected || focused ? QFont::DemiBold : QFont::Normal);
    painter.setFont(labelFont);
    painter.setPen(focused ? theme().color.lightText : m_selected ? accent : theme().color.mutedText);
    const QString text = QFontMetrics(labelFont).elidedText(m_label, Qt::ElideRight, area.width());
    // Absolute: the painter follows the widget's direction and would mirror a plain right back to the left. The
    // name runs in its own script's direction, so a Latin name on an Arabic page ends in its ellipsis.
    painter.setLayoutDirection(textDirection(m_label));
    painter.drawText(area, Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);
}

void CategoryTile::keyPressEvent(QKeyEvent* event)
{
    // A held key must not tap again and again, nor jump to the content on a repeat; repeats are
    // left to the parent.
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    if (TvKeys::isActivation(event)) {
        event->accept();
        tap();
        return;
    }
    const auto direction = TvKeys::arrowDirection(event);
    const FocusDirection towardsContent
        = layoutDirection() == Qt::RightToLeft ? FocusDirection::left : FocusDirection::right;
    // Without a callback the arrow falls through to ignore() and is handled like the other arrows.
    if (direction == towardsContent && m_onMoveRight) {
        event->accept();
        m_onMoveRight();
        return;
    }
    event->ignore();
}

void CategoryTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the row before the release does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CategoryTile::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CategoryTile::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// The signal goes out before the callback. Either may lead the owner to replace its rows, so the
// owner must not delete this one until the handler has returned; CategoryColumn uses deleteLater()
// for that.
void CategoryTile::tap()
{
    Q_EMIT tapped();
    if (m_onTap)
        m_onTap();
}
