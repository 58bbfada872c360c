#pragma once

#include "core/catalog/CatalogDatabase.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The reads of the series table that the library makes, as whole rows (see CatalogRowReaders to map them).
// Each statement runs on the database's thread; each task throws what the database throws (SqliteError).
// Every value is bound.
namespace SeriesTable {

// The series of a category, in table order.
QCoro::Task<CatalogRows> rowsInCategory(CatalogDatabase& database, QString categoryId);
// Every series, in table order.
QCoro::Task<CatalogRows> allRows(CatalogDatabase& database);

// The id of the first series whose clean name, lower-cased with hyphens read as blanks, is name; failing that,
// contains name; failing that, contains every one of words (none are looked for with fewer than two). "%" and
// "_" are plain characters. Nothing found answers no id.
QCoro::Task<std::optional<qint64>> findIdByName(CatalogDatabase& database, QString name, QStringList words);

// A stored column of one series, null when the series or its value is missing.
enum class Column { name, cover };
QCoro::Task<std::optional<QString>> columnOf(CatalogDatabase& database, Column column, qint64 seriesId);

} // namespace SeriesTable
