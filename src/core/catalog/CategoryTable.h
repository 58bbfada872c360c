#pragma once

#include "core/records/Category.h"

#include <QCoroTask>
#include <QString>

class CatalogDatabase;

// The reads of the categories table. The statement runs on the database's thread; the task throws what the
// database throws (SqliteError), or AppException for a row the reader cannot map.
namespace CategoryTable {

// The categories of one kind ("live", "vod" or "series"), in table order.
QCoro::Task<CategoryList> categoriesOfType(CatalogDatabase& database, QString type);

} // namespace CategoryTable
