#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "library/series/SeriesDetailsState.h"
#include "library/series/SeriesListState.h"

#include <QPointer>
#include <QWidget>

class CategoryColumn;
class ChipButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class SeriesGridView;
class TvButton;
class TvTextField;
class WideLayout;

// The Series tab: the series categories in a sidebar, the search field, the count and the sort chips, and the
// selected category's series as a painted poster grid. Activating a poster pushes the series' details page.
// The state (SeriesListState) does the loading; this screen shows it and moves the focus:
// Right from a category goes to the search field, Down from the field to the first poster, Left from the first
// column of the grid back to the first category.
class SeriesListScreen : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        SeriesListState::Services list;
        SeriesDetailsState::Services details; // for the details pages it opens
        PlaylistConfig config;
    };

    explicit SeriesListScreen(Services services, bool embedded = true, QWidget* parent = nullptr);

    SeriesListState& state() { return *m_state; }
    SeriesGridView* grid() const { return m_grid; }
    TvTextField* searchField() const { return m_search; }
    // Pushes the details page of the series over the window's top page.
    void openSeries(const Series& series);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void applyCategories();
    void applyLayout();

    Services m_services;
    bool m_embedded;
    SeriesListState* m_state;
    WideLayout* m_layoutWidth;
    bool m_started = false;
    QWidget* m_sidebar = nullptr;
    QLabel* m_sidebarIcon = nullptr;
    CategoryColumn* m_categories = nullptr;
    TvTextField* m_search = nullptr;
    QLabel* m_fieldCount = nullptr;
    QLabel* m_count = nullptr;
    QList<ChipButton*> m_chips;
    QStackedWidget* m_gridStack = nullptr;
    SeriesGridView* m_grid = nullptr;
};
