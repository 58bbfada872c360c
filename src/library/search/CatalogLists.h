#pragma once

#include "core/records/Category.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"
#include "library/search/CatalogMovieQueries.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class CatalogDatabase;
class PlaylistClient;

// Told the series read so far after each group of the provider's answers, while a full series list is read.
class SeriesArrivals
{
public:
    virtual void seriesSoFar(const SeriesList& soFar) = 0;

protected:
    ~SeriesArrivals() = default;
};

// The one place the Movies and Series lists come from: the catalog database, and for a list the catalog has no
// rows for, the provider. The provider's full lists (a category of its own named "__all__") are asked one
// category at a time in groups of providerGroup requests that run together, answered in category order; a
// failing request of a group counts as an empty list.
//
// Event loop only. A read throws what the database or the provider throws, except where said. Neither the
// database nor the client is touched through this object once a read has started, so a read may outlive it.
class CatalogLists
{
public:
    static constexpr int providerGroup = 5;
    static inline const QString allCategoryId = CatalogMovieQueries::allCategoryId;

    // database: none reads nothing (every list is the provider's); client: none asks no provider.
    CatalogLists(CatalogDatabase* database, std::shared_ptr<PlaylistClient> client);

    PlaylistClient* client() const { return m_client.get(); }

    // The catalog's movie categories in table order, else the provider's.
    QCoro::Task<CategoryList> movieCategories();
    // The provider's movies of a category the catalog has no rows for ("__all__": every category of categories
    // but ALL); nothing when the catalog has rows, which are then read page by page. Without a client the
    // provider's list is empty.
    QCoro::Task<std::optional<MovieList>> providerMoviesUnlessCatalogued(QString categoryId, CategoryList categories);
    // The catalog's rows of a category before the language filter, and its pages (see CatalogMovieQueries).
    QCoro::Task<int> countMovies(QString categoryId);
    QCoro::Task<CatalogMovieQueries::MoviePage> moviesPage(
        bool ascending, QString categoryId, int offset, QString sortKey);
    QCoro::Task<MovieList> searchMoviesByName(QString text, int limit = CatalogMovieQueries::pageSize);

    // The catalog's series categories in table order, else the provider's.
    QCoro::Task<CategoryList> seriesCategories();
    // The catalog's series of a category, else the provider's.
    QCoro::Task<SeriesList> categorySeries(QString categoryId);
    // Every series: the catalog's, else (a failed catalog read included) the provider's for each category of
    // categories but ALL. arrivals hears of each group while listener lives; the read stops, keeping what it
    // has, once listener is gone. Never throws.
    QCoro::Task<SeriesList> allSeries(CategoryList categories, QPointer<QObject> listener, SeriesArrivals* arrivals);

private:
    CatalogDatabase* m_database = nullptr;
    std::shared_ptr<PlaylistClient> m_client;
};
