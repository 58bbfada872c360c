/*
 * Deletes guide rows whose end lies strictly before the bound, so one ending exactly then stays.
 */
#include "core/catalog/EpgTable.h"

QCoro::Task<qint64> EpgTable::removeEndedBefore(CatalogDatabase& database, qint64 endedBefore)
{
    QCoro::Task<qint64> removing
        = database.execute(QStringLiteral("DELETE FROM epg WHERE \"end\" < ?"), QVariantList { endedBefore });
    const qint64 removed = co_await std::move(removing);
    co_return removed;
}
