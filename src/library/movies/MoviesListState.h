#pragma once

#include "core/records/Category.h"
#include "core/records/Movie.h"
#include "library/search/CategoryGate.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CatalogLists;
class PlaylistClient;

// The state of the Movies tab: the movie categories (ALL first), the selected one's movies read from the
// catalog in pages of 300 sorted by name, rating or newest, a search over all movies by title with the films of
// a searched person added, and the provider's lists where the catalog has no rows for a category.
//
// Every category but ALL passes the gate first; a refusal changes nothing. Answers that arrive after the
// category, the sort or the search text changed are dropped, so a page of an old list never joins a new one.
// Nothing here raises: a failed load ends its spinner and keeps what was shown. Event loop only; changed() asks
// the view to draw the state again.
class MoviesListState : public QObject
{
    Q_OBJECT
public:
    // A person's credit titles; empty on any failure.
    using PersonCreditsLookup = std::function<QCoro::Task<QStringList>(QString name)>;

    struct Services
    {
        std::shared_ptr<CatalogLists> lists; // where the categories and movies come from
        CategoryGate* gate = nullptr; // none: every category opens
        PersonCreditsLookup personCredits; // none: no credit pass
    };

    static constexpr int pageSize = 300;
    static constexpr int creditTitles = 10;
    static constexpr int creditMatchesPerTitle = 20;

    static Category allCategory();

    explicit MoviesListState(Services services, QObject* parent = nullptr);
    ~MoviesListState() override;

    const CategoryList& categories() const { return m_categories; }
    const MovieList& movies() const { return m_movies; }
    const std::optional<Category>& selectedCategory() const { return m_selected; }
    bool loadingCategories() const { return m_loadingCategories; }
    bool loadingMovies() const { return m_loadingMovies; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    const QString& query() const { return m_query; }
    const QString& sortKey() const { return m_sortKey; }
    bool ascending() const { return m_ascending; }
    int loadedCount() const { return m_loadedCount; }
    int totalCount() const { return m_totalCount; }
    PlaylistClient* client() const;

    // Fills the categories and selects ALL; the view runs it once when it is first shown.
    QCoro::Task<> loadCategories();
    QCoro::Task<> selectCategory(Category category);
    QCoro::Task<> reloadPage();
    // The next page, when one may follow, nothing is loading and no search text is shown.
    QCoro::Task<> loadMore();
    QCoro::Task<> onSortChip(QString key);
    QCoro::Task<> search(QString text);

Q_SIGNALS:
    void changed();
    // The selected category changed (the view clears its search field and scrolls to the top).
    void categorySelected();

private:
    void sortShown();
    void emitChanged();

    Services m_services;
    CategoryList m_categories;
    MovieList m_movies;
    std::optional<Category> m_selected;
    bool m_loadingCategories = true;
    bool m_loadingMovies = false;
    QString m_query;
    QString m_sortKey = QStringLiteral("name");
    bool m_ascending = true;
    int m_loadedCount = 0;
    int m_rowsRead = 0; // catalog rows read for the list shown; where the next page starts
    bool m_loadingMore = false;
    std::optional<quint64> m_moreWantedFor; // the list the grid last asked more of
    bool m_hasMore = false;
    int m_totalCount = 0;
    bool m_fromProvider = false; // the list shown came from the provider, not the catalog
    quint64 m_listGeneration = 0; // moves with every new list, so late pages of an old one are dropped
};
