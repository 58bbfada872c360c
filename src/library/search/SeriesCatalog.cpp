/*
 * Turns catalog rows into series records for the list screens. Both list reads, by category and of
 * the whole table, send their rows through one shared language filter, while the text search
 * builds leaner records from its own rows and applies no filter here. Each coroutine awaits its
 * rows first and then works on that local copy alone, so order and count follow the rows.
 */
#include "library/search/SeriesCatalog.h"

#include "core/catalog/CatalogRowReaders.h"
#include "core/catalog/CategoryTable.h"
#include "core/catalog/SeriesTable.h"
#include "core/records/CatalogLanguageFilter.h"
#include "library/search/CatalogSearch.h"

namespace SeriesCatalog {

namespace {

// The filter tests the name after conversion, as seriesFromRow gives it, not the raw column. The
// reserve uses the row count, an upper bound, since filtered rows are skipped.
SeriesList keptSeries(const CatalogRows& rows)
{
    SeriesList series;
    series.reserve(rows.size());
    for (const CatalogRow& row : rows) {
        Series item = seriesFromRow(row);
        if (CatalogLanguageFilter::keeps(item.name))
            series.append(std::move(item));
    }
    return series;
}

// A NULL column becomes an empty text, so a series without a cover or genre needs no special case
// later.
QString textOf(const CatalogRow& row, const char* column)
{
    const QVariant value = row.value(QLatin1String(column));
    return value.isNull() ? QString() : value.toString();
}

} // namespace

QCoro::Task<CategoryList> loadSeriesCategories(CatalogDatabase& database)
{
    QCoro::Task<CategoryList> reading = CategoryTable::categoriesOfType(database, QStringLiteral("series"));
    CategoryList categories = co_await std::move(reading);
    co_return categories;
}

QCoro::Task<SeriesList> loadCategorySeries(CatalogDatabase& database, QString categoryId)
{
    QCoro::Task<CatalogRows> reading = SeriesTable::rowsInCategory(database, std::move(categoryId));
    const CatalogRows rows = co_await std::move(reading);
    co_return keptSeries(rows);
}

QCoro::Task<SeriesList> loadAllCatalogSeries(CatalogDatabase& database)
{
    QCoro::Task<CatalogRows> reading = SeriesTable::allRows(database);
    const CatalogRows rows = co_await std::move(reading);
    co_return keptSeries(rows);
}

QCoro::Task<SeriesList> searchSeries(CatalogSearch& search, QString text)
{
    const CatalogRows rows = co_await search.seriesRows(std::move(text));
    SeriesList series;
    series.reserve(rows.size());
    for (const CatalogRow& row : rows)
        series.append(seriesFromSearchRow(row));
    co_return series;
}

Series seriesFromSearchRow(const CatalogRow& row)
{
    Series series;
    // An id that cannot be read as a number becomes 0, because toLongLong reports failure that
    // way.
    series.seriesId = row.value(QStringLiteral("series_id")).toLongLong();
    series.name = textOf(row, "name");
    series.cover = textOf(row, "cover");
    series.genre = textOf(row, "genre");
    series.rating = textOf(row, "rating");
    series.categoryId = textOf(row, "category_id");
    return series;
}

} // namespace SeriesCatalog
