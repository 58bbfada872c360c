#pragma once

#include <QListView>

// A grid of painted poster tiles (no widget per tile) that lays itself out for the wide and narrow layouts: 6
// columns wide, 2 narrow; 16 pixels between rows and 12 between columns wide, 12 and 8 narrow; a tile 0.55
// (wide) or 0.6 (narrow) as wide as it is high. It is one focus stop whose current tile shows the focus. The
// grids built on it decide what their keys do and paint the tiles in their delegate.
class PosterGridView : public QListView
{
    Q_OBJECT

public:
    explicit PosterGridView(QWidget* parent = nullptr);

    void setWide(bool wide);
    bool isWide() const { return m_wide; }
    int columns() const { return m_wide ? 6 : 2; }
    // The focused tile's row, or -1 while the grid has no focus.
    int focusedIndex() const;
    // Gives the grid the focus on its first tile.
    void focusFirst();

protected:
    // Tells the delegate the size of one tile; called at every layout.
    virtual void setTileSize(QSize size) = 0;
    void layoutTiles();

    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_wide = true;
};
