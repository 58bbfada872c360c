#include "core/catalog/CatalogTables.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogNameRules.h"
#include "core/catalog/CatalogRowReaders.h"

namespace {

// Each query binds its limit, so the number of rows a caller shows is named once, where it is decided.
const QString newestSeriesSql = QStringLiteral("SELECT * FROM series ORDER BY series_id DESC LIMIT ?");
const QString newestMoviesSql = QStringLiteral("SELECT * FROM movies ORDER BY stream_id DESC LIMIT ?");
const QString firstChannelsSql = QStringLiteral("SELECT * FROM live LIMIT ?");

} // namespace

QString CatalogTables::cleanName(const QString& name)
{
    return applyNameRules(name).toLower();
}

CatalogBatch CatalogTables::categoryBatch(const CategoryList& categories, const QString& type)
{
    static const QString insert = QStringLiteral(
        "INSERT OR REPLACE INTO categories (id, name, clean_name, type, parent_id) VALUES (?, ?, ?, ?, ?)");
    CatalogBatch batch;
    batch.reserve(categories.size() + 1, categories.size() * 5 + 1);
    batch.add(QStringLiteral("DELETE FROM categories WHERE type = ?"), { type });
    for (const Category& category : categories)
        batch.add(insert, { category.id, category.name, cleanName(category.name), type, category.parentId });
    return batch;
}

CatalogBatch CatalogTables::liveBatch(const LiveChannelList& channels)
{
    static const QString insert = QStringLiteral("INSERT OR REPLACE INTO live (stream_id, name, clean_name, icon, "
                                                 "category_id, epg_id) VALUES (?, ?, ?, ?, ?, ?)");
    CatalogBatch batch;
    batch.reserve(channels.size() + 1, channels.size() * 6);
    batch.add(QStringLiteral("DELETE FROM live"));
    for (const LiveChannel& channel : channels) {
        batch.add(insert,
            { channel.streamId, channel.name, cleanName(channel.name), channel.icon, channel.categoryId,
                channel.epgChannelId });
    }
    return batch;
}

CatalogBatch CatalogTables::movieBatch(const MovieList& movies)
{
    static const QString insert = QStringLiteral("INSERT OR REPLACE INTO movies (stream_id, name, clean_name, icon, "
                                                 "rating, category_id, container_ext, tmdb_id) VALUES (?, ?, ?, ?, "
                                                 "?, ?, ?, ?)");
    CatalogBatch batch;
    batch.reserve(movies.size() + 1, movies.size() * 8);
    batch.add(QStringLiteral("DELETE FROM movies"));
    for (const Movie& movie : movies) {
        batch.add(insert,
            { movie.streamId, movie.name, cleanName(movie.name), movie.icon, movie.rating, movie.categoryId,
                movie.containerExtension, movie.tmdbId.value_or(QString()) });
    }
    return batch;
}

CatalogBatch CatalogTables::seriesBatch(const SeriesList& series)
{
    static const QString insert
        = QStringLiteral("INSERT OR REPLACE INTO series (series_id, name, clean_name, cover, plot, cast_info, genre, "
                         "rating, category_id, tmdb_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    CatalogBatch batch;
    batch.reserve(series.size() + 1, series.size() * 10);
    batch.add(QStringLiteral("DELETE FROM series"));
    for (const Series& item : series) {
        batch.add(insert,
            { item.seriesId, item.name, cleanName(item.name), item.cover, item.plot, item.cast, item.genre, item.rating,
                item.categoryId, item.tmdbId.value_or(QString()) });
    }
    return batch;
}

QCoro::Task<SeriesList> CatalogTables::newestSeries(CatalogDatabase& database, int limit)
{
    QCoro::Task<CatalogRows> reading = database.query(newestSeriesSql, QVariantList { limit });
    const CatalogRows rows = co_await std::move(reading);
    SeriesList series;
    series.reserve(rows.size());
    for (const CatalogRow& row : rows)
        series.append(seriesFromRow(row));
    co_return series;
}

QCoro::Task<MovieList> CatalogTables::newestMovies(CatalogDatabase& database, int limit)
{
    QCoro::Task<CatalogRows> reading = database.query(newestMoviesSql, QVariantList { limit });
    const CatalogRows rows = co_await std::move(reading);
    MovieList movies;
    movies.reserve(rows.size());
    for (const CatalogRow& row : rows)
        movies.append(movieFromRow(row));
    co_return movies;
}

QCoro::Task<LiveChannelList> CatalogTables::firstChannels(CatalogDatabase& database, int limit)
{
    QCoro::Task<CatalogRows> reading = database.query(firstChannelsSql, QVariantList { limit });
    const CatalogRows rows = co_await std::move(reading);
    LiveChannelList channels;
    channels.reserve(rows.size());
    for (const CatalogRow& row : rows)
        channels.append(liveChannelFromRow(row));
    co_return channels;
}
