#pragma once

#include <QStyledItemDelegate>

class PosterImages;

// Paints one poster tile: the poster cropped to fill (a film placeholder while it loads or when there is none),
// five stars when the rating is neither empty nor "0" (star i filled when i < rating / 2), and the name in at
// most two lines. The focused tile has a 2-pixel accent border and a glow.
class MovieTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    MovieTileDelegate(PosterImages& posters, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void setTileSize(QSize size) { m_tileSize = size; }

private:
    PosterImages& m_posters;
    QSize m_tileSize { 120, 218 };
};
