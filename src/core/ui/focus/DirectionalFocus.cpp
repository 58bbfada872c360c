#include "core/ui/focus/DirectionalFocus.h"

#include <QAbstractItemView>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QRectF rectIn(const QWidget* scope, const QWidget* widget)
{
    return QRectF(widget->mapTo(scope, QPoint(0, 0)), widget->size());
}

// Distance from the origin's leading edge to the candidate's trailing edge along the direction; negative
// when they overlap.
qreal gapAlong(const QRectF& from, const QRectF& to, FocusDirection direction)
{
    switch (direction) {
    case FocusDirection::down:
        return to.top() - from.bottom();
    case FocusDirection::up:
        return from.top() - to.bottom();
    case FocusDirection::right:
        return to.left() - from.right();
    case FocusDirection::left:
        return from.left() - to.right();
    }
    return 0;
}

bool vertical(FocusDirection direction)
{
    return direction == FocusDirection::up || direction == FocusDirection::down;
}

// How far the two rectangles share the axis across the direction (positive: they overlap).
qreal overlapAcross(const QRectF& from, const QRectF& to, FocusDirection direction)
{
    if (vertical(direction))
        return std::min(from.right(), to.right()) - std::max(from.left(), to.left());
    return std::min(from.bottom(), to.bottom()) - std::max(from.top(), to.top());
}

qreal centreDistanceAcross(const QRectF& from, const QRectF& to, FocusDirection direction)
{
    if (vertical(direction))
        return std::abs(to.center().x() - from.center().x());
    return std::abs(to.center().y() - from.center().y());
}

// The part of from that shows the focus: an item view's current item, else the whole control. A list or grid is
// one control holding many rows, and the move out of it should start from the row the user sees focused.
QRectF focusedPart(const QWidget* scope, const QWidget* from)
{
    if (const auto* view = qobject_cast<const QAbstractItemView*>(from); view && view->currentIndex().isValid()) {
        const QRect item = view->visualRect(view->currentIndex()).intersected(view->viewport()->rect());
        if (!item.isEmpty())
            return QRectF(view->viewport()->mapTo(scope, item.topLeft()), item.size());
    }
    return rectIn(scope, from);
}

// Whether a scroll area that does not hold from keeps widget wholly out of its view (a row of tiles scrolled
// along, a list scrolled past it). From inside the area such a widget is the next step along, and the area scrolls
// to it; from outside it is nothing the user sees in any direction, and a move that reached it would jump into the
// middle of a row far from where the eye is.
bool scrolledOutOfSight(const QWidget* scope, const QWidget* from, const QWidget* widget)
{
    for (const QWidget* outer = widget->parentWidget(); outer && outer != scope; outer = outer->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(outer);
        if (!area || area->isAncestorOf(from) || !area->viewport()->isAncestorOf(widget))
            continue;
        const QWidget* view = area->viewport();
        if (!view->rect().intersects(QRect(widget->mapTo(view, QPoint(0, 0)), widget->size())))
            return true;
    }
    return false;
}

const char* const regionProperty = "focusRegion";

QList<QWidget*> unorderedCandidates(const QWidget* scope)
{
    QList<QWidget*> result;
    if (!scope)
        return result;
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (DirectionalFocus::isCandidate(widget, scope))
            result.append(widget);
    }
    return result;
}

} // namespace

bool DirectionalFocus::isCandidate(const QWidget* widget, const QWidget* scope)
{
    return widget != scope && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->focusProxy()
        && widget->isVisibleTo(scope) && widget->width() > 0 && widget->height() > 0;
}

QList<QWidget*> DirectionalFocus::candidates(const QWidget* scope)
{
    QList<QWidget*> result = unorderedCandidates(scope);
    // In reading order: top to bottom, and along a line from where reading starts (the right on a mirrored page).
    const bool mirrored = scope && scope->layoutDirection() == Qt::RightToLeft;
    std::stable_sort(result.begin(), result.end(), [scope, mirrored](const QWidget* a, const QWidget* b) {
        const QRectF ra = rectIn(scope, a);
        const QRectF rb = rectIn(scope, b);
        if (ra.top() != rb.top())
            return ra.top() < rb.top();
        return mirrored ? ra.right() > rb.right() : ra.left() < rb.left();
    });
    return result;
}

