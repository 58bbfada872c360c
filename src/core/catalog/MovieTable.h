#pragma once

#include "core/catalog/CatalogDatabase.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The reads of the movies table that the library makes, as whole rows (see CatalogRowReaders to map them).
// Each statement runs on the database's thread; each task throws what the database throws (SqliteError).
// Every value is bound.
namespace MovieTable {

// The order of a page: by clean name (without regard to case), by rating as a number, or by stream id (the
// order the provider added them in).
enum class Order { name, rating, added };

// Rows whose clean or stored name contains text (letters a-z without regard to case; "%" and "_" are plain
// characters), by clean name, at most limit.
QCoro::Task<CatalogRows> rowsNamed(CatalogDatabase& database, QString text, int limit);
// Every row, in table order.
QCoro::Task<CatalogRows> allRows(CatalogDatabase& database);
// limit rows of a category (every movie without one) from offset, in the order, equal values by stream id.
QCoro::Task<CatalogRows> page(
    CatalogDatabase& database, std::optional<QString> categoryId, Order order, bool ascending, int offset, int limit);
// The rows of a category (every movie without one).
QCoro::Task<int> count(CatalogDatabase& database, std::optional<QString> categoryId);
// The rows of these stream ids, in no particular order.
QCoro::Task<CatalogRows> rowsWithIds(CatalogDatabase& database, QList<qint64> streamIds);
// stream_id and name of every row, in table order, packed.
QCoro::Task<IdTextRows> idsAndNames(CatalogDatabase& database);

} // namespace MovieTable
