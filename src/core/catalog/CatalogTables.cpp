#include "core/catalog/CatalogTables.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogRowReaders.h"
#include "core/catalog/names/CatalogNameRules.h"

namespace {

// Each query binds its limit, so the number of rows a caller shows is named once, where it is decided.
const QString newestSeriesSql = QStringLiteral("SELECT * FROM series ORDER BY series_id DESC LIMIT ?");
const QString newestMoviesSql = QStringLiteral("SELECT * FROM movies ORDER BY stream_id DESC LIMIT ?");
const QString firstChannelsSql = QStringLiteral("SELECT * FROM live LIMIT ?");

// The cleaned names are made here, where the batch is built off the event loop, since the name rules are the
// costly part of a row; the rest of each row is made from the records while it is written.
template <typename Record> QStringList cleanNamesOf(const QList<Record>& records)
{
    QStringList names;
    names.reserve(records.size());
    for (const Record& record : records)
        names.append(CatalogTables::cleanName(record.name));
    return names;
}

} // namespace

QString CatalogTables::cleanName(const QString& name)
{
    return applyNameRules(name).toLower();
}

CatalogBatch CatalogTables::dropIndexes(const QString& table)
{
    CatalogBatch batch;
    for (const QString& sql : CatalogDatabase::dropIndexStatements(table))
        batch.add(sql);
    return batch;
}

CatalogBatch CatalogTables::makeIndexes(const QString& table)
{
    CatalogBatch batch;
    for (const QString& sql : CatalogDatabase::createIndexStatements(table))
        batch.add(sql);
    return batch;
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
    return livePiece(channels, true);
}

CatalogBatch CatalogTables::livePiece(const LiveChannelList& channels, bool replacing)
{
    static const QString insert = QStringLiteral("INSERT OR REPLACE INTO live (stream_id, name, clean_name, icon, "
                                                 "category_id, epg_id) VALUES (?, ?, ?, ?, ?, ?)");
    CatalogBatch batch;
    if (replacing)
        batch.add(QStringLiteral("DELETE FROM live"));
    batch.addRows(
        insert, channels.size(), 6, [channels, cleanNames = cleanNamesOf(channels)](qsizetype i, QVariant* row) {
            const LiveChannel& channel = channels.at(i);
            row[0] = channel.streamId;
            row[1] = channel.name;
            row[2] = cleanNames.at(i);
            row[3] = channel.icon;
            row[4] = channel.categoryId;
            row[5] = channel.epgChannelId;
        });
    return batch;
}

CatalogBatch CatalogTables::movieBatch(const MovieList& movies)
{
    return moviePiece(movies, true);
}

CatalogBatch CatalogTables::moviePiece(const MovieList& movies, bool replacing)
{
    static const QString insert = QStringLiteral("INSERT OR REPLACE INTO movies (stream_id, name, clean_name, icon, "
                                                 "rating, category_id, container_ext, tmdb_id) VALUES (?, ?, ?, ?, "
                                                 "?, ?, ?, ?)");
    CatalogBatch batch;
    if (replacing)
        batch.add(QStringLiteral("DELETE FROM movies"));
    batch.addRows(insert, movies.size(), 8, [movies, cleanNames = cleanNamesOf(movies)](qsizetype i, QVariant* row) {
        const Movie& movie = movies.at(i);
        row[0] = movie.streamId;
        row[1] = movie.name;
        row[2] = cleanNames.at(i);
        row[3] = movie.icon;
        row[4] = movie.rating;
        row[5] = movie.categoryId;
        row[6] = movie.containerExtension;
        row[7] = movie.tmdbId.value_or(QString());
    });
    return batch;
}

CatalogBatch CatalogTables::seriesBatch(const SeriesList& series)
{
    return seriesPiece(series, true);
}

CatalogBatch CatalogTables::seriesPiece(const SeriesList& series, bool replacing)
{
    static const QString insert
        = QStringLiteral("INSERT OR REPLACE INTO series (series_id, name, clean_name, cover, plot, cast_info, genre, "
                         "rating, category_id, tmdb_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    CatalogBatch batch;
    if (replacing)
        batch.add(QStringLiteral("DELETE FROM series"));
    batch.addRows(insert, series.size(), 10, [series, cleanNames = cleanNamesOf(series)](qsizetype i, QVariant* row) {
        const Series& item = series.at(i);
        row[0] = item.seriesId;
        row[1] = item.name;
        row[2] = cleanNames.at(i);
        row[3] = item.cover;
        row[4] = item.plot;
        row[5] = item.cast;
        row[6] = item.genre;
        row[7] = item.rating;
        row[8] = item.categoryId;
        row[9] = item.tmdbId.value_or(QString());
    });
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
