#include "library/search/CatalogMovieQueries.h"

#include "core/catalog/CatalogRowReaders.h"
#include "core/records/CatalogLanguageFilter.h"

namespace {

QString likeContaining(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return u'%' + escaped + u'%';
}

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

bool isAll(const QString& categoryId)
{
    return categoryId == CatalogMovieQueries::allCategoryId;
}

} // namespace

QString CatalogMovieQueries::sortExpression(const QString& sortKey)
{
    if (sortKey == QLatin1String("rating"))
        return QStringLiteral("CAST(rating AS REAL)");
    if (sortKey == QLatin1String("date"))
        return QStringLiteral("stream_id");
    return QStringLiteral("clean_name COLLATE NOCASE");
}

QCoro::Task<MovieList> CatalogMovieQueries::searchMoviesByName(CatalogDatabase& database, QString text, int limit)
{
    const QString pattern = likeContaining(text);
    QCoro::Task<CatalogRows> reading = database.query(
        QStringLiteral("SELECT * FROM movies WHERE clean_name LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\' "
                       "ORDER BY clean_name COLLATE NOCASE LIMIT ?"),
        QVariantList { pattern, pattern, limit });
    const CatalogRows rows = co_await std::move(reading);
    const MovieList movies = keptMovies(rows);
    co_return movies;
}

QCoro::Task<MovieList> CatalogMovieQueries::allMovies(CatalogDatabase& database)
{
    QCoro::Task<CatalogRows> reading = database.query(QStringLiteral("SELECT * FROM movies"));
    const CatalogRows rows = co_await std::move(reading);
    const MovieList movies = keptMovies(rows);
    co_return movies;
}

QCoro::Task<CatalogMovieQueries::MoviePage> CatalogMovieQueries::moviesPage(
    CatalogDatabase& database, bool ascending, QString categoryId, int offset, QString sortKey)
{
    QString sql = QStringLiteral("SELECT * FROM movies ");
    QVariantList values;
    if (!isAll(categoryId)) {
        sql += QStringLiteral("WHERE category_id = ?");
        values.append(categoryId);
    }
    sql += QStringLiteral(" ORDER BY ") + sortExpression(sortKey)
        + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"))
        + QStringLiteral(", stream_id LIMIT ? OFFSET ?");
    values.append(pageSize);
    values.append(offset);
    QCoro::Task<CatalogRows> reading = database.query(sql, values);
    const CatalogRows rows = co_await std::move(reading);
    const MoviePage page { keptMovies(rows), int(rows.size()) };
    co_return page;
}

QCoro::Task<int> CatalogMovieQueries::countMovies(CatalogDatabase& database, QString categoryId)
{
    QString sql = QStringLiteral("SELECT COUNT(*) c FROM movies ");
    QVariantList values;
    if (!isAll(categoryId)) {
        sql += QStringLiteral("WHERE category_id = ?");
        values.append(categoryId);
    }
    QCoro::Task<CatalogRows> reading = database.query(sql, values);
    const CatalogRows rows = co_await std::move(reading);
    const int count = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("c")).toInt();
    co_return count;
}
