/*
 * Reads the categories of one kind with a single statement and maps each row to a record; database
 * is held by reference across the wait, so it must outlive the task.
 */
#include "core/catalog/CategoryTable.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogRowReaders.h"

QCoro::Task<CategoryList> CategoryTable::categoriesOfType(CatalogDatabase& database, QString type)
{
    QCoro::Task<CatalogRows> reading
        = database.query(QStringLiteral("SELECT * FROM categories WHERE type = ?"), QVariantList { type });
    const CatalogRows rows = co_await std::move(reading);
    CategoryList categories;
    categories.reserve(rows.size());
    for (const CatalogRow& row : rows)
        categories.append(categoryFromRow(row));
    co_return categories;
}
