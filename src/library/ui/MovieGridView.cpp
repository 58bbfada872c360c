#include "library/ui/MovieGridView.h"

#include "core/ui/PosterImages.h"
#include "core/ui/TvKeys.h"
#include "library/ui/MovieGridModel.h"
#include "library/ui/MovieTileDelegate.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace {

MovieTileDelegate* delegateOf(const QListView* view)
{
    return static_cast<MovieTileDelegate*>(view->itemDelegate());
}

} // namespace

MovieGridView::MovieGridView(MovieGridModel& model, PosterImages& posters, QWidget* parent)
    : QListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("movieGrid"));
    setModel(&model);
    setItemDelegate(new MovieTileDelegate(posters, this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(&posters, &PosterImages::ready, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MovieGridView::checkNearEnd);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &MovieGridView::checkNearEnd);
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        scrollToTop();
        updateGrid();
    });
    updateGrid();
}

void MovieGridView::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    updateGrid();
}

int MovieGridView::focusedIndex() const
{
    return hasFocus() && currentIndex().isValid() ? currentIndex().row() : -1;
}

void MovieGridView::focusFirst()
{
    if (m_model.rowCount() == 0)
        return;
    setCurrentIndex(m_model.index(0));
    setFocus(Qt::OtherFocusReason);
}

void MovieGridView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (!currentIndex().isValid() && m_model.rowCount() > 0)
        setCurrentIndex(m_model.index(0));
}

void MovieGridView::updateGrid()
{
    const int rowGap = m_wide ? 16 : 12;
    const int columnGap = m_wide ? 12 : 8;
    const qreal aspect = m_wide ? 0.55 : 0.6;
    const int margin = 8;
    const int usable = viewport()->width() - 2 * margin - verticalScrollBar()->sizeHint().width();
    const int count = columns();
    const int tileWidth = qMax(40, (usable - (count - 1) * columnGap) / count);
    const int tileHeight = int(tileWidth / aspect);
    delegateOf(this)->setTileSize(QSize(tileWidth, tileHeight));
    setSpacing(0);
    setViewportMargins(margin, margin, 0, 0);
    setGridSize(QSize(tileWidth + columnGap, tileHeight + rowGap));
    doItemsLayout();
}

void MovieGridView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    updateGrid();
}

void MovieGridView::checkNearEnd()
{
    const QScrollBar* bar = verticalScrollBar();
    if (m_model.rowCount() > 0 && bar->value() >= bar->maximum() - nearEnd)
        Q_EMIT nearEndReached();
}

void MovieGridView::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    const int count = m_model.rowCount();
    if (TvKeys::isActivation(event)) {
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
