/*
 * Turns keys, clicks and scrolling over the poster grid into signals for its owner. The model
 * supplies the rows and the tile delegate paints them; a key press either moves the current index,
 * emits a signal or is ignored so that it travels on. Scroll bar changes lead to the request for
 * more movies, and the rows added by the answer change the range and run the same check again.
 */
#include "library/ui/MovieGridView.h"

#include "core/ui/artwork/PosterImages.h"
#include "core/ui/focus/TvKeys.h"
#include "library/ui/MovieGridModel.h"
#include "library/ui/MovieTileDelegate.h"

#include <QKeyEvent>
#include <QScrollBar>

MovieGridView::MovieGridView(MovieGridModel& model, PosterImages& posters, QWidget* parent)
    : PosterGridView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("movieGrid"));
    setModel(&model);
    setItemDelegate(new MovieTileDelegate(posters, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(false);
    // A poster that arrives repaints the viewport, and the delegate then asks for its picture
    // again.
    connect(&posters, &PosterImages::ready, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MovieGridView::checkNearEnd);
    // A list too short to scroll does not change the bar's value, so the range is watched as well.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &MovieGridView::checkNearEnd);
    // Appended pages do not reset the model, so they keep the scroll position; a replaced list
    // starts at the top.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        scrollToTop();
        layoutTiles();
    });
    layoutTiles();
}

void MovieGridView::setTileSize(QSize size)
{
    // The cast is unchecked: the delegate must stay the MovieTileDelegate set in the constructor.
    static_cast<MovieTileDelegate*>(itemDelegate())->setTileSize(size);
}

void MovieGridView::checkNearEnd()
{
    const QScrollBar* bar = verticalScrollBar();
    // With a maximum of 2000 this holds from 1400 on and emits at each change there, so the
    // receiver must tolerate repeats.
    if (m_model.rowCount() > 0 && bar->value() >= bar->maximum() - nearEnd)
        Q_EMIT nearEndReached();
}

void MovieGridView::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    const int count = m_model.rowCount();
    if (TvKeys::isActivation(event)) {
        // A held key opens the movie once; its repeats are still accepted below, so they go no
        // further.
        if (!event->isAutoRepeat() && row >= 0)
            Q_EMIT movieActivated(row);
        event->accept();
        return;
    }
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int towardsSidebar = rightToLeft ? Qt::Key_Right : Qt::Key_Left;
    const int awayFromSidebar = rightToLeft ? Qt::Key_Left : Qt::Key_Right;
    const int columnCount = columns();
    int next = -1;
    if (event->key() == towardsSidebar) {
        // Every sixth tile starts a wide row and goes to the first category; in the narrow grid the other tiles
        // of the first column leave the view for the nearest category beside them.
        if (row >= 0 && row % sidebarStride == 0) {
            Q_EMIT sidebarRequested();
            event->accept();
            return;
        }
        next = row % columnCount == 0 ? -1 : row - 1;
    } else if (event->key() == awayFromSidebar) {
        next = (row + 1 < count && (row + 1) % columnCount != 0) ? row + 1 : -1;
    } else if (event->key() == Qt::Key_Up) {
        next = row - columnCount;
    } else if (event->key() == Qt::Key_Down) {
        // Above a shorter last row, Down lands on the last movie. With 6 columns and 14 movies,
        // row 10 would give 16, so it goes to 13; row 12 is already in the last line and leaves
        // the view.
        next = row + columnCount < count ? row + columnCount
                                         : (row / columnCount < (count - 1) / columnCount ? count - 1 : -1);
    } else {
        QListView::keyPressEvent(event);
        return;
    }
    if (next < 0 || next >= count) {
        // The edge: the window's directional focus takes it on.
        event->ignore();
        return;
    }
    setCurrentIndex(m_model.index(next));
    scrollTo(m_model.index(next));
    event->accept();
}

void MovieGridView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        Q_EMIT movieActivated(index.row());
}
