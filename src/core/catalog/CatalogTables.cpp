/*
 * Translates between records and the catalog's SQL. In one direction it builds batches: a full
 * batch deletes the old rows and then inserts the new, while a piece only inserts, into the table
 * that refillTableName gives. In the other it queries a limited number of rows and turns them into
 * records with the row readers. Full batches and pieces share the same row builders, so both fill
 * the same columns. The batch functions only assemble statements; running them is left to the
 * caller.
 */
#include "core/catalog/CatalogTables.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogRowReaders.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "core/catalog/names/NameMatchTerms.h"

namespace {

// Each query binds its limit, so the number of rows a caller shows is named once, where it is decided.
const QString newestSeriesSql = QStringLiteral("SELECT * FROM series ORDER BY series_id DESC LIMIT ?");
// Newest is judged by the id alone: a higher stream_id counts as a later addition.
const QString newestMoviesSql = QStringLiteral("SELECT * FROM movies ORDER BY stream_id DESC LIMIT ?");
// Has no ORDER BY, so which channels come first is left to the database.
const QString firstChannelsSql = QStringLiteral("SELECT * FROM live LIMIT ?");

// A run of rows is encoded where it is built, off the event loop and beside the other runs: the cleaned names are
// the costly part of a row, and the texts' UTF-8 is made here so that the database thread only binds it.
template <typename Record, typename Encode>
EncodedRows encodeRows(const QList<Record>& records, int columnCount, Encode encode)
{
    EncodedRows rows(columnCount);
    // Reserves once for the whole run instead of growing row by row. 500 channels with 6 columns
    // ask for 500 rows and 500 * 6 * 24 = 72,000 for their content; the latter is an estimate, not
    // a limit.
    rows.reserve(records.size(), records.size() * columnCount * 24);
    for (const Record& record : records)
        encode(record, rows);
    return rows;
}

void addLiveRows(CatalogBatch& batch, const LiveChannelList& channels, const QString& table)
{
    // The table name goes in through arg because SQL cannot bind a name as a parameter. OR REPLACE
    // lets a row with an already used unique key take the older one's place instead of failing the
    // batch.
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO %1 (stream_id, name, clean_name, icon, "
                                          "category_id, epg_id) VALUES (?, ?, ?, ?, ?, ?)")
                               .arg(table);
    // Values are matched to columns by position. The add calls must follow the column list above,
    // and the 6 must equal both the number of columns and the number of calls.
    batch.addRows(insert, encodeRows(channels, 6, [](const LiveChannel& channel, EncodedRows& row) {
        row.addInteger(channel.streamId);
        row.addText(channel.name);
        row.addText(CatalogTables::cleanName(channel.name));
        row.addText(channel.icon);
        row.addText(channel.categoryId);
        row.addText(channel.epgChannelId);
    }));
}

void addMovieRows(CatalogBatch& batch, const MovieList& movies, const QString& table)
{
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO %1 (stream_id, name, clean_name, icon, rating, "
                                          "category_id, container_ext, tmdb_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(table);
    batch.addRows(insert, encodeRows(movies, 8, [](const Movie& movie, EncodedRows& row) {
        row.addInteger(movie.streamId);
        row.addText(movie.name);
        row.addText(CatalogTables::cleanName(movie.name));
        row.addText(movie.icon);
        row.addText(movie.rating);
        row.addText(movie.categoryId);
        row.addText(movie.containerExtension);
        // A missing id is still added, as a null QString. Leaving out the call would shift the
        // values that follow by one column.
        row.addText(movie.tmdbId.value_or(QString()));
    }));
}

void addSeriesRows(CatalogBatch& batch, const SeriesList& series, const QString& table)
{
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO %1 (series_id, name, clean_name, cover, plot, "
                                          "cast_info, genre, rating, category_id, tmdb_id) VALUES (?, ?, ?, ?, ?, ?, "
                                          "?, ?, ?, ?)")
                               .arg(table);
    // Ten columns, ten calls: a new column needs a change in the list, the placeholders, this
    // count and the calls together.
    batch.addRows(insert, encodeRows(series, 10, [](const Series& item, EncodedRows& row) {
        row.addInteger(item.seriesId);
        row.addText(item.name);
        row.addText(CatalogTables::cleanName(item.name));
        row.addText(item.cover);
        row.addText(item.plot);
        row.addText(item.cast);
        row.addText(item.genre);
        row.addText(item.rating);
        row.addText(item.categoryId);
        row.addText(item.tmdbId.value_or(QString()));
    }));
}

} // namespace

// The name rules see the name in its original case; lowering and the removal of Arabic marks come
// after. The result is stored in clean_name beside the unchanged name, so a change here reaches
// existing rows only when they are written again.
QString CatalogTables::cleanName(const QString& name)
{
    return NameMatchTerms::withoutArabicMarks(applyNameRules(name).toLower());
}

// Keeps the statements in the order CatalogDatabase gives them.
CatalogBatch CatalogTables::beginRefill(const QString& table)
{
    CatalogBatch batch;
    for (const QString& sql : CatalogDatabase::beginRefillStatements(table))
        batch.add(sql);
    return batch;
}

CatalogBatch CatalogTables::endRefill(const QString& table)
{
    CatalogBatch batch;
    for (const QString& sql : CatalogDatabase::endRefillStatements(table))
        batch.add(sql);
    return batch;
}

CatalogBatch CatalogTables::categoryBatch(const CategoryList& categories, const QString& type)
{
    static const QString insert = QStringLiteral(
        "INSERT OR REPLACE INTO categories (id, name, clean_name, type, parent_id) VALUES (?, ?, ?, ?, ?)");
    CatalogBatch batch;
    // One statement per category plus the DELETE, and five values per category plus its type: 20
    // categories make 21 statements and 101 values.
    batch.reserve(categories.size() + 1, categories.size() * 5 + 1);
    // Limited to one type, since live, vod and series categories share the table. It must precede
    // the inserts, or it would remove the new rows. An empty list leaves this type without rows.
    batch.add(QStringLiteral("DELETE FROM categories WHERE type = ?"), { type });
    for (const Category& category : categories)
        batch.add(insert, { category.id, category.name, cleanName(category.name), type, category.parentId });
    return batch;
}

// The DELETE comes first and has no condition, so an empty list empties the table.
CatalogBatch CatalogTables::liveBatch(const LiveChannelList& channels)
{
    CatalogBatch batch;
    batch.add(QStringLiteral("DELETE FROM live"));
    addLiveRows(batch, channels, QStringLiteral("live"));
    return batch;
}

// Without a DELETE, so that pieces add up: one here would throw away the rows of the piece before.
CatalogBatch CatalogTables::livePiece(const LiveChannelList& channels)
{
    static const QString table = CatalogDatabase::refillTableName(QStringLiteral("live"));
    CatalogBatch batch;
    addLiveRows(batch, channels, table);
    return batch;
}

CatalogBatch CatalogTables::movieBatch(const MovieList& movies)
{
    CatalogBatch batch;
    batch.add(QStringLiteral("DELETE FROM movies"));
    addMovieRows(batch, movies, QStringLiteral("movies"));
    return batch;
}

CatalogBatch CatalogTables::moviePiece(const MovieList& movies)
{
    static const QString table = CatalogDatabase::refillTableName(QStringLiteral("movies"));
    CatalogBatch batch;
    addMovieRows(batch, movies, table);
    return batch;
}

// Replaces the whole table, as liveBatch does, so it needs the complete list and not a part of it.
CatalogBatch CatalogTables::seriesBatch(const SeriesList& series)
{
    CatalogBatch batch;
    batch.add(QStringLiteral("DELETE FROM series"));
    addSeriesRows(batch, series, QStringLiteral("series"));
    return batch;
}

CatalogBatch CatalogTables::seriesPiece(const SeriesList& series)
{
    static const QString table = CatalogDatabase::refillTableName(QStringLiteral("series"));
    CatalogBatch batch;
    addSeriesRows(batch, series, table);
    return batch;
}

// Rows keep the order of the query. A row with a value of the wrong type throws from
// seriesFromRow, and the caller then gets that exception and no partial list.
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

// May return fewer channels than the limit, down to an empty list when the table has no rows.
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
