/*
 * Builds catalog records from parsed playlist entries and shows, keeping no state between calls. A
 * group title is carried over unchanged as the category key, while channels, movies and episodes
 * are identified by their entry's position. Those ids therefore hold only for the list the records
 * were made from.
 */
#include "core/sources/m3u/M3uRecords.h"

#include "core/records/fields/CountryPrefix.h"

#include <QSet>

#include <algorithm>

CategoryList categoriesOfGroups(const QStringList& groupTitles)
{
    CategoryList categories;
    QSet<QString> shownNames;
    const QString uncategorized = QStringLiteral("Uncategorized");
    for (const QString& title : groupTitles) {
        const QString& shown = title.isEmpty() ? uncategorized : title;
        // Repeats are judged by shown name, so the titles "", "News", "Uncategorized" give two
        // categories, the first with an empty id.
        if (shownNames.contains(shown))
            continue;
        shownNames.insert(shown);
        categories.append(Category { title, shown, 0, QString(), shown });
    }
    return categories;
}

LiveChannel liveChannelFromEntry(const M3uEntry& entry, qint64 index)
{
    // The title's own country prefix gives the shown name; the group's name would label every channel of a
    // group alike.
    return LiveChannel { index, entry.title, entry.logo, entry.tvgId, entry.group, false, false, 0, entry.country,
        CountryPrefix::shownPartOfChannelName(entry.title) };
}

Movie movieFromEntry(const M3uEntry& entry, qint64 index)
{
    Movie movie;
    movie.streamId = index;
    movie.name = entry.title;
    movie.icon = entry.logo;
    movie.categoryId = entry.group;
    movie.containerExtension = urlExtension(entry.url);
    return movie;
}

Series seriesFromGroup(const M3uSeriesGroup& group)
{
    Series series;
    series.seriesId = group.id;
    series.name = group.name;
    series.cover = group.logo;
    series.genre = group.group;
    series.categoryId = group.group;
    return series;
}

SeriesSeasons seasonsOf(const M3uSeriesGroup& group)
{
    // A copy, since the group is const and the sort works in place.
    QList<M3uEpisodeRef> episodes = group.episodes;
    // Stable, so episodes sharing season and number keep their given order.
    std::stable_sort(episodes.begin(), episodes.end(), [](const M3uEpisodeRef& a, const M3uEpisodeRef& b) {
        return a.season != b.season ? a.season < b.season : a.episode < b.episode;
    });
    SeriesSeasons seasons;
    for (const M3uEpisodeRef& ref : episodes) {
        const QString label = QStringLiteral("Season %1").arg(ref.season);
        // Sorting made each season one unbroken run, so checking the last label suffices: seasons
        // 2, 1, 2 become 1, 2, 2 and open two lists.
        if (seasons.isEmpty() || seasons.last().label != label)
            seasons.append({ label, {} });
        seasons.last().episodes.append(
            Episode { QString::number(ref.entryIndex), ref.episode, ref.title, ref.extension, QString(), QString() });
    }
    return seasons;
}

QStringList groupsOfEntries(const M3uEntryList& entries, const QList<qint64>& indexes)
{
    QStringList groups;
    groups.reserve(indexes.size());
    // Every index must lie within entries; it is not checked here.
    for (const qint64 index : indexes)
        groups.append(entries[index].group);
    return groups;
}
