// How long one arrow press takes to find the next tile on a large channel grid inside a scroll area.
// Run with QT_QPA_PLATFORM=offscreen.
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

// Builds, for three grid sizes, a fresh window whose page holds six columns of tiles in a scroll
// area, then moves focus down repeatedly from the first tile and prints the mean time per move.
// The window is shown and its pending events are handled before the clock starts, so building the
// grid stays out of the figure. Each move starts from whichever widget holds focus after the
// previous one.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppStyles::setAnimationScale(0);
    for (const int count : { 500, 2000, 5000 }) {
        AppWindow window;
        window.resize(1280, 720);
        auto* page = new Page;
        auto* layout = new QVBoxLayout(page);
        auto* area = new TvScrollArea;
        auto* content = new QWidget;
        auto* grid = new QGridLayout(content);
        constexpr int columns = 6;
        QList<FocusableTile*> tiles;
        for (int i = 0; i < count; ++i) {
            auto* tile = new FocusableTile(new QLabel(QString::number(i)), {});
            tile->setFixedHeight(90);
            // Fills the grid row by row: tile 8 lands in row 1, column 2.
            grid->addWidget(tile, i / columns, i % columns);
            tiles.append(tile);
        }
        area->setWidget(content);
        layout->addWidget(area);
        window.navigator().replaceBase(page);
        window.show();
        QApplication::processEvents();

        tiles.first()->setFocus();
        constexpr int presses = 100;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < presses; ++i)
            DirectionalFocus::move(page, QApplication::focusWidget(), FocusDirection::down);
        // Nanoseconds become milliseconds, then an average: 50,000,000 ns over 100 presses gives
        // 0.5 ms.
        const double ms = timer.nsecsElapsed() / 1e6 / presses;
        std::printf("%5d tiles: %.3f ms per arrow (focus now on tile %d)\n", count, ms,
            int(tiles.indexOf(static_cast<FocusableTile*>(QApplication::focusWidget()))));
    }
    return 0;
}
