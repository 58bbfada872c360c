/*
 * Draws a field's box, icon and label around the text the field itself shows. The text margins are
 * the shared measure: heightFor adds them to the line heights and paint places the label by them,
 * so icon room, label height and direction agree in both.
 */
#include "core/ui/fields/FieldFace.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace {

int labelHeight(const FieldFace& face, const QWidget* field)
{
    // Without a label the gap goes too, so the text starts right at the top padding.
    if (face.label.isEmpty())
        return 0;
    return QFontMetrics(face.style.label.font(field->font())).height() + face.style.labelGap;
}

} // namespace

bool FieldFace::isRightToLeft(const QWidget* field) const
{
    const Qt::LayoutDirection own = direction == Qt::LayoutDirectionAuto ? field->layoutDirection() : direction;
    return own == Qt::RightToLeft;
}

QMargins FieldFace::textMargins(const QWidget* field) const
{
    const int iconRoom = icon ? style.iconSize + style.iconGap : 0;
    const bool rtl = isRightToLeft(field);
    const int start = style.padding.left() + iconRoom;
    const int end = style.padding.right();
    // Icon room goes on the leading side: with paddings 12 and 10, an icon of 20 and a gap of 8,
    // left and right are 40 and 10, or 10 and 40 right to left.
    return QMargins(
        rtl ? end : start, style.padding.top() + labelHeight(*this, field), rtl ? start : end, style.padding.bottom());
}

int FieldFace::heightFor(const QWidget* field, int lines) const
{
    const QFontMetrics text(style.text.font(field->font()));
    const QMargins margins = textMargins(field);
    return margins.top() + margins.bottom() + text.lineSpacing() * lines + 4;
}

void FieldFace::paint(QPainter& painter, const QWidget* field, bool focused) const
{
    painter.save();
    BoxStyle box = style.box;
    if (focused) {
        box.frame = style.focusFrame;
        box.frameWidth = style.focusFrameWidth;
        // A fully transparent focus fill means none is set, and the normal fill stays.
        if (style.focusFill.alpha() > 0)
            box.fill = style.focusFill;
    }
    const QRectF rect = QRectF(field->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    BoxFrame::paintBox(painter, rect, box);

    const bool rtl = isRightToLeft(field);
    painter.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const QMargins margins = textMargins(field);
    if (icon) {
        const int size = style.iconSize;
        // Right to left, the left padding is measured from the right edge, matching textMargins:
        // width 200, padding 12 and size 20 give x 168.
        const int x = rtl ? field->width() - style.padding.left() - size : style.padding.left();
        const int y = (field->height() - size) / 2;
        painter.drawPixmap(x, y, AppIcons::pixmap(*icon, size, style.icon, field->devicePixelRatioF()));
    }
    if (!label.isEmpty()) {
        const QFont font = style.label.font(field->font());
        painter.setFont(font);
        painter.setPen(style.label.color);
        const QRect line(margins.left(), style.padding.top(), field->width() - margins.left() - margins.right(),
            QFontMetrics(font).height());
        const QString text = QFontMetrics(font).elidedText(label, Qt::ElideRight, line.width());
        // The painter mirrors a leading alignment in a right-to-left field itself (an explicit AlignRight would be
        // mirrored back to the left).
        painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeading, text);
    }
    painter.restore();
}

void FieldFace::applyTextLook(QWidget* field) const
{
    field->setFont(style.text.font(field->font()));
    QPalette palette = field->palette();
    // The field's own base must stay transparent, or it would cover the box painted beneath the
    // text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, style.text.color);
    palette.setColor(QPalette::PlaceholderText, style.hint.color);
    palette.setColor(QPalette::Highlight, style.focusFrame);
    palette.setColor(QPalette::HighlightedText, theme().color.onAccent);
    field->setPalette(palette);
}
