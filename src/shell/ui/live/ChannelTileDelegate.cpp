/*
 * Paints the channels of a list view either as grid tiles (logo over a name of up to two lines,
 * heart in the corner) or as list rows (logo, name, heart, play mark). The paint entry settles
 * whether the item is the focused one, sets the view's reading direction on the painter and passes
 * on to the tile or the row painter. Both take the name from the model's cache, the logo from the
 * shared image store and the heart's place from one function. Positions are mirrored by hand for
 * right-to-left views, since the painter's direction does not move shapes.
 */
#include "shell/ui/live/ChannelTileDelegate.h"

#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"
#include "core/ui/controls/TextDirection.h"
#include "shell/ui/kit/ElideLines.h"
#include "shell/ui/live/ChannelListModel.h"

#include <QListView>
#include <QPainter>

namespace {

int gridLogo()
{
    return Theme::px(34);
}

int listLogo()
{
    return Theme::px(36);
}

int heartSize()
{
    return Theme::px(22);
}

QColor heartRed()
{
    return theme().color.heart;
}

} // namespace

ChannelTileDelegate::ChannelTileDelegate(
    const ChannelListModel& model, PosterImages& logos, std::function<bool(qint64)> isFavorite, QListView* view)
    : QStyledItemDelegate(view)
    , m_model(model)
    , m_logos(logos)
    , m_isFavorite(std::move(isFavorite))
    , m_view(view)
{
}

QSize ChannelTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // A list row takes only its width from the cell; its height is fixed in theme units.
    return m_grid ? m_cell : QSize(m_cell.width(), Theme::px(56));
}

// Expects the whole item rectangle: in the grid it takes off the tile's inset itself, so passing
// an already inset tile would shift the heart inwards twice.
QRect ChannelTileDelegate::heartRect(const QRect& itemRect) const
{
    const bool rtl = m_view->layoutDirection() == Qt::RightToLeft;
    if (m_grid) {
        const QRect tile = itemRect.adjusted(tileInset, tileInset, -tileInset, -tileInset);
        const int inset = Theme::px(6);
        const int x = rtl ? tile.left() + inset : tile.right() - inset - heartSize();
        return QRect(x, tile.top() + inset, heartSize(), heartSize());
    }
    // The row ends with the heart and then the play mark.
    const int x = rtl ? itemRect.left() + Theme::px(44) : itemRect.right() - Theme::px(44) - heartSize();
    // With one pixel to the unit, a row from 0 to 299 puts the heart at 299 - 44 - 22 = 233, and
    // the play mark of paintRow at 267, which leaves 12 pixels between them. A change to one
    // offset needs a look at the other.
    return QRect(x, itemRect.center().y() - heartSize() / 2, heartSize(), heartSize());
}

void ChannelTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view keeps its current index after the focus has gone elsewhere, so the index alone
    // would leave a channel marked as focused.
    const bool current = m_view->hasFocus() && index == m_view->currentIndex();
    painter->save();
    painter->setLayoutDirection(m_view->layoutDirection());
    if (m_grid)
        paintTile(*painter, option.rect, index, current);
    else
        paintRow(*painter, option.rect, index, current);
    painter->restore();
}

void ChannelTileDelegate::paintTile(QPainter& painter, const QRect& cell, const QModelIndex& index, bool current) const
{
    const LiveChannel& channel = m_model.channelAt(index.row());
    const QRectF tile = QRectF(cell).adjusted(tileInset, tileInset, -tileInset, -tileInset);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow goes down first, so that the tile's own surface covers its inner part.
    if (current)
        AppStyles::paintShadows(painter, tile, Theme::px(14), AppStyles::focusGlow());
    painter.setPen(current ? QPen(AppStyles::accent(), 2) : QPen(AppStyles::outline(), 1));
    painter.setBrush(AppStyles::surface());
    // Drawn one pixel in, so that the focused tile's two-pixel border stays within the tile.
    painter.drawRoundedRect(tile.adjusted(1, 1, -1, -1), Theme::px(14), Theme::px(14));

    const QString& label = m_model.label(index.row());
    QFont font = painter.font();
    font.setPixelSize(Theme::px(13));
    // The weight is set before anything is measured, as bolder letters are wider: a name may break
    // or end differently once its tile is focused.
    font.setWeight(current ? QFont::DemiBold : QFont::Medium);
    const QFontMetrics metrics(font);
    const int textWidth = int(tile.width()) - Theme::px(16);
    const QString text = elideLines(label, font, textWidth, 2);
    // A line feed in the cut name means that it took two lines, the most asked for here.
    const int textHeight = metrics.lineSpacing() * (text.contains(QLatin1Char('\n')) ? 2 : 1);
    const int gap = Theme::px(8);
    // Logo, gap and name are centred as one block, so a short name sits as well as a long one.
    // With a logo of 34, a gap of 8 and two lines of 16 the block is 74 high and starts 37 above
    // the tile's middle.
    const int block = gridLogo() + gap + textHeight;
    const qreal top = tile.center().y() - block / 2.0;
    const QRectF logoBox(tile.center().x() - gridLogo() / 2.0, top, gridLogo(), gridLogo());
    // A null picture means there is no logo to draw, and the TV icon takes its place. A logo is
    // drawn at its own size, centred in the box rather than stretched to it.
    const QPixmap logo = m_logos.logo(channel.icon, gridLogo());
    if (!logo.isNull())
        painter.drawPixmap(
            QPointF(logoBox.center().x() - logo.width() / 2.0, logoBox.center().y() - logo.height() / 2.0), logo);
    else
        AppIcons::paint(painter, AppIcon::liveTv, logoBox, AppStyles::mutedText());
    painter.setFont(font);
    painter.setPen(current ? AppStyles::accent() : AppStyles::lightText());
    // A name runs in its own script's direction, so that a Latin name in an Arabic interface ends in its
    // ellipsis rather than starts with it.
    painter.save();
    painter.setLayoutDirection(textDirection(label));
    // The width left for the text is the tile's less 16 units and it starts 8 in, so both sides
    // keep the same margin.
    painter.drawText(QRectF(tile.left() + gap, top + gridLogo() + gap, textWidth, textHeight),
        Qt::AlignHCenter | Qt::AlignTop, text);
    painter.restore();

    const bool favorite = m_isFavorite(channel.streamId);
    AppIcons::paint(painter, favorite ? AppIcon::favorite : AppIcon::favoriteBorder, heartRect(cell),
        favorite ? heartRed() : AppStyles::mutedText());
}

