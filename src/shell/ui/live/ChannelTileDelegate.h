#pragma once

#include <QStyledItemDelegate>

#include <functional>

class ChannelListModel;
class PosterImages;
class QListView;

// Paints one channel of the live TV views: a grid tile (wide: logo, name on up to two lines, heart in the
// corner) or a list row (narrow: shaded every other row, logo, name, heart, play mark). The tile of the view's
// current index carries the focus ring while the view holds the focus, and only then: a ring left behind on a
// view without the focus would promise that Select opens a channel when it acts on another control.
class ChannelTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Room between a grid cell's edge and its tile.
    static constexpr int tileInset = 6;

    ChannelTileDelegate(
        const ChannelListModel& model, PosterImages& logos, std::function<bool(qint64)> isFavorite, QListView* view);

    void setGrid(bool grid) { m_grid = grid; }
    bool isGrid() const { return m_grid; }
    void setCellSize(QSize size) { m_cell = size; }

    // Where the heart of an item lies within its visual rectangle.
    QRect heartRect(const QRect& itemRect) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintTile(QPainter& painter, const QRect& cell, const QModelIndex& index, bool current) const;
    void paintRow(QPainter& painter, const QRect& row, const QModelIndex& index, bool current) const;

    const ChannelListModel& m_model;
    PosterImages& m_logos;
    std::function<bool(qint64)> m_isFavorite;
    QListView* m_view;
    bool m_grid = true;
    QSize m_cell { 160, 145 };
};
