/*
 * Builds the SELECT statements over movies and hands back what the database answers, as unmapped
 * rows, a count or packed id and name pairs. Values from the caller travel as bound arguments, in
 * the order of their question marks. A sort expression cannot be bound, so it is picked from fixed
 * texts by an enum.
 */
#include "core/catalog/MovieTable.h"

#include "core/catalog/sqlite/SqlLike.h"

#include <QStringList>

namespace {

QString orderExpression(MovieTable::Order order)
{
    switch (order) {
    case MovieTable::Order::rating:
        // A decimal comma ("7,5") is read as the provider meant it, as the screens read it.
        return QStringLiteral("CAST(REPLACE(rating, ',', '.') AS REAL)");
    case MovieTable::Order::added:
        return QStringLiteral("stream_id");
    case MovieTable::Order::name:
        break;
    }
    return QStringLiteral("clean_name COLLATE NOCASE");
}

} // namespace

QCoro::Task<CatalogRows> MovieTable::rowsNamed(CatalogDatabase& database, QString text, int limit)
{
    // One pattern serves both columns, so it is bound twice, and each LIKE needs its own escape
    // clause for escaped characters to be read literally.
    const QString pattern = SqlLike::containing(text);
    const QString sql = QStringLiteral("SELECT * FROM movies WHERE clean_name LIKE ?") + SqlLike::escapeClause
        + QStringLiteral(" OR name LIKE ?") + SqlLike::escapeClause
        + QStringLiteral(" ORDER BY clean_name COLLATE NOCASE LIMIT ?");
    QCoro::Task<CatalogRows> reading = database.query(sql, QVariantList { pattern, pattern, limit });
    CatalogRows rows = co_await std::move(reading);
    co_return rows;
}

QCoro::Task<CatalogRows> MovieTable::allRows(CatalogDatabase& database)
{
    QCoro::Task<CatalogRows> reading = database.query(QStringLiteral("SELECT * FROM movies"));
    CatalogRows rows = co_await std::move(reading);
    co_return rows;
}

QCoro::Task<CatalogRows> MovieTable::page(
    CatalogDatabase& database, std::optional<QString> categoryId, Order order, bool ascending, int offset, int limit)
{
    QString sql = QStringLiteral("SELECT * FROM movies ");
    QVariantList values;
    if (categoryId) {
        sql += QStringLiteral("WHERE category_id = ?");
        values.append(*categoryId);
    }
    // The direction applies to the first key only; equal values run by ascending stream_id either
    // way, which keeps tied rows in the same order from one page to the next. Offset 40 with limit
    // 20 gives the 41st to 60th rows.
    sql += QStringLiteral(" ORDER BY ") + orderExpression(order)
        + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"))
        + QStringLiteral(", stream_id LIMIT ? OFFSET ?");
    values.append(limit);
    values.append(offset);
    QCoro::Task<CatalogRows> reading = database.query(sql, values);
    CatalogRows rows = co_await std::move(reading);
    co_return rows;
}

QCoro::Task<int> MovieTable::count(CatalogDatabase& database, std::optional<QString> categoryId)
{
    QString sql = QStringLiteral("SELECT COUNT(*) c FROM movies ");
    QVariantList values;
    if (categoryId) {
        sql += QStringLiteral("WHERE category_id = ?");
        values.append(*categoryId);
    }
    QCoro::Task<CatalogRows> reading = database.query(sql, values);
    const CatalogRows rows = co_await std::move(reading);
    // The alias c in the statement is the key the number is read under.
    const int counted = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("c")).toInt();
    co_return counted;
}

QCoro::Task<CatalogRows> MovieTable::rowsWithIds(CatalogDatabase& database, QList<qint64> streamIds)
{
    // Without ids there is nothing to ask, so the database is not called.
    if (streamIds.isEmpty())
        co_return CatalogRows();
    // One mark per id: three ids give IN (?,?,?), and an id listed twice still yields its row
    // once.
    const QStringList marks(streamIds.size(), QStringLiteral("?"));
    QVariantList values;
    values.reserve(streamIds.size());
    for (const qint64 id : std::as_const(streamIds))
        values.append(id);
    const QString sql = QStringLiteral("SELECT * FROM movies WHERE stream_id IN (%1)").arg(marks.join(u','));
    QCoro::Task<CatalogRows> reading = database.query(sql, values);
    CatalogRows rows = co_await std::move(reading);
    co_return rows;
}

QCoro::Task<IdTextRows> MovieTable::idsAndNames(CatalogDatabase& database)
{
    QCoro::Task<IdTextRows> reading
        = database.queryIdsAndTexts(QStringLiteral("SELECT stream_id, name FROM movies ORDER BY rowid"));
    IdTextRows rows = co_await std::move(reading);
    co_return rows;
}
