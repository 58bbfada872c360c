/*
 * Fetches rows of the live table, for one category or whole, and hands them on unmapped; the
 * category id is bound to the statement rather than joined into its text.
 */
#include "core/catalog/LiveTable.h"

QCoro::Task<CatalogRows> LiveTable::rowsInCategory(CatalogDatabase& database, QString categoryId)
{
    QCoro::Task<CatalogRows> reading
        = database.query(QStringLiteral("SELECT * FROM live WHERE category_id = ?"), QVariantList { categoryId });
    CatalogRows rows = co_await std::move(reading);
    co_return rows;
}

QCoro::Task<CatalogRows> LiveTable::allRows(CatalogDatabase& database)
{
    QCoro::Task<CatalogRows> reading = database.query(QStringLiteral("SELECT * FROM live"));
    CatalogRows rows = co_await std::move(reading);
    co_return rows;
}
