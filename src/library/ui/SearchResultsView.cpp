/*
 * Keeps one current row in a flat list and turns keys and clicks into resultActivated with a row
 * number; opening the hit is left to the listener. A model reset moves the current row back to the
 * top. Arrow keys the list has no row for are ignored, so the focus can travel past its edges.
 */
#include "library/ui/SearchResultsView.h"

#include "core/ui/artwork/PosterImages.h"
#include "core/ui/controls/PlainListLook.h"
#include "core/ui/focus/TvKeys.h"
#include "library/ui/SearchResultDelegate.h"
#include "library/ui/SearchResultModel.h"

#include <QKeyEvent>

SearchResultsView::SearchResultsView(SearchResultModel& model, PosterImages& posters, QWidget* parent)
    : QListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("searchResults"));
    setModel(&model);
    setItemDelegate(new SearchResultDelegate(posters, this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    applyPlainListLook(*this);
    // The delegate draws an icon while a picture is null; this repaint lets it ask again once
    // pictures are ready.
    connect(&posters, &PosterImages::ready, viewport(), qOverload<>(&QWidget::update));
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        // New hits start at the top; the first row is the one Enter after typing lands on.
        scrollToTop();
        if (m_model.rowCount() > 0)
            setCurrentIndex(m_model.index(0));
    });
}

bool SearchResultsView::focusFirst()
{
    // A hidden list refuses, so the caller can send the focus elsewhere.
    if (m_model.rowCount() == 0 || !isVisible())
        return false;
    setCurrentIndex(m_model.index(0));
    scrollToTop();
    setFocus(Qt::OtherFocusReason);
    return true;
}

int SearchResultsView::focusedRow() const
{
    return hasFocus() && currentIndex().isValid() ? currentIndex().row() : -1;
}

void SearchResultsView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (!currentIndex().isValid() && m_model.rowCount() > 0)
        setCurrentIndex(m_model.index(0));
}

void SearchResultsView::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (TvKeys::isActivation(event)) {
        // A held key opens the hit once; its repeats are swallowed here.
        if (!event->isAutoRepeat() && row >= 0)
            Q_EMIT resultActivated(row);
        event->accept();
        return;
    }
    const auto direction = TvKeys::arrowDirection(event);
    if (!direction) {
        QListView::keyPressEvent(event);
        return;
    }
    int next = -1;
    if (*direction == FocusDirection::up)
        next = row - 1;
    else if (*direction == FocusDirection::down)
        next = row + 1;
    // Left and Right leave next at -1 and so end up here with the edges: Down on the last of 5
    // rows gives 5, Up on row 0 gives -1. With no current row, Down gives 0 and enters the list.
    if (next < 0 || next >= m_model.rowCount()) {
        // An edge, or sideways: the window's directional focus takes it on.
        event->ignore();
        return;
    }
    setCurrentIndex(m_model.index(next));
    scrollTo(m_model.index(next));
    event->accept();
}

void SearchResultsView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && event->button() == Qt::LeftButton)
        Q_EMIT resultActivated(index.row());
}
