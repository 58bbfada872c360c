#pragma once

#include "core/ui/controls/PosterGridView.h"

class MovieGridModel;
class PosterImages;

// The Movies tab's posters, however many movies there are (only the tiles in sight are painted). The arrows move
// the focused tile (a 2-pixel accent border) and leave the view at its edges for the window's directional focus.
// Select or Enter opens the focused movie, and so does a click; the arrow towards the sidebar on every sixth tile
// asks for the first category. Scrolling to within 600 pixels of the end asks for more.
class MovieGridView : public PosterGridView
{
    Q_OBJECT
public:
    static constexpr int nearEnd = 600;
    // The tiles whose arrow towards the sidebar asks for the first category: every sixth, in both layouts.
    static constexpr int sidebarStride = 6;

    MovieGridView(MovieGridModel& model, PosterImages& posters, QWidget* parent = nullptr);

Q_SIGNALS:
    void movieActivated(int row);
    void sidebarRequested();
    void nearEndReached();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void setTileSize(QSize size) override;

private:
    void checkNearEnd();

    MovieGridModel& m_model;
};