namespace {

// The nearest of the candidates beyond from in the direction; with levelOnly, only those level with it.
QWidget* nearestOf(
    const QWidget* scope, const QWidget* from, const QList<QWidget*>& all, FocusDirection direction, bool levelOnly)
{
    const QRectF origin = rectIn(scope, from);
    const QRectF aim = focusedPart(scope, from);
    QList<QWidget*> reachable;
    for (QWidget* widget : all) {
        // A control that holds the focused one, or one it holds, lies in no direction from it.
        if (widget != from && !from->isAncestorOf(widget) && !widget->isAncestorOf(from)
            && !scrolledOutOfSight(scope, from, widget))
            reachable.append(widget);
    }
    // Candidates wholly beyond the origin's edge; when none, those whose centre lies beyond (overlapping or
    // very large neighbours).
    QList<QWidget*> beyond;
    for (QWidget* widget : std::as_const(reachable)) {
        if (gapAlong(origin, rectIn(scope, widget), direction) >= -1)
            beyond.append(widget);
    }
    if (beyond.isEmpty()) {
        for (QWidget* widget : std::as_const(reachable)) {
            if (DirectionalFocus::liesBeyond(origin, rectIn(scope, widget), direction))
                beyond.append(widget);
        }
    }

    // A neighbour level with the origin (sharing its row for a sideways move, its column for an up or down
    // move) wins over one that is not, unless, going up or down, the other lies wholly nearer than it; otherwise
    // the nearest wins, a step along the move weighing more than a step across it. So Down from a lone button
    // at the right goes to the row just under it rather than to whatever stands far below in its column.
    const auto distanceAlong
        = [&](const QRectF& rect) { return std::max<qreal>(0, gapAlong(origin, rect, direction)); };
    const auto farEdgeAlong = [&](const QRectF& rect) {
        switch (direction) {
        case FocusDirection::down:
            return rect.bottom() - origin.bottom();
        case FocusDirection::up:
            return origin.top() - rect.top();
        case FocusDirection::right:
            return rect.right() - origin.right();
        case FocusDirection::left:
            return origin.left() - rect.left();
        }
        return qreal(0);
    };
    const auto beamBeats = [&](const QRectF& level, const QRectF& other) {
        if (overlapAcross(origin, level, direction) <= 0 || overlapAcross(origin, other, direction) > 0)
            return false;
        return !vertical(direction) || distanceAlong(level) < farEdgeAlong(other);
    };
    const auto weighted = [&](const QRectF& rect) {
        const qreal along = distanceAlong(rect);
        // Across the move, what counts is how far the candidate lies from the focused row or tile.
        const qreal across = centreDistanceAcross(aim, rect, direction);
        return 13 * along * along + across * across;
    };

    QWidget* best = nullptr;
    QRectF bestRect;
    for (QWidget* widget : beyond) {
        const QRectF rect = rectIn(scope, widget);
        if (levelOnly && overlapAcross(origin, rect, direction) <= 0)
            continue;
        const bool better
            = !best || beamBeats(rect, bestRect) || (!beamBeats(bestRect, rect) && weighted(rect) < weighted(bestRect));
        if (better) {
            best = widget;
            bestRect = rect;
        }
    }
    return best;
}

} // namespace

void DirectionalFocus::markRegion(QWidget* region)
{
    region->setProperty(regionProperty, true);
}

const QWidget* DirectionalFocus::regionOf(const QWidget* widget, const QWidget* scope)
{
    for (const QWidget* w = widget; w && w != scope; w = w->parentWidget()) {
        if (w->property(regionProperty).toBool())
            return w;
    }
    return scope;
}

QWidget* DirectionalFocus::findNeighbour(const QWidget* scope, const QWidget* from, FocusDirection direction)
{
    if (!scope || !from)
        return nullptr;
    const QList<QWidget*> all = unorderedCandidates(scope);
    const QWidget* region = regionOf(from, scope);
    const auto inside = [&all](const QWidget* outer) {
        QList<QWidget*> held;
        for (QWidget* widget : all) {
            if (outer->isAncestorOf(widget))
                held.append(widget);
        }
        return held;
    };
    if (region != scope) {
        if (QWidget* near = nearestOf(scope, from, inside(region), direction, false))
            return near;
    }
    // Along the way a scroll area holding the focus scrolls, its next control comes first, even one scrolled out
    // of view, ahead of a header or a bar outside it that stands nearer on the screen.
    for (const QWidget* outer = from->parentWidget(); outer && outer != scope; outer = outer->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(outer);
        // A scroll area inside the region was searched with it.
        if (!area || (region != scope && (area == region || region->isAncestorOf(area))))
            continue;
        const QScrollBar* bar = vertical(direction) ? area->verticalScrollBar() : area->horizontalScrollBar();
        if (bar->maximum() <= bar->minimum())
            continue;
        if (QWidget* near = nearestOf(scope, from, inside(area), direction, false))
            return near;
    }
    return nearestOf(scope, from, all, direction, region != scope && !vertical(direction));
}

