#pragma once

#include "core/ui/Theme.h"

#include <QString>

class CategoryColumn;
class FocusableTile;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;
class StyledLabel;
class TvTextField;

// The frame of a browsing page: on the reading side a sidebar (a title, a rule, the category column) and a rule
// beside it; then the page's own area, whose first row is the search field with its clear button. The button
// shows only while the field holds text and empties the field when pressed. The page adds its own content below
// the search row, its own arrow moves, and whatever follows the clear button in the row.
struct CategorySearchLayout
{
    // The names the page's parts go by, for tests and the focus log.
    struct Names
    {
        QString sidebar;
        QString categories;
        QString search;
        QString clearSearch;
    };
    struct Look
    {
        TextStyle title;
        TextStyle clearGlyph;
    };

    // Lays the sidebar, its rule and the area out on page, which has no layout yet.
    static CategorySearchLayout build(QWidget* page, const Names& names, const Look& look);

    QWidget* sidebar = nullptr;
    StyledLabel* sidebarTitle = nullptr;
    CategoryColumn* categories = nullptr;
    QVBoxLayout* areaColumn = nullptr; // the area's column; the search row is its first item
    QHBoxLayout* searchRow = nullptr;
    TvTextField* search = nullptr;
    FocusableTile* clearSearch = nullptr;
};
