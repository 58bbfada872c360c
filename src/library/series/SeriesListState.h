#pragma once

#include "core/records/Category.h"
#include "core/records/Series.h"
#include "library/search/CatalogLists.h"
#include "library/search/CategoryGate.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CatalogSearch;

// The Series tab's state: the series categories with the ALL pseudo category first, the selected category's
// series sorted by the chosen chip, and the search over them. Series come from the catalog database; a
// category the database has none for is asked of the provider. A category passes the parental gate before its
// series show; ALL never does.
//
// Every task runs on the event loop and never throws: a failing load only ends its spinner and keeps what was
// shown. An answer that arrives after another category or another search text was chosen is dropped.
// changed() follows every change the screen shows.
class SeriesListState : public QObject, private SeriesArrivals
{
    Q_OBJECT

public:
    struct Services
    {
        std::shared_ptr<CatalogLists> lists; // where the categories and series come from
        CategoryGate* gate = nullptr; // none: every category opens
        // The catalog search that tops up a search with few hits; none: no top-up.
        CatalogSearch* search = nullptr;
    };

    static inline const QString allCategoryId = QStringLiteral("__all__");
    static Category allCategory();

    explicit SeriesListState(Services services, QObject* parent = nullptr);

    // Fills the sidebar (the catalog's series categories, else the provider's), then selects ALL.
    QCoro::Task<> loadCategories();
    QCoro::Task<> selectCategory(Category category);
    // Loads every series once (the catalog, else the provider in groups of five categories).
    QCoro::Task<> loadAllSeries();
    void onSortChip(const QString& key);
    // The search field changed: filters the loaded series and, from 3 characters with fewer than 5 hits, adds
    // series of the whole catalog.
    QCoro::Task<> search(QString text);

    const CategoryList& categories() const { return m_categories; }
    const SeriesList& shownSeries() const { return m_shownSeries; }
    const std::optional<Category>& selectedCategory() const { return m_selectedCategory; }
    bool loadingCategories() const { return m_loadingCategories; }
    bool loadingSeries() const { return m_loadingSeries; }
    const QString& sortKey() const { return m_sortKey; }
    bool ascending() const { return m_ascending; }
    const QString& searchText() const { return m_searchText; }

Q_SIGNALS:
    void changed();

private:
    void seriesSoFar(const SeriesList& soFar) override;
    void showSorted(SeriesList list);
    void sortShown();

    Services m_services;
    CategoryList m_categories;
    SeriesList m_series; // the selected category's series as loaded (and sorted)
    SeriesList m_shownSeries; // what the grid shows
    std::optional<Category> m_selectedCategory;
    bool m_loadingCategories = true;
    bool m_loadingSeries = false;
    QString m_sortKey = QStringLiteral("name");
    bool m_ascending = true;
    SeriesList m_allSeries;
    bool m_allSeriesLoaded = false;
    QString m_searchText;
    quint64 m_selection = 0; // counts selections, so a late answer for an earlier one is dropped
    quint64 m_allSeriesSelection = 0; // the selection that started reading every series
    quint64 m_searchSerial = 0;
};
