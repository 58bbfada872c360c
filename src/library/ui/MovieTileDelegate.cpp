/*
 * Paints one movie tile: the poster or a placeholder, an optional row of five stars, the name in
 * up to two lines and the focus border. The heights of the stars and the name are worked out first
 * and the poster takes what is left, so the parts fill a tile of fixed size. Texts and the
 * poster's address come from the model's roles, while the picture comes from the poster store and
 * may be missing at first.
 */
#include "library/ui/MovieTileDelegate.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"
#include "core/ui/controls/TextDirection.h"
#include "library/details/MovieDetailsTexts.h"
#include "library/ui/MovieGridModel.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// Sets both the height that paint reserves and the number of lines drawName draws, so the two
// agree.
constexpr int nameLines = 2;
int starRow()
{
    return Theme::px(16);
}

constexpr qreal radius = 10;

// The name in at most two lines, the last one elided.
void drawName(QPainter* painter, const QRect& box, const QString& text, const QFont& font)
{
    // The side is read before the painter's direction is changed to that of the text, since
    // afterwards it would no longer tell the page's direction.
    const QFontMetrics metrics(font);
    // The lines start on the page's reading side; the name runs in its own script's direction, so a Latin name
    // on an Arabic page ends in its ellipsis rather than starts with it.
    const Qt::Alignment start = painter->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter->save();
    painter->setLayoutDirection(textDirection(text));
    QTextLayout layout(text, font);
    layout.beginLayout();
    int y = box.top();
    for (int line = 0; line < nameLines; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        // The width decides where the line breaks, so it must be set before the line's start and
        // length are read.
        textLine.setLineWidth(box.width());
        QString part = text.mid(textLine.textStart(), textLine.textLength());
        // When text remains after the last line, everything from that line's start is elided as
        // one string, so the ellipsis stands where the box ends and not at a word break.
        if (line == nameLines - 1 && textLine.textStart() + textLine.textLength() < text.size())
            part = metrics.elidedText(text.mid(textLine.textStart()), Qt::ElideRight, box.width());
        // AlignAbsolute keeps the painter's direction from mirroring left and right. Trimming
        // drops the space at the line break, which would push a right-aligned line off the edge.
        painter->drawText(QRect(box.left(), y, box.width(), metrics.height()),
            Qt::AlignAbsolute | start | Qt::AlignVCenter, part.trimmed());
        y += metrics.height();
    }
    layout.endLayout();
    painter->restore();
}

} // namespace

MovieTileDelegate::MovieTileDelegate(PosterImages& posters, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_posters(posters)
{
}

QSize MovieTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Each item gets the same size whatever its name or rating; paint fits the contents into it.
    return m_tileSize;
}

void MovieTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Theme& look = theme();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect tile(option.rect.topLeft(), m_tileSize);
    const QFont nameFont = look.text.caption.withSize(12).font(option.font);
    const int textHeight = QFontMetrics(nameFont).height() * nameLines + 4;
    const int rating = MovieDetailsTexts::providerStars(index.data(MovieGridModel::ratingRole).toString());
    // A negative rating means no star row, and the poster grows by its height. With a tile 240
    // high, a 15-pixel font and a 16-pixel star row, the text takes 34 and the poster 184, or 200
    // without stars.
    const int below = textHeight + (rating >= 0 ? starRow() : 0) + 6;
    const QRect posterRect(tile.left(), tile.top(), tile.width(), qMax(20, tile.height() - below));

    QPainterPath clip;
    clip.addRoundedRect(posterRect, radius, radius);
    const QString url = index.data(MovieGridModel::iconRole).toString();
    // The size is asked for in device pixels, so the poster stays sharp on a scaled screen;
    // drawing fits it back into the rectangle.
    const QPixmap poster = m_posters.poster(url, posterRect.size() * painter->device()->devicePixelRatioF());
    if (!poster.isNull()) {
        painter->setClipPath(clip);
        painter->drawPixmap(posterRect, poster);
        // Ends the clip to the poster's rounded shape, which would otherwise cut off the stars,
        // the name and the focus border.
        painter->setClipping(false);
    } else {
        painter->fillPath(clip, look.color.card);
        // A film frame: the placeholder while the poster loads or when there is none.
        const int side = qMin(posterRect.width(), posterRect.height()) / 3;
        const QRect frame(posterRect.center().x() - side / 2, posterRect.center().y() - side / 3, side, side * 2 / 3);
        painter->setPen(QPen(look.color.mutedText, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(frame, 3, 3);
        painter->drawLine(frame.left() + side / 4, frame.top(), frame.left() + side / 4, frame.bottom());
        painter->drawLine(frame.right() - side / 4, frame.top(), frame.right() - side / 4, frame.bottom());
    }

    // The gap is the 6 already counted in the height below the poster; change both together.
    int y = posterRect.bottom() + 6;
    if (rating >= 0) {
        QFont starFont = nameFont;
        starFont.setPixelSize(Theme::px(12));
        painter->setFont(starFont);
        const int step = 13;
        const bool rightToLeft = option.direction == Qt::RightToLeft;
        for (int i = 0; i < 5; ++i) {
            painter->setPen(i < rating ? look.color.warning : look.color.outline);
            // The stars fill from the reading side: a rating of 3 colours the three leftmost, or
            // the three rightmost in a right-to-left layout.
            const int x = rightToLeft ? tile.right() - (i + 1) * step : tile.left() + i * step;
            painter->drawText(QRect(x, y, step, starRow()), Qt::AlignCenter, QStringLiteral("★"));
        }
        y += starRow();
    }
    painter->setFont(nameFont);
    painter->setPen(look.color.lightText);
    drawName(painter, QRect(tile.left() + 2, y, tile.width() - 4, textHeight),
        applyNameRules(index.data(MovieGridModel::nameRole).toString()), nameFont);

    // Both states are needed, so a selected tile loses its border when the view loses focus.
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
    if (focused) {
        for (const BoxShadow& glow : AppStyles::focusGlow()) {
            QColor halo = glow.color;
            painter->setPen(QPen(halo, 2 + glow.blur / 3));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(posterRect).adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
        }
        painter->setPen(QPen(look.color.accent, 2));
        painter->setBrush(Qt::NoBrush);
        // A 2-pixel pen centred 1 pixel outside the poster touches its edge without covering it,
        // and lies over the glow drawn before.
        painter->drawRoundedRect(QRectF(posterRect).adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
    painter->restore();
}
