/*
 * Reads series categories and series rows from the catalog database and turns them into records.
 * The two browsing loads send their rows through keptSeries, which applies the language filter,
 * while the search builds one LIKE condition per word and converts its rows with
 * seriesFromSearchRow, without that filter. Category ids and search words are bound as parameters,
 * so only fixed text is joined into the SQL.
 */
#include "library/series/SeriesCatalog.h"

#include "core/catalog/CatalogRowReaders.h"
#include "core/records/CatalogLanguageFilter.h"

#include <QRegularExpression>

namespace SeriesCatalog {

namespace {

SeriesList keptSeries(const CatalogRows& rows)
{
    SeriesList series;
    series.reserve(rows.size());
    for (const CatalogRow& row : rows) {
        // The filter judges the name of the converted record, so a row has to be converted before
        // it can be dropped.
        Series item = seriesFromRow(row);
        if (CatalogLanguageFilter::keeps(item.name))
            series.append(std::move(item));
    }
    return series;
}

// The text as a LIKE pattern piece: the escape character and the two wildcards stand for themselves.
QString likeEscaped(QString text)
{
    // The backslash must be doubled first: done last, it would also double the ones just put
    // before % and _. For example, 50%_a becomes 50\%\_a.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'%', QStringLiteral("\\%"));
    text.replace(u'_', QStringLiteral("\\_"));
    return text;
}

QString textOf(const CatalogRow& row, const char* column)
{
    const QVariant value = row.value(QLatin1String(column));
    return value.isNull() ? QString() : value.toString();
}

} // namespace

QCoro::Task<CategoryList> loadSeriesCategories(CatalogDatabase& database)
{
    // Arguments built before the co_await: GCC 12 cannot hold a braced list across a suspension.
    const QVariantList type { QStringLiteral("series") };
    const CatalogRows rows = co_await database.query(QStringLiteral("SELECT * FROM categories WHERE type = ?"), type);
    CategoryList categories;
    categories.reserve(rows.size());
    for (const CatalogRow& row : rows)
        categories.append(categoryFromRow(row));
    co_return categories;
}

QCoro::Task<SeriesList> loadCategorySeries(CatalogDatabase& database, QString categoryId)
{
    const QVariantList category { categoryId };
    co_return keptSeries(
        co_await database.query(QStringLiteral("SELECT * FROM series WHERE category_id = ?"), category));
}

QCoro::Task<SeriesList> loadAllCatalogSeries(CatalogDatabase& database)
{
    co_return keptSeries(co_await database.query(QStringLiteral("SELECT * FROM series")));
}

QCoro::Task<SeriesList> searchSeries(CatalogDatabase& database, QString text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Hyphens become blanks here just as REPLACE does to the column, so "Spider-Man" gives the
    // words "spider" and "man" and finds the name with or without its hyphen.
    const QStringList words = text.toLower().replace(u'-', u' ').split(blanks, Qt::SkipEmptyParts);
    // Without a word there would be no condition after WHERE, and the statement would not parse.
    if (words.isEmpty())
        co_return SeriesList {};
    QStringList clauses;
    QVariantList values;
    for (const QString& word : words) {
        // Each clause has one placeholder and gets its value in the same order. Joined with AND,
        // the words must all occur in the name, but in any order.
        clauses.append(QStringLiteral("REPLACE(LOWER(clean_name), '-', ' ') LIKE ? ESCAPE '\\'"));
        values.append(QStringLiteral("%") + likeEscaped(word) + QStringLiteral("%"));
    }
    co_await database.open();
    // Shorter names come first, so when more than 100 rows match, the limit cuts off the longest
    // ones.
    const CatalogRows rows = co_await database.query(QStringLiteral("SELECT * FROM series WHERE ")
            + clauses.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY LENGTH(clean_name) LIMIT 100"),
        values);
    SeriesList series;
    series.reserve(rows.size());
    for (const CatalogRow& row : rows)
        series.append(seriesFromSearchRow(row));
    co_return series;
}

Series seriesFromSearchRow(const CatalogRow& row)
{
    Series series;
    series.seriesId = row.value(QStringLiteral("series_id")).toLongLong();
    series.name = textOf(row, "name");
    series.cover = textOf(row, "cover");
    series.genre = textOf(row, "genre");
    series.rating = textOf(row, "rating");
    series.categoryId = textOf(row, "category_id");
    return series;
}

} // namespace SeriesCatalog
