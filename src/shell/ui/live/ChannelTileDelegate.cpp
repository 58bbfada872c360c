#include "shell/ui/live/ChannelTileDelegate.h"

#include "core/ui/AppStyles.h"
#include "core/ui/artwork/PosterImages.h"
#include "core/ui/Theme.h"
#include "shell/ui/live/ChannelListModel.h"
#include "shell/ui/kit/TvGlyphs.h"

#include <QListView>
#include <QPainter>

namespace {

constexpr int gridLogo = 34;
constexpr int listLogo = 36;
constexpr int heartSize = 22;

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
    return m_grid ? m_cell : QSize(m_cell.width(), 56);
}

QRect ChannelTileDelegate::heartRect(const QRect& itemRect) const
{
    const bool rtl = m_view->layoutDirection() == Qt::RightToLeft;
    if (m_grid) {
        const QRect tile = itemRect.adjusted(tileInset, tileInset, -tileInset, -tileInset);
        const int x = rtl ? tile.left() + 6 : tile.right() - 6 - heartSize;
        return QRect(x, tile.top() + 6, heartSize, heartSize);
    }
    // The row ends with the heart and then the play mark.
    const int x = rtl ? itemRect.left() + 44 : itemRect.right() - 44 - heartSize;
    return QRect(x, itemRect.center().y() - heartSize / 2, heartSize, heartSize);
}

void ChannelTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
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
    if (current)
        AppStyles::paintShadows(painter, tile, 14, AppStyles::focusGlow());
    painter.setPen(current ? QPen(AppStyles::accent(), 2) : QPen(AppStyles::outline(), 1));
    painter.setBrush(AppStyles::surface());
    painter.drawRoundedRect(tile.adjusted(1, 1, -1, -1), 14, 14);

    const QString& label = m_model.label(index.row());
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setWeight(current ? QFont::DemiBold : QFont::Medium);
    const QFontMetrics metrics(font);
    const int textWidth = int(tile.width()) - 16;
    const QString text = TvGlyphs::elideLines(label, font, textWidth, 2);
    const int textHeight = metrics.lineSpacing() * (text.contains(QLatin1Char('\n')) ? 2 : 1);
    const int block = gridLogo + 8 + textHeight;
    const qreal top = tile.center().y() - block / 2.0;
    const QRectF logoBox(tile.center().x() - gridLogo / 2.0, top, gridLogo, gridLogo);
    const QPixmap logo = m_logos.logo(channel.icon, gridLogo);
    if (!logo.isNull())
        painter.drawPixmap(
            QPointF(logoBox.center().x() - logo.width() / 2.0, logoBox.center().y() - logo.height() / 2.0), logo);
    else
        TvGlyphs::paintTv(painter, logoBox, AppStyles::mutedText());
    painter.setFont(font);
    painter.setPen(current ? AppStyles::accent() : AppStyles::lightText());
    painter.drawText(
        QRectF(tile.left() + 8, top + gridLogo + 8, textWidth, textHeight), Qt::AlignHCenter | Qt::AlignTop, text);

    const bool favorite = m_isFavorite(channel.streamId);
    TvGlyphs::paintHeart(painter, heartRect(cell), favorite ? heartRed() : AppStyles::mutedText(), favorite);
}

void ChannelTileDelegate::paintRow(QPainter& painter, const QRect& row, const QModelIndex& index, bool current) const
{
    const LiveChannel& channel = m_model.channelAt(index.row());
    const bool rtl = m_view->layoutDirection() == Qt::RightToLeft;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(row).adjusted(0, 1, 0, -1);
    if (index.row() % 2 == 0) {
        QColor shade = AppStyles::lightText();
        shade.setAlphaF(0.04);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(box, 10, 10);
    }
    if (current) {
        painter.setPen(QPen(AppStyles::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 10, 10);
    }
    const int logoX = rtl ? row.right() - 10 - listLogo : row.left() + 10;
    const QRectF logoBox(logoX, row.center().y() - listLogo / 2.0, listLogo, listLogo);
    const QPixmap logo = m_logos.logo(channel.icon, listLogo);
    if (!logo.isNull())
        painter.drawPixmap(
            QPointF(logoBox.center().x() - logo.width() / 2.0, logoBox.center().y() - logo.height() / 2.0), logo);
    else
        TvGlyphs::paintTv(painter, logoBox.adjusted(6, 6, -6, -6), AppStyles::mutedText());

    const QRect heart = heartRect(row);
    const bool favorite = m_isFavorite(channel.streamId);
    TvGlyphs::paintHeart(painter, heart, favorite ? heartRed() : AppStyles::mutedText(), favorite);
    const int playX = rtl ? row.left() + 12 : row.right() - 12 - 20;
    TvGlyphs::paintPlay(painter, QRectF(playX, row.center().y() - 10, 20, 20), AppStyles::accent());

    QFont font = painter.font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(current ? AppStyles::accent() : AppStyles::lightText());
    const int textStart = rtl ? heart.right() + 10 : int(logoBox.right()) + 12;
    const int textEnd = rtl ? int(logoBox.left()) - 12 : heart.left() - 10;
    const QRect textBox(textStart, row.top(), std::max(0, textEnd - textStart), row.height());
    painter.drawText(textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
        QFontMetrics(font).elidedText(m_model.label(index.row()), Qt::ElideRight, textBox.width()));
}
