#include "core/ui/controls/PosterGridView.h"

#include "core/ui/controls/PlainListLook.h"
#include "core/ui/focus/DirectionalFocus.h"

#include <QScrollBar>

PosterGridView::PosterGridView(QWidget* parent)
    : QListView(parent)
{
    // Its rows are rows of tiles: Left or Right past a row's end stays in the grid rather than slip to the
    // controls above or below it.
    DirectionalFocus::markRegion(this);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    applyPlainListLook(*this);
}

void PosterGridView::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    layoutTiles();
}

int PosterGridView::focusedIndex() const
{
    return hasFocus() && currentIndex().isValid() ? currentIndex().row() : -1;
}

void PosterGridView::focusFirst()
{
    if (!model() || model()->rowCount() == 0)
        return;
    setCurrentIndex(model()->index(0, 0));
    setFocus(Qt::OtherFocusReason);
}

void PosterGridView::layoutTiles()
{
    const int rowGap = m_wide ? 16 : 12;
    const int columnGap = m_wide ? 12 : 8;
    const qreal aspect = m_wide ? 0.55 : 0.6;
    const int margin = 8;
    // The scroll bar's room is kept whether or not it shows, so a page that grows long does not reflow.
    const int usable = viewport()->width() - 2 * margin - verticalScrollBar()->sizeHint().width();
    const int count = columns();
    const int tileWidth = qMax(40, (usable - (count - 1) * columnGap) / count);
    const int tileHeight = int(tileWidth / aspect);
    setTileSize(QSize(tileWidth, tileHeight));
    setSpacing(0);
    setViewportMargins(margin, margin, 0, 0);
    setGridSize(QSize(tileWidth + columnGap, tileHeight + rowGap));
    verticalScrollBar()->setSingleStep(tileHeight / 4);
    doItemsLayout();
}

void PosterGridView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    layoutTiles();
}

void PosterGridView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
    viewport()->update();
}

void PosterGridView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}
