/*
 * Looks up series rows by category, as a whole table or one at a time. The title search goes from
 * strict to loose, and a looser statement runs only when the one before it found nothing, so an
 * exact title wins over one that merely contains it. A single-row lookup answers nullopt when no
 * row fits.
 */
#include "core/catalog/SeriesTable.h"

#include "core/catalog/sqlite/SqlLike.h"

namespace {

// The clean name as a title is matched against: lower-cased, hyphens as blanks.
const QString matchedName = QStringLiteral("REPLACE(LOWER(clean_name), '-', ' ')");

// condition becomes part of the SQL text, so it must be built from fixed fragments, with the
// caller's text in values, one for each question mark.
QCoro::Task<CatalogRows> firstRowWhere(CatalogDatabase& database, QString condition, QVariantList values)
{
    const QString sql = QStringLiteral("SELECT * FROM series WHERE ") + condition + QStringLiteral(" LIMIT 1");
    QCoro::Task<CatalogRows> reading = database.query(sql, std::move(values));
    CatalogRows rows = co_await std::move(reading);
    co_return rows;
}

} // namespace

QCoro::Task<CatalogRows> SeriesTable::rowsInCategory(CatalogDatabase& database, QString categoryId)
{
    QCoro::Task<CatalogRows> reading
        = database.query(QStringLiteral("SELECT * FROM series WHERE category_id = ?"), QVariantList { categoryId });
    CatalogRows rows = co_await std::move(reading);
    co_return rows;
}

QCoro::Task<CatalogRows> SeriesTable::allRows(CatalogDatabase& database)
{
    QCoro::Task<CatalogRows> reading = database.query(QStringLiteral("SELECT * FROM series"));
    CatalogRows rows = co_await std::move(reading);
    co_return rows;
}

QCoro::Task<std::optional<qint64>> SeriesTable::findIdByName(CatalogDatabase& database, QString name, QStringList words)
{
    // The column side is already lower-cased and free of hyphens, so name has to come in the same
    // form: "spider man" finds Spider-Man, while "spider-man" finds nothing by name.
    const QString like = matchedName + QStringLiteral(" LIKE ?") + SqlLike::escapeClause;
    QCoro::Task<CatalogRows> exact
        = firstRowWhere(database, matchedName + QStringLiteral(" = ?"), QVariantList { name });
    CatalogRows rows = co_await std::move(exact);
    if (rows.isEmpty()) {
        QCoro::Task<CatalogRows> containing = firstRowWhere(database, like, QVariantList { SqlLike::containing(name) });
        rows = co_await std::move(containing);
    }
    // One word alone would accept any series whose title contains it, so at least two are
    // required, in any order.
    if (rows.isEmpty() && words.size() >= 2) {
        QStringList clauses;
        QVariantList values;
        for (const QString& word : std::as_const(words)) {
            clauses.append(like);
            values.append(SqlLike::containing(word));
        }
        QCoro::Task<CatalogRows> everyWord
            = firstRowWhere(database, clauses.join(QStringLiteral(" AND ")), std::move(values));
        rows = co_await std::move(everyWord);
    }
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().value(QStringLiteral("series_id")).toLongLong();
}

QCoro::Task<std::optional<QString>> SeriesTable::columnOf(CatalogDatabase& database, Column column, qint64 seriesId)
{
    // A column name cannot be bound; it is one of two literals, and the same text later reads the
    // value from the row.
    const QString name = column == Column::cover ? QStringLiteral("cover") : QStringLiteral("name");
    const QString sql = QStringLiteral("SELECT ") + name + QStringLiteral(" FROM series WHERE series_id = ? LIMIT 1");
    QCoro::Task<CatalogRows> reading = database.query(sql, QVariantList { seriesId });
    const CatalogRows rows = co_await std::move(reading);
    if (rows.isEmpty() || rows.first().value(name).isNull())
        co_return std::nullopt;
    co_return rows.first().value(name).toString();
}
