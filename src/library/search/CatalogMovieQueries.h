#pragma once

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/MovieTable.h"
#include "core/records/Movie.h"

#include <QCoroTask>
#include <QString>

// The movie reads of the library screens, on the catalog database. Each awaits the database (its statements
// run on the database's thread) and throws what the database throws (SqliteError), or AppException for a row
// the reader cannot map. Every value is bound.
namespace CatalogMovieQueries {

constexpr int pageSize = 300;
inline const QString allCategoryId = QStringLiteral("__all__");

// Movies whose clean or stored name contains text (letters a-z without regard to case; "%" and "_" are plain
// characters), by clean name, at most limit, those the language filter drops left out. The text is used as
// given, neither trimmed nor normalised.
QCoro::Task<MovieList> searchMoviesByName(CatalogDatabase& database, QString text, int limit = 300);

// Every movie in table order, those the language filter drops left out.
QCoro::Task<MovieList> allMovies(CatalogDatabase& database);

// One page of pageSize rows of a category ("__all__": every movie) from offset, sorted by sortKey ("name",
// "rating" or "date"; anything else sorts by name), those the language filter drops left out; so a page can
// hold fewer than pageSize movies although more rows follow: rowsRead is how many rows the page read before
// the filter, which is where the next page starts. Equal sort values keep the stream id's order, so pages
// never repeat or skip a row.
struct MoviePage
{
    MovieList movies;
    int rowsRead = 0;
};
QCoro::Task<MoviePage> moviesPage(
    CatalogDatabase& database, bool ascending, QString categoryId, int offset, QString sortKey);

// The movie rows of a category ("__all__": all), before the language filter.
QCoro::Task<int> countMovies(CatalogDatabase& database, QString categoryId);

// The order of a sort key.
MovieTable::Order sortOrder(const QString& sortKey);

} // namespace CatalogMovieQueries
