/*
 * Finds the widget an arrow key should move the focus to, focuses it and scrolls it into view. One
 * filter decides which widgets may take the focus, and both the reading-order list and the
 * neighbour search start from it. The search keeps the widgets lying in the direction, then ranks
 * them by shared row or column and by distance. Nothing is stored between calls: rectangles are
 * read from the widgets each time, so their layout must be up to date before a call.
 */
#include "core/ui/DirectionalFocus.h"

#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QRectF rectIn(const QWidget* scope, const QWidget* widget)
{
    // mapTo needs scope to be an ancestor of widget. QRectF's right and bottom are left + width
    // and top + height, so widgets that touch have a gap of exactly 0.
    return QRectF(widget->mapTo(scope, QPoint(0, 0)), widget->size());
}

// Distance from the origin's leading edge to the candidate's trailing edge along the direction; negative
// when they overlap.
qreal gapAlong(const QRectF& from, const QRectF& to, FocusDirection direction)
{
    // Moving down from a widget whose bottom is 100, a candidate with top 120 has gap 20 and one
    // with top 90 has gap -10.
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

// The comparison is strict, so a candidate with its centre level with the origin's does not count
// as beyond it.
bool centreBeyond(const QRectF& from, const QRectF& to, FocusDirection direction)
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

bool vertical(FocusDirection direction)
{
    return direction == FocusDirection::up || direction == FocusDirection::down;
}

// How far the two rectangles share the axis across the direction (positive: they overlap).
qreal overlapAcross(const QRectF& from, const QRectF& to, FocusDirection direction)
{
    // Spans 0..100 and 150..250 give 100 - 150 = -50: a negative result is the width of the empty
    // space between them, which findNeighbour uses as the sideways distance.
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

QList<QWidget*> unorderedCandidates(const QWidget* scope)
{
    QList<QWidget*> result;
    if (!scope)
        return result;
    // The search is recursive, so controls nested at any depth below scope are found.
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (DirectionalFocus::isCandidate(widget, scope))
            result.append(widget);
    }
    return result;
}

} // namespace

// The TabFocus bit is part of StrongFocus and WheelFocus too, while click-only widgets lack it. A
// widget with a focus proxy is left out because its focus would go to the proxy. isVisibleTo asks
// whether the widget would show if scope did, so this also works before scope itself is shown.
bool DirectionalFocus::isCandidate(const QWidget* widget, const QWidget* scope)
{
    return widget != scope && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->focusProxy()
        && widget->isVisibleTo(scope) && widget->width() > 0 && widget->height() > 0;
}

QList<QWidget*> DirectionalFocus::candidates(const QWidget* scope)
{
    QList<QWidget*> result = unorderedCandidates(scope);
    std::stable_sort(result.begin(), result.end(), [scope](const QWidget* a, const QWidget* b) {
        const QRectF ra = rectIn(scope, a);
        const QRectF rb = rectIn(scope, b);
        if (ra.top() != rb.top())
            return ra.top() < rb.top();
        return ra.left() < rb.left();
    });
    return result;
}

QWidget* DirectionalFocus::findNeighbour(const QWidget* scope, const QWidget* from, FocusDirection direction)
{
    if (!scope || !from)
        return nullptr;
    const QRectF origin = rectIn(scope, from);
    const QList<QWidget*> all = unorderedCandidates(scope);

    // Candidates wholly beyond the origin's edge; when none, those whose centre lies beyond (overlapping or
    // very large neighbours).
    QList<QWidget*> beyond;
    for (QWidget* widget : all) {
        // The -1 lets neighbours that overlap by up to one pixel still count as beyond. Widgets
        // inside the origin are skipped, so a move leaves a focusable container instead of
        // entering it.
        if (widget != from && !from->isAncestorOf(widget) && gapAlong(origin, rectIn(scope, widget), direction) >= -1)
            beyond.append(widget);
    }
    if (beyond.isEmpty()) {
        for (QWidget* widget : all) {
            if (widget != from && !from->isAncestorOf(widget) && centreBeyond(origin, rectIn(scope, widget), direction))
                beyond.append(widget);
        }
    }

    QWidget* best = nullptr;
    bool bestInBand = false;
    qreal bestPrimary = std::numeric_limits<qreal>::max();
    qreal bestSecondary = std::numeric_limits<qreal>::max();
    for (QWidget* widget : beyond) {
        const QRectF rect = rectIn(scope, widget);
        const bool inBand = overlapAcross(origin, rect, direction) > 0;
        // Overlapping candidates have a negative gap; raised to 0 they tie on distance, and the
        // centre distance across the direction decides.
        const qreal gap = std::max<qreal>(0, gapAlong(origin, rect, direction));
        qreal primary;
        qreal secondary;
        if (inBand) {
            primary = gap;
            secondary = centreDistanceAcross(origin, rect, direction);
        } else {
            const qreal across = std::max<qreal>(0, -overlapAcross(origin, rect, direction));
            // Out of the band the distance is measured between nearest edges: 10 down and 10
            // sideways make about 14.1.
            primary = std::hypot(gap, across);
            secondary = centreDistanceAcross(origin, rect, direction);
        }
        // The band comes before distance. Moving down, a widget straight below at gap 200 beats a
        // diagonal one at 14.1. On a full tie the earlier widget stays, as both comparisons are
        // strict.
        const bool better = (inBand && !bestInBand)
            || (inBand == bestInBand
                && (primary < bestPrimary || (primary == bestPrimary && secondary < bestSecondary)));
        if (!best || better) {
            best = widget;
            bestInBand = inBand;
            bestPrimary = primary;
            bestSecondary = secondary;
        }
    }
    return best;
}

bool DirectionalFocus::move(QWidget* scope, const QWidget* from, FocusDirection direction)
{
    // Without a neighbour the focus is left where it was, and the false result lets the caller
    // handle the key otherwise.
    QWidget* next = findNeighbour(scope, from, direction);
    if (!next)
        return false;
    focus(next);
    return true;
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
        // Each enclosing area scrolls just enough to show the widget with 16 pixels of room around
        // it.
        if (auto* area = qobject_cast<QScrollArea*>(parent))
            area->ensureWidgetVisible(widget, 16, 16);
    }
}
