#pragma once

#include "core/Category.h"
#include "core/Episode.h"
#include "core/LiveChannel.h"
#include "core/M3uEntry.h"
#include "core/M3uIndex.h"
#include "core/Movie.h"
#include "core/Series.h"

#include <QStringList>

// The catalog records that M3U entries become; an entry's id is its index in the playlist.

// One category per distinct shown group title ("Uncategorized" for an empty one), in the given order; its id is
// the group title itself.
CategoryList categoriesOfGroups(const QStringList& groupTitles);

LiveChannel liveChannelFromEntry(const M3uEntry& entry, qint64 index);
Movie movieFromEntry(const M3uEntry& entry, qint64 index);
Series seriesFromGroup(const M3uSeriesGroup& group);
// Seasons in ascending number, "Season " + number, episodes by number.
SeriesSeasons seasonsOf(const M3uSeriesGroup& group);
