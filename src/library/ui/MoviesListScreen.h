#pragma once

#include "core/records/Movie.h"
#include "library/movies/MoviesListState.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class BusySpinner;
class CategoryColumn;
class CategoryTile;
class FocusableTile;
class MovieGridModel;
class MovieGridView;
class PosterImages;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class StyledLabel;
class TvTextField;
class WideLayout;

// The Movies tab: the movie categories in a sidebar (ALL MOVIES first) and, beside it, a search field over all
// movies, the count with the sort chips "Name", "Rating" and "New", and the selected category's posters as one
// painted grid (6 columns wide, 2 narrow) that reads further pages of 300 as it is scrolled. Selecting a poster
// asks the opener to show the movie (the details dialog over the tab).
//
// Keys: Right on a category goes to the search field; Down in the field goes to the first poster, Left to the
// sidebar; Left on a poster of the first column goes back to the sidebar. The first category takes the focus
// once the categories have arrived.
class MoviesListScreen : public QWidget
{
    Q_OBJECT
public:
    // Shows a movie (the details dialog); the screen itself stays as it is.
    using MovieOpener = std::function<void(const Movie& movie, bool wide)>;

    MoviesListScreen(MoviesListState::Services services, MovieOpener openMovie, QWidget* parent = nullptr);
    ~MoviesListScreen() override;

    MoviesListState& state() const { return *m_state; }
    MovieGridView* grid() const { return m_grid; }
    TvTextField* searchField() const { return m_search; }
    QList<CategoryTile*> categoryTiles() const;
    QList<FocusableTile*> sortChips() const { return m_chips; }
    QString countShown() const;

    void focusCategories();
    void focusFirstTile();
    void openMovie(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyCategories();
    void applyMovies();
    void applyChips();
    void applyLayout(bool wide);

    MoviesListState* m_state;
    MovieOpener m_openMovie;
    WideLayout* m_wide;
    PosterImages* m_posters;
    MovieGridModel* m_model;

    QWidget* m_sidebar = nullptr;
    StyledLabel* m_sidebarTitle = nullptr;
    CategoryColumn* m_categories = nullptr;
    TvTextField* m_search = nullptr;
    FocusableTile* m_clearSearch = nullptr;
    StyledLabel* m_count = nullptr;
    QList<FocusableTile*> m_chips;
    QList<StyledLabel*> m_chipLabels;
    QStackedWidget* m_gridStack = nullptr;
    MovieGridView* m_grid = nullptr;
    bool m_started = false;
};
