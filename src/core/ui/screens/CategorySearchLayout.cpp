/*
 * Builds the fixed frame of a browsing page in a single pass and hands back pointers to the parts
 * the page goes on to fill. Widgets start without a parent and are adopted by the page as their
 * layouts take them in, so the returned struct owns nothing. Margins and sizes are computed once,
 * during the build. Afterwards only the field's text signal and the clear button's press handler
 * tie the parts together.
 */
#include "core/ui/screens/CategorySearchLayout.h"

#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/CategoryColumn.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/focus/DirectionalFocus.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int categorySpinner = 28;

// Fixes only the thickness; the length is left to the layout that holds the line.
QWidget* rule(bool vertical)
{
    auto* line = new BoxFrame(theme().divider);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

} // namespace

CategorySearchLayout CategorySearchLayout::build(QWidget* page, const Names& names, const Look& look)
{
    CategorySearchLayout parts;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    parts.sidebar = new QWidget;
    parts.sidebar->setObjectName(names.sidebar);
    auto* sideColumn = new QVBoxLayout(parts.sidebar);
    sideColumn->setContentsMargins(0, Theme::px(12), 0, 0);
    sideColumn->setSpacing(Theme::px(8));
    parts.sidebarTitle = new StyledLabel(look.title);
    parts.sidebarTitle->setContentsMargins(Theme::px(16), 0, Theme::px(16), 0);
    sideColumn->addWidget(parts.sidebarTitle);
    sideColumn->addWidget(rule(false));
    parts.categories = new CategoryColumn(categorySpinner);
    parts.categories->setObjectName(names.categories);
    // The stretch gives the list all the height left under the title and rule.
    sideColumn->addWidget(parts.categories, 1);
    row->addWidget(parts.sidebar);
    row->addWidget(rule(true));

    auto* area = new QWidget;
    parts.areaColumn = new QVBoxLayout(area);
    parts.areaColumn->setContentsMargins(0, Theme::px(12), 0, 0);
    parts.areaColumn->setSpacing(Theme::px(10));
    // The search row is a row of its own: sideways out of the field finds its clear button or nothing, never the
    // tiles or tabs below it.
    auto* searchBar = new QWidget;
    DirectionalFocus::markRegion(searchBar);
    parts.searchRow = new QHBoxLayout(searchBar);
    parts.searchRow->setContentsMargins(Theme::px(16), 0, Theme::px(16), 0);
    parts.searchRow->setSpacing(Theme::px(10));
    TvTextField* search = new TvTextField;
    search->setObjectName(names.search);
    parts.search = search;
    parts.searchRow->addWidget(search, 1);
    auto* clearGlyph = new StyledLabel(QStringLiteral("✕"), look.clearGlyph);
    clearGlyph->setAlignment(Qt::AlignCenter);
    // Clearing emits textChanged, so the connection below also hides the button.
    FocusableTile* clear = new FocusableTile(clearGlyph, [search] { search->clear(); });
    clear->setObjectName(names.clearSearch);
    clear->setFixedSize(Theme::px(40), Theme::px(40));
    // The field starts empty and has emitted nothing yet, so the button must be hidden by hand.
    clear->setVisible(false);
    parts.clearSearch = clear;
    parts.searchRow->addWidget(clear);
    // This follows text set from code as well as typing, and ends with the button, its context
    // object.
    QObject::connect(
        search, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    parts.areaColumn->addWidget(searchBar);
    row->addWidget(area, 1);
    return parts;
}
