#pragma once

#include "core/catalog/CatalogBatch.h"
#include "core/records/Category.h"
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"

#include <QCoroTask>
#include <QString>

class CatalogDatabase;

// The catalog's tables as the sync writes and reads them: the batches that replace a table's rows and the
// queries behind the home's first rows. The SQL of the synchronised tables lives here, apart from the sync's
// logic, which only decides what to write and when.
namespace CatalogTables {

// The batches that replace a table's rows with these records, in their order; clean_name is the name after the
// name rules, lower-cased. type is "live", "vod" or "series". Pure: the sync builds them off the event loop. The
// stream batches hold their rows encoded (see EncodedRows), not the records they were made from.
CatalogBatch categoryBatch(const CategoryList& categories, const QString& type);
CatalogBatch liveBatch(const LiveChannelList& channels);
CatalogBatch movieBatch(const MovieList& movies);
CatalogBatch seriesBatch(const SeriesList& series);
// A run of a stream list's rows for a table refilled piece by piece: the rows go into the table's refill table
// (see CatalogDatabase::beginRefillStatements), which beginRefill makes before the first piece and endRefill puts
// in the table's place after the last. The batches above are one piece each, written into the table itself.
CatalogBatch livePiece(const LiveChannelList& channels);
CatalogBatch moviePiece(const MovieList& movies);
CatalogBatch seriesPiece(const SeriesList& series);
QString cleanName(const QString& name);
CatalogBatch beginRefill(const QString& table);
CatalogBatch endRefill(const QString& table);

// The newest limit series (by id, highest first), the newest limit movies and the first limit channels, as
// stored. Each throws AppException (with SQLite's code and message) when the read fails; the statement runs on
// the database's thread and the task resumes on the event loop.
QCoro::Task<SeriesList> newestSeries(CatalogDatabase& database, int limit);
QCoro::Task<MovieList> newestMovies(CatalogDatabase& database, int limit);
QCoro::Task<LiveChannelList> firstChannels(CatalogDatabase& database, int limit);

} // namespace CatalogTables
