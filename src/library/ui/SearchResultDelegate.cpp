/*
 * Paints a hit straight from the model's roles, with no widget per row. One helper places the
 * boxes from the row's leading edge and mirrors them, so the painting code is the same in both
 * directions. The picture comes from PosterImages, and a null pixmap falls back to the kind's
 * icon.
 */
#include "library/ui/SearchResultDelegate.h"

#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"
#include "library/search/SearchResult.h"
#include "library/ui/SearchResultModel.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int gap = 12;
constexpr int sidePadding = 12;
constexpr int playSize = 22;
constexpr qreal radius = 10;

// The default also takes SearchType::all, which therefore looks like a movie; kindColor and the
// screen's openResult treat it the same way.
AppIcon kindIcon(SearchType type)
{
    switch (type) {
    case SearchType::live:
        return AppIcon::liveTv;
    case SearchType::series:
        return AppIcon::tv;
    default:
        return AppIcon::movie;
    }
}

// The kinds keep apart at a glance: live in the live red, movies in the accent, series in amber.
QColor kindColor(SearchType type)
{
    const Theme& look = theme();
    switch (type) {
    case SearchType::live:
        return look.color.live;
    case SearchType::series:
        return look.color.warning;
    default:
        return look.color.accent;
    }
}

} // namespace

SearchResultDelegate::SearchResultDelegate(PosterImages& posters, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_posters(posters)
{
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight);
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Theme& look = theme();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    const QRect row = option.rect.adjusted(4, 3, -4, -3);
    // A row stays selected after the list loses the focus, so both flags are needed to keep the
    // frame off an unfocused list.
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
    if (focused) {
        QColor tint = look.color.accent;
        tint.setAlphaF(0.14);
        painter->setPen(QPen(look.color.accent, 2));
        painter->setBrush(tint);
        painter->drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), radius, radius);
    }

    // Lays a box out from the leading edge: mirrored in a right-to-left layout.
    auto place = [&](int fromStart, int width, int top, int height) {
        // right() is the last pixel inside the rectangle, hence the + 1. In a 300-wide row from x
        // 4, the picture starts at 4 + 12 = 16, or mirrored at 303 - 12 - 40 + 1 = 252, with 12
        // pixels outside it either way.
        const int x = rightToLeft ? row.right() - fromStart - width + 1 : row.left() + fromStart;
        return QRect(x, top, width, height);
    };

    const auto type = SearchType(index.data(SearchResultModel::typeRole).toInt());
    const QRect picture = place(sidePadding, pictureWidth, row.center().y() - pictureHeight / 2, pictureHeight);
    QPainterPath clip;
    clip.addRoundedRect(picture, 6, 6);
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The picture is asked for in device pixels, 80 × 100 at a ratio of 2, and drawn into the 40 ×
    // 50 box so it stays sharp.
    const QPixmap poster
        = m_posters.poster(index.data(SearchResultModel::imageRole).toString(), picture.size() * ratio);
    painter->fillPath(clip, look.color.card);
    if (!poster.isNull()) {
        painter->setClipPath(clip);
        painter->drawPixmap(picture, poster);
        painter->setClipping(false);
    } else {
        const int side = 24;
        // center() rounds down in an even-sized box; the + 1 evens out the icon's margins, 8 and 8
        // for 24 in 40.
        const QRect iconBox(picture.center().x() - side / 2 + 1, picture.center().y() - side / 2 + 1, side, side);
        painter->drawPixmap(iconBox, AppIcons::pixmap(kindIcon(type), side, kindColor(type), ratio));
    }

    const int textStart = sidePadding + pictureWidth + gap;
    // The text takes what the picture and the play mark leave: 300 - 64 - 12 - 22 - 12 = 190 in a
    // 300-wide row. Longer text is cut with an ellipsis.
    const int textWidth = row.width() - textStart - gap - playSize - sidePadding;
    const QFont nameFont = look.text.bodyLarge.withWeight(600).font(option.font);
    const QFont labelFont = look.text.label.font(option.font);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics labelMetrics(labelFont);
    const int textHeight = nameMetrics.height() + 2 + labelMetrics.height();
    const int top = row.center().y() - textHeight / 2;
    // Absolute: the painter follows the layout direction, and the boxes are already mirrored.
    const Qt::Alignment align = (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    painter->setFont(nameFont);
    painter->setPen(look.color.lightText);
    painter->drawText(place(textStart, textWidth, top, nameMetrics.height()), align,
        nameMetrics.elidedText(index.data(SearchResultModel::nameRole).toString(), Qt::ElideRight, textWidth));
    painter->setFont(labelFont);
    painter->setPen(kindColor(type));
    painter->drawText(place(textStart, textWidth, top + nameMetrics.height() + 2, labelMetrics.height()), align,
        labelMetrics.elidedText(index.data(SearchResultModel::labelRole).toString(), Qt::ElideRight, textWidth));

    const QRect play = place(row.width() - sidePadding - playSize, playSize, row.center().y() - playSize / 2, playSize);
    painter->drawPixmap(
        play, AppIcons::pixmap(AppIcon::play, playSize, focused ? look.color.accent : look.color.mutedText, ratio));
    painter->restore();
}