void ChannelTileDelegate::paintRow(QPainter& painter, const QRect& row, const QModelIndex& index, bool current) const
{
    const LiveChannel& channel = m_model.channelAt(index.row());
    const bool rtl = m_view->layoutDirection() == Qt::RightToLeft;
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel off the top and the bottom keeps the boxes of neighbouring rows two pixels apart.
    const QRectF box = QRectF(row).adjusted(0, 1, 0, -1);
    const qreal radius = Theme::px(10);
    // Every other row gets a faint shade, starting with the first.
    if (index.row() % 2 == 0) {
        QColor shade = AppStyles::lightText();
        shade.setAlphaF(0.04);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(box, radius, radius);
    }
    // Drawn over the shade and without a fill, so that a focused row keeps its stripe.
    if (current) {
        painter.setPen(QPen(AppStyles::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    }
    const int logoX = rtl ? row.right() - Theme::px(10) - listLogo() : row.left() + Theme::px(10);
    const QRectF logoBox(logoX, row.center().y() - listLogo() / 2.0, listLogo(), listLogo());
    // The fallback icon is drawn smaller than a logo, a sixth of the box off each side: a box of
    // 36 leaves an icon of 24.
    const QPixmap logo = m_logos.logo(channel.icon, listLogo());
    if (!logo.isNull())
        painter.drawPixmap(
            QPointF(logoBox.center().x() - logo.width() / 2.0, logoBox.center().y() - logo.height() / 2.0), logo);
    else
        AppIcons::paint(painter, AppIcon::liveTv,
            logoBox.adjusted(listLogo() / 6.0, listLogo() / 6.0, -listLogo() / 6.0, -listLogo() / 6.0),
            AppStyles::mutedText());

    const QRect heart = heartRect(row);
    const bool favorite = m_isFavorite(channel.streamId);
    AppIcons::paint(painter, favorite ? AppIcon::favorite : AppIcon::favoriteBorder, heart,
        favorite ? heartRed() : AppStyles::mutedText());
    const int playSize = Theme::px(20);
    const int playX = rtl ? row.left() + Theme::px(12) : row.right() - Theme::px(12) - playSize;
    AppIcons::paint(painter, AppIcon::play, QRectF(playX, row.center().y() - playSize / 2.0, playSize, playSize),
        AppStyles::accent());

    QFont font = painter.font();
    font.setPixelSize(Theme::px(14));
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(current ? AppStyles::accent() : AppStyles::lightText());
    // The name fills what lies between logo and heart, whichever is on the left. In a
    // left-to-right row from 0 to 299, at one pixel to the unit, the logo ends at 46 and the heart
    // starts at 233, so the name runs from 58 to 223.
    const int textStart = rtl ? heart.right() + Theme::px(10) : int(logoBox.right()) + Theme::px(12);
    const int textEnd = rtl ? int(logoBox.left()) - Theme::px(12) : heart.left() - Theme::px(10);
    // In a very narrow row the end can fall before the start; the width then becomes zero instead
    // of negative.
    const QRect textBox(textStart, row.top(), std::max(0, textEnd - textStart), row.height());
    // Beside the logo: the alignment is absolute, as the painter would otherwise mirror it a second time and put
    // the name against the heart. The name itself runs in its own script's direction, its ellipsis at its end.
    const QString& label = m_model.label(index.row());
    painter.save();
    painter.setLayoutDirection(textDirection(label));
    painter.drawText(textBox, Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
        QFontMetrics(font).elidedText(label, Qt::ElideRight, textBox.width()));
    painter.restore();
}
