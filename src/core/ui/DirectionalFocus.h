#pragma once

#include "core/ui/TvKeys.h"

#include <QList>

class QWidget;

// The arrow-key focus moves: from the focused control to the geometrically nearest focusable control in a
// direction, among the visible, enabled, focusable widgets of one scope (the top page or overlay). Positions
// are compared in the scope's coordinates, so controls scrolled out of a scroll area's view still count.
class DirectionalFocus
{
public:
    // Widgets of scope that can take the focus from the keyboard, in reading order (top to bottom, then by x).
    static QList<QWidget*> candidates(const QWidget* scope);
    static bool isCandidate(const QWidget* widget, const QWidget* scope);

    // The nearest candidate beyond from in the direction: one that overlaps from across the direction is
    // preferred (a neighbour in the same row or column), then the nearest by distance. Null when none.
    static QWidget* findNeighbour(const QWidget* scope, const QWidget* from, FocusDirection direction);

    // Moves the focus to the neighbour and scrolls it into view. False when there is none.
    static bool move(QWidget* scope, const QWidget* from, FocusDirection direction);

    static QWidget* firstCandidate(const QWidget* scope);
    // Focuses the widget and scrolls every enclosing scroll area so that it shows.
    static void focus(QWidget* widget);
    static void ensureVisible(QWidget* widget);
};