QWidget* DirectionalFocus::nearestInRow(const QWidget* scope, const QWidget* from)
{
    if (!scope || !from)
        return nullptr;
    const QWidget* region = regionOf(from, scope);
    QList<QWidget*> row;
    for (QWidget* widget : unorderedCandidates(scope)) {
        if (region == scope || region->isAncestorOf(widget))
            row.append(widget);
    }
    const bool mirrored = scope->layoutDirection() == Qt::RightToLeft;
    const FocusDirection before = mirrored ? FocusDirection::right : FocusDirection::left;
    const FocusDirection after = mirrored ? FocusDirection::left : FocusDirection::right;
    QWidget* earlier = nearestOf(scope, from, row, before, true);
    QWidget* later = nearestOf(scope, from, row, after, true);
    if (!earlier || !later)
        return earlier ? earlier : later;
    const QRectF origin = rectIn(scope, from);
    const qreal earlierGap = std::max<qreal>(0, gapAlong(origin, rectIn(scope, earlier), before));
    const qreal laterGap = std::max<qreal>(0, gapAlong(origin, rectIn(scope, later), after));
    return laterGap < earlierGap ? later : earlier;
}

bool DirectionalFocus::move(QWidget* scope, const QWidget* from, FocusDirection direction)
{
    QWidget* next = findNeighbour(scope, from, direction);
    if (!next)
        return false;
    focus(next);
    return true;
}

bool DirectionalFocus::liesBeyond(const QRectF& from, const QRectF& to, FocusDirection direction)
{
    switch (direction) {
    case FocusDirection::down:
        return to.center().y() > from.center().y();
    case FocusDirection::up:
        return to.center().y() < from.center().y();
    case FocusDirection::right:
        return to.center().x() > from.center().x();
    case FocusDirection::left:
        return to.center().x() < from.center().x();
    }
    return false;
}

QWidget* DirectionalFocus::firstCandidate(const QWidget* scope)
{
    const QList<QWidget*> all = candidates(scope);
    return all.isEmpty() ? nullptr : all.first();
}

void DirectionalFocus::focus(QWidget* widget)
{
    if (!widget)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    ensureVisible(widget);
}

void DirectionalFocus::ensureVisible(QWidget* widget)
{
    // Inner scroll areas first, so that the outer ones see the inner area's final position.
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent))
            scrollIntoView(area, widget, 16);
    }
}

void DirectionalFocus::scrollIntoView(QScrollArea* area, QWidget* widget, int margin)
{
    QWidget* content = area->widget();
    if (!content || !content->isAncestorOf(widget))
        return;
    if (!area->isRightToLeft()) {
        area->ensureWidgetVisible(widget, margin, margin);
        return;
    }
    // On a right-to-left page the horizontal bar counts from the content's right edge (at 0 the content's end
    // lies against the view's right side), while QScrollArea::ensureWidgetVisible sets it as if it counted from
    // the left: it scrolls the row the wrong way and leaves the focused control out of sight.
    const QSize view = area->viewport()->size();
    const QRect target
        = QRect(widget->mapTo(content, QPoint(0, 0)), widget->size()).adjusted(-margin, -margin, margin, margin);
    const QRect visible(-content->pos(), view);
    const auto firstShown = [](int targetStart, int targetEnd, int shownStart, int shownLength) {
        if (targetEnd - targetStart + 1 > shownLength)
            return (targetStart + targetEnd) / 2 - shownLength / 2;
        if (targetEnd > shownStart + shownLength - 1)
            return targetEnd - shownLength + 1;
        if (targetStart < shownStart)
            return targetStart;
        return shownStart;
    };
    const int left = firstShown(target.left(), target.right(), visible.left(), view.width());
    if (left != visible.left())
        area->horizontalScrollBar()->setValue(content->width() - view.width() - left);
    const int top = firstShown(target.top(), target.bottom(), visible.top(), view.height());
    if (top != visible.top())
        area->verticalScrollBar()->setValue(top);
}
