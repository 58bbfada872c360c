/*
 * Reads movies from the catalog's movie table and turns the rows into records, dropping those
 * whose name the language filter does not keep. The filter runs on the rows the table has already
 * limited, so a page or a search may hold fewer movies than rows were read. Counting goes straight
 * to the table and skips the filter.
 */
#include "library/search/CatalogMovieQueries.h"

#include "core/catalog/CatalogRowReaders.h"
#include "core/catalog/MovieTable.h"
#include "core/records/CatalogLanguageFilter.h"

namespace {

MovieList keptMovies(const CatalogRows& rows)
{
    MovieList movies;
    movies.reserve(rows.size());
    for (const CatalogRow& row : rows) {
        Movie movie = movieFromRow(row);
        if (CatalogLanguageFilter::keeps(movie.name))
            movies.append(std::move(movie));
    }
    return movies;
}

// ALL is not a category in the rows' sense, so it becomes no filter at all.
std::optional<QString> categoryFilter(const QString& categoryId)
{
    if (categoryId == CatalogMovieQueries::allCategoryId)
        return std::nullopt;
    return categoryId;
}

} // namespace

// Any key other than rating and date sorts by name, an unknown one included.
MovieTable::Order CatalogMovieQueries::sortOrder(const QString& sortKey)
{
    if (sortKey == QLatin1String("rating"))
        return MovieTable::Order::rating;
    if (sortKey == QLatin1String("date"))
        return MovieTable::Order::added;
    return MovieTable::Order::name;
}

QCoro::Task<MovieList> CatalogMovieQueries::searchMoviesByName(CatalogDatabase& database, QString text, int limit)
{
    QCoro::Task<CatalogRows> reading = MovieTable::rowsNamed(database, std::move(text), limit);
    const CatalogRows rows = co_await std::move(reading);
    const MovieList movies = keptMovies(rows);
    co_return movies;
}

QCoro::Task<MovieList> CatalogMovieQueries::allMovies(CatalogDatabase& database)
{
    QCoro::Task<CatalogRows> reading = MovieTable::allRows(database);
    const CatalogRows rows = co_await std::move(reading);
    const MovieList movies = keptMovies(rows);
    co_return movies;
}

QCoro::Task<CatalogMovieQueries::MoviePage> CatalogMovieQueries::moviesPage(
    CatalogDatabase& database, bool ascending, QString categoryId, int offset, QString sortKey)
{
    QCoro::Task<CatalogRows> reading
        = MovieTable::page(database, categoryFilter(categoryId), sortOrder(sortKey), ascending, offset, pageSize);
    const CatalogRows rows = co_await std::move(reading);
    // The second value counts rows read, not movies kept, so the next offset also steps over
    // dropped rows: 300 rows with 40 dropped give 260 movies and 300.
    const MoviePage page { keptMovies(rows), int(rows.size()) };
    co_return page;
}

QCoro::Task<int> CatalogMovieQueries::countMovies(CatalogDatabase& database, QString categoryId)
{
    QCoro::Task<int> counting = MovieTable::count(database, categoryFilter(categoryId));
    const int count = co_await std::move(counting);
    co_return count;
}
