/*
 * Orders series for the grid: compare gives the ascending order for a key, and sortInPlace applies
 * it in either direction.
 */
#include "library/series/SeriesSort.h"

#include "core/records/fields/ProviderRating.h"

#include <algorithm>

namespace SeriesSort {

bool startsAscending(const QString& key)
{
    return key == name;
}

double ratingValue(const QString& rating)
{
    return ProviderRating::valueOf(rating);
}

int compare(const Series& a, const Series& b, const QString& key)
{
    if (key == rating) {
        const double left = ratingValue(a.rating);
        const double right = ratingValue(b.rating);
        return left < right ? -1 : (left > right ? 1 : 0);
    }
    // Text order equals time order only for dates written year first, such as 2019-05-01 before
    // 2021-01-01.
    if (key == date)
        return a.releaseDate.compare(b.releaseDate);
    return a.name.toLower().compare(b.name.toLower());
}

void sortInPlace(SeriesList& series, const QString& key, bool ascending)
{
    std::stable_sort(series.begin(), series.end(), [&](const Series& a, const Series& b) {
        const int order = compare(a, b, key);
        // Equal items give false in both directions, as std::stable_sort requires of a strict
        // ordering; using >= for descending would break that.
        return ascending ? order < 0 : order > 0;
    });
}

} // namespace SeriesSort
