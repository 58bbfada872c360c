#pragma once

#include "core/catalog/CatalogDatabase.h"
#include "core/records/Category.h"
#include "core/records/Series.h"

#include <QCoroTask>
#include <QString>

class CatalogSearch;

// The catalog reads of the series screens. Each runs one statement (which opens the database when needed) and
// throws what the database throws (SqliteError); none reports a failure as an empty list. None touches the
// database once its statement is issued, so a read may outlive the database (it then throws).
namespace SeriesCatalog {

// The categories table's rows of type "series", in table order.
QCoro::Task<CategoryList> loadSeriesCategories(CatalogDatabase& database);
// The series of one category in table order, those whose name the English-only filter keeps.
QCoro::Task<SeriesList> loadCategorySeries(CatalogDatabase& database, QString categoryId);
// Every series in table order, filtered the same way.
QCoro::Task<SeriesList> loadAllCatalogSeries(CatalogDatabase& database);
// The series of the whole catalog whose name the catalog search finds for the text, shortest names first, at
// most 100, as seriesFromSearchRow makes them. "%" and "_" in the text match themselves.
QCoro::Task<SeriesList> searchSeries(CatalogSearch& search, QString text);
// A series search row as the list shows it: id, name, cover, genre, rating and category; the rest empty.
Series seriesFromSearchRow(const CatalogRow& row);

} // namespace SeriesCatalog
