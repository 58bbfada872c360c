#include "shell/ui/live/ChannelView.h"

#include "core/ui/artwork/PosterImages.h"
#include "core/ui/focus/TvKeys.h"
#include "shell/ui/live/ChannelListModel.h"
#include "shell/ui/live/ChannelTileDelegate.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

ChannelView::ChannelView(
    ChannelListModel& model, PosterImages& logos, std::function<bool(qint64)> isFavorite, QWidget* parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(new ChannelTileDelegate(model, logos, std::move(isFavorite), this))
{
    setModel(&model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    connect(&logos, &PosterImages::ready, viewport(), [this] { viewport()->update(); });
    setGrid(true);
}

void ChannelView::setGrid(bool grid)
{
    m_grid = grid;
    m_delegate->setGrid(grid);
    if (grid) {
        setViewMode(QListView::IconMode);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setSpacing(0);
        const int edge = gridMargin - ChannelTileDelegate::tileInset;
        setViewportMargins(edge, 0, edge, 0);
    } else {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        setSpacing(0);
        setViewportMargins(listMargin, 0, listMargin, 0);
    }
    // IconMode turns movement back on.
    setMovement(QListView::Static);
    updateGeometryOfItems();
}

void ChannelView::updateGeometryOfItems()
{
    const int width = viewport()->width();
    if (m_grid) {
        // Five tiles with a gap of 12 between them: every cell carries half a gap on each side. A left-to-right
        // list view lays its items out in the width that leaves room for its vertical scroll bar, shown or not,
        // so the cells are cut from that width; cut from the viewport's, the fifth would wrap to the next row.
        const bool barOverlaps
            = style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, verticalScrollBar()) != 0;
        const int barRoom = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !barOverlaps
            ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar())
            : 0;
        const int layoutWidth = maximumViewportSize().width() - barRoom;
        const int cellWidth = std::max(40, layoutWidth / columns);
        const int tileWidth = cellWidth - 2 * ChannelTileDelegate::tileInset;
        const int cellHeight = int(tileWidth / tileAspect) + 2 * ChannelTileDelegate::tileInset;
        m_delegate->setCellSize(QSize(cellWidth, cellHeight));
        setGridSize(QSize(cellWidth, cellHeight));
        verticalScrollBar()->setSingleStep(cellHeight / 4);
    } else {
        m_delegate->setCellSize(QSize(std::max(40, width), 56));
        setGridSize(QSize());
        verticalScrollBar()->setSingleStep(14);
    }
}

void ChannelView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    updateGeometryOfItems();
}

int ChannelView::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int ChannelView::focusShownRow() const
{
    return hasFocus() ? currentRow() : -1;
}

void ChannelView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    viewport()->update();
}

void ChannelView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

QRect ChannelView::heartRectOf(int row) const
{
    return m_delegate->heartRect(visualRect(m_model.index(row)));
}

void ChannelView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    // The highlight follows the current item: both tiles repaint.
    if (previous.isValid())
        update(previous);
    if (current.isValid())
        update(current);
}

void ChannelView::keyPressEvent(QKeyEvent* event)
{
    if (TvKeys::isActivation(event)) {
        event->accept();
        if (!event->isAutoRepeat() && currentIndex().isValid())
            Q_EMIT channelActivated(currentIndex().row());
        return;
    }
    const auto direction = TvKeys::arrowDirection(event);
    if (!direction) {
        QListView::keyPressEvent(event);
        return;
    }
    const int row = currentRow();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const FocusDirection towardsSidebar = rtl ? FocusDirection::right : FocusDirection::left;
    if (m_grid && row >= 0 && row % columns == 0 && *direction == towardsSidebar) {
        event->accept();
        Q_EMIT sidebarRequested();
        return;
    }
    if (row < 0) {
        if (m_model.rowCount() > 0) {
            setCurrentIndex(m_model.index(0));
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    // Moves within the view; at its edges the key goes on to the window, which moves the focus out.
    int target = row;
    const int count = m_model.rowCount();
    const int step = m_grid ? columns : 1;
    switch (*direction) {
    case FocusDirection::up:
        target = row - step;
        break;
    case FocusDirection::down:
        target = row + step;
        // The last row may be short: Down from above it lands on its last tile.
        if (m_grid && target >= count && row / columns < (count - 1) / columns)
            target = count - 1;
        break;
    case FocusDirection::left:
    case FocusDirection::right: {
        if (!m_grid) {
            target = -1;
            break;
        }
        const bool forward = (*direction == FocusDirection::right) != rtl;
        target = forward ? row + 1 : row - 1;
        // Left and right stay within the row.
        if (target < 0 || target >= count || target / columns != row / columns)
            target = -1;
        break;
    }
    }
    if (target < 0 || target >= count) {
        // Past the far side of the channels nothing of this screen lies; the nearest control that way would be
        // the home's tab bar, far below.
        const bool sideways = *direction == FocusDirection::left || *direction == FocusDirection::right;
        if (sideways && *direction != towardsSidebar) {
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    event->accept();
    setCurrentIndex(m_model.index(target));
    scrollTo(m_model.index(target));
}

void ChannelView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressed = index;
    m_pressedHeart = index.isValid() && heartRectOf(index.row()).contains(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        event->accept();
        return;
    }
    if (!m_pressedHeart) {
        setFocus(Qt::MouseFocusReason);
        setCurrentIndex(index);
    }
    event->accept();
}

void ChannelView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    event->accept();
    if (event->button() != Qt::LeftButton || !index.isValid() || index != m_pressed)
        return;
    if (m_pressedHeart && heartRectOf(index.row()).contains(event->position().toPoint()))
        Q_EMIT heartClicked(index.row());
    else if (!m_pressedHeart)
        Q_EMIT channelActivated(index.row());
}

void ChannelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is two clicks: the first already opened the channel.
    event->accept();
}
