#pragma once

#include "core/records/Series.h"

#include <QString>

// The sort chips of the series grid: "name" (lower-cased names as text; any unknown key sorts this way),
// "rating" (the rating texts as numbers, unreadable ones as 0) and "date" (the release-date texts as text).
// Descending is the ascending comparison turned round; equal keys keep their loaded order.
namespace SeriesSort {

inline const QString name = QStringLiteral("name");
inline const QString rating = QStringLiteral("rating");
inline const QString date = QStringLiteral("date");

// The direction a key starts in when its chip is chosen: ascending for names, descending otherwise.
bool startsAscending(const QString& key);
// Negative, 0 or positive as a sorts before, with or after b in ascending order.
int compare(const Series& a, const Series& b, const QString& key);
void sortInPlace(SeriesList& series, const QString& key, bool ascending);
// The rating text as a number; 0 when it does not read as one.
double ratingValue(const QString& rating);

} // namespace SeriesSort
