#pragma once

#include "core/ui/focus/TvKeys.h"

#include <QList>
#include <QRectF>

class QScrollArea;

class QWidget;

// The arrow-key focus moves: from the focused control to the geometrically nearest focusable control in a
// direction, among the visible, enabled, focusable widgets of one scope (the top page or overlay). Positions
// are compared in the scope's coordinates, so controls scrolled out of the view of a scroll area that holds the
// focused control still count (the next tile along a row, the row below the fold); those scrolled out of the view
// of any other scroll area do not, as the user cannot see them there.
//
// A screen marks its groups of controls (a header, a row of tiles, a side bar, a tab bar) as regions. A move
// looks inside the focused control's region first; only when nothing lies that way there does it leave the
// region, and then a sideways move goes only to a control level with the focused one, never diagonally into
// another row or column (the end of a row stays put rather than dropping into the row below). A scroll area that
// holds the focused control and scrolls along the move is searched next, before anything outside it. A control that
// holds its own rows (a grid view) can be a region by itself: Left or Right past the end of one of its rows then
// stays in it.
class DirectionalFocus
{
public:
    static void markRegion(QWidget* region);
    // The innermost region of scope that is or holds widget, or scope itself.
    static const QWidget* regionOf(const QWidget* widget, const QWidget* scope);

    // Widgets of scope that can take the focus from the keyboard, in reading order (top to bottom, then along the
    // line from where it starts: the left, or the right on a mirrored page).
    static QList<QWidget*> candidates(const QWidget* scope);
    static bool isCandidate(const QWidget* widget, const QWidget* scope);

    // The nearest candidate beyond from in the direction: one that overlaps from across the direction (a
    // neighbour in the same row or column) is preferred unless, going up or down, another lies wholly nearer;
    // then the nearest, a step along the move weighing more than a step across (measured across from an item
    // view's current item, not the whole view). Regions as above. Null when none.
    static QWidget* findNeighbour(const QWidget* scope, const QWidget* from, FocusDirection direction);

    // The candidate level with from in its row (its region's row when it has one) whose edge lies nearest, on
    // either side; on a tie the one before it in reading order. For a control that is leaving the screen: from
    // itself need not be a candidate any more. Null when the row holds no other.
    static QWidget* nearestInRow(const QWidget* scope, const QWidget* from);

    // Moves the focus to the neighbour and scrolls it into view. False when there is none.
    static bool move(QWidget* scope, const QWidget* from, FocusDirection direction);

    // Whether the centre of to lies beyond the centre of from in the direction.
    static bool liesBeyond(const QRectF& from, const QRectF& to, FocusDirection direction);

    static QWidget* firstCandidate(const QWidget* scope);
    // Focuses the widget and scrolls every enclosing scroll area so that it shows.
    static void focus(QWidget* widget);
    static void ensureVisible(QWidget* widget);
    // Scrolls one area so that a widget inside its content shows, with the margin around it, on a page of either
    // direction.
    static void scrollIntoView(QScrollArea* area, QWidget* widget, int margin);
};
