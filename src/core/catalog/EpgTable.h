#pragma once

#include "core/catalog/CatalogDatabase.h"

#include <QCoroTask>

// The writes of the guide's programme table made outside the guide's own refresh. Each statement runs on the
// database's thread; each task throws what the database throws (SqliteError).
namespace EpgTable {

// Removes the programmes that ended before endedBefore (seconds since the epoch); the number removed.
QCoro::Task<qint64> removeEndedBefore(CatalogDatabase& database, qint64 endedBefore);

} // namespace EpgTable
