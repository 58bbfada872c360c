#pragma once

#include <QListView>

class ChannelListModel;
class PosterImages;
class ChannelTileDelegate;

// The channels of live TV as one view that paints only the items in sight, however many there are: a grid of
// five columns when wide, a list when narrow. It is one focus stop; the arrows move its current item and leave
// it at its edges for the window's directional focus. Select or Enter opens the current channel; the arrow
// towards the sidebar on the first column asks for the sidebar. A click on a heart toggles the favorite (the
// heart takes no keyboard focus), a click elsewhere opens the channel.
class ChannelView : public QListView
{
    Q_OBJECT
public:
    static constexpr int columns = 5;
    static constexpr int gridGap = 12;
    static constexpr int gridMargin = 16;
    static constexpr int listMargin = 12;
    static constexpr qreal tileAspect = 1.1; // width over height

    ChannelView(ChannelListModel& model, PosterImages& logos, std::function<bool(qint64)> isFavorite,
        QWidget* parent = nullptr);

    void setGrid(bool grid);
    bool isGrid() const { return m_grid; }
    // The current item's row, or -1.
    int currentRow() const;
    // The row drawn with the focus ring, or -1: the current item, and only while the view holds the focus, so
    // that a highlight on screen always means that Select opens that channel.
    int focusShownRow() const;
    QRect heartRectOf(int row) const;

Q_SIGNALS:
    void channelActivated(int row);
    void heartClicked(int row);
    void sidebarRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateGeometryOfItems();

    ChannelListModel& m_model;
    ChannelTileDelegate* m_delegate;
    bool m_grid = true;
    QPersistentModelIndex m_pressed;
    bool m_pressedHeart = false;
};
