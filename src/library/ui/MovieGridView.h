#pragma once

#include <QListView>

class MovieGridModel;
class PosterImages;

// The Movies tab's posters as one view that paints only the tiles in sight, however many movies there are: 6
// columns wide, 2 narrow; a tile is 0.55 (wide) or 0.6 (narrow) as wide as it is high. It is one focus stop:
// the arrows move the focused tile (a 2-pixel accent border) and leave the view at its edges for the window's
// directional focus. Select or Enter opens the focused movie, and so does a click; the arrow towards the
// sidebar on every sixth tile asks for the first category. Scrolling to within 600 pixels of the end asks for more.
class MovieGridView : public QListView
{
    Q_OBJECT
public:
    static constexpr int nearEnd = 600;
    // The tiles whose arrow towards the sidebar asks for the first category: every sixth, in both layouts.
    static constexpr int sidebarStride = 6;

    MovieGridView(MovieGridModel& model, PosterImages& posters, QWidget* parent = nullptr);

    void setWide(bool wide);
    bool isWide() const { return m_wide; }
    int columns() const { return m_wide ? 6 : 2; }
    // The focused tile's row, or -1 while the view has no focus.
    int focusedIndex() const;
    void focusFirst();

Q_SIGNALS:
    void movieActivated(int row);
    void sidebarRequested();
    void nearEndReached();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void updateGrid();
    void checkNearEnd();

    MovieGridModel& m_model;
    bool m_wide = true;
};
