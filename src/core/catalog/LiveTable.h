#pragma once

#include "core/catalog/CatalogDatabase.h"

#include <QCoroTask>
#include <QString>

// The reads of the live table that the live TV screens make, as whole rows (see CatalogRowReaders to map them).
// Each statement runs on the database's thread; each task throws what the database throws (SqliteError).
namespace LiveTable {

// The channels of a category, in table order.
QCoro::Task<CatalogRows> rowsInCategory(CatalogDatabase& database, QString categoryId);
// Every channel, in table order.
QCoro::Task<CatalogRows> allRows(CatalogDatabase& database);

} // namespace LiveTable
