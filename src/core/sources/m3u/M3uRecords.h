#pragma once

#include "core/records/Category.h"
#include "core/records/Episode.h"
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"
#include "core/sources/m3u/M3uEntry.h"
#include "core/sources/m3u/M3uIndex.h"
#include "core/sources/m3u/SideBySide.h"

#include <QStringList>

#include <algorithm>
#include <optional>

// The catalog records that M3U entries become; an entry's id is its index in the playlist.

// One category per distinct shown group title ("Uncategorized" for an empty one), in the given order; its id is
// the group title itself.
CategoryList categoriesOfGroups(const QStringList& groupTitles);

LiveChannel liveChannelFromEntry(const M3uEntry& entry, qint64 index);
Movie movieFromEntry(const M3uEntry& entry, qint64 index);
Series seriesFromGroup(const M3uSeriesGroup& group);

// The group titles of the entries at indexes, in that order (repeats included).
QStringList groupsOfEntries(const M3uEntryList& entries, const QList<qint64>& indexes);

// The records (made by make(entry, index)) of the entries at indexes, in that order: those of the group, or of
// every group without one, whose titles keeps lets through. Which entries are kept is asked on the calling
// thread (keeps may be any function); the records of a long list are then made side by side, so make must be
// safe to call from several threads at once, each record made from its entry alone.
template <typename List, typename Keeps, typename Make>
List recordsOfEntries(const M3uEntryList& entries, const QList<qint64>& indexes, const std::optional<QString>& group,
    const Keeps& keeps, Make make)
{
    QList<qint64> kept;
    if (!group)
        kept.reserve(indexes.size()); // every entry but those the filter drops
    for (const qint64 index : indexes) {
        const M3uEntry& entry = entries[index];
        if ((!group || entry.group == *group) && keeps(entry.title))
            kept.append(index);
    }
    constexpr qsizetype runLength = 4096;
    return makeListSideBySide<typename List::value_type>(
        kept.size(), sideBySideThreads(), runLength, [&](qsizetype k) { return make(entries[kept[k]], kept[k]); });
}

// The Series records of the shows, in their order: those of the group, or of every group without one, whose
// names keeps lets through. As for recordsOfEntries, which shows are kept is asked on the calling thread and the
// records of a long list are made side by side: a playlist's shows run to tens of thousands of records of a few
// hundred bytes each, megabytes of fresh memory that one thread would fill page by page.
template <typename Keeps>
SeriesList recordsOfShows(const QList<M3uSeriesGroup>& shows, const std::optional<QString>& group, const Keeps& keeps)
{
    QList<qsizetype> kept;
    if (!group)
        kept.reserve(shows.size());
    for (qsizetype s = 0; s < shows.size(); ++s) {
        if ((!group || shows[s].group == *group) && keeps(shows[s].name))
            kept.append(s);
    }
    constexpr qsizetype runLength = 1024;
    return makeListSideBySide<Series>(
        kept.size(), sideBySideThreads(), runLength, [&](qsizetype k) { return seriesFromGroup(shows[kept[k]]); });
}

// Seasons in ascending number, "Season " + number, episodes by number.
SeriesSeasons seasonsOf(const M3uSeriesGroup& group);
