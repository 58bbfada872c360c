#pragma once

#include <QStyledItemDelegate>

class PosterImages;

// One hit of the search screen: a 40 × 50 picture (the hit's artwork cropped to fill, or its kind's icon when
// it has none or it failed), the name on one line, the label under it in the kind's colour, and a play mark at
// the end. The focused row is tinted and framed in the accent colour. Mirrored right to left.
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 66;
    static constexpr int pictureWidth = 40;
    static constexpr int pictureHeight = 50;

    explicit SearchResultDelegate(PosterImages& posters, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PosterImages& m_posters;
};
