#pragma once

#include "core/records/WatchHistoryEntry.h"

#include <QList>
#include <QString>

// The show an entry belongs to: "sid_" and the series id when it has one; else its title without the
// season-and-episode or episode suffix, cleaned and lower-cased; else, when the title has no such suffix,
// its url (so films of the same name stay apart).
QString continueWatchingKey(const WatchHistoryEntry& entry);

// One entry per show: the first of every key, in the order the keys first appear. Nothing else is dropped,
// completed entries included.
QList<WatchHistoryEntry> dedupeContinueWatching(const QList<WatchHistoryEntry>& entries);

// The tile's title: the name rules applied, the season-and-episode or episode suffix cut off, and a title
// that repeats itself ("Series X - Series X - S01E01") said once.
QString continueWatchingTitle(const QString& title);
// "S02E07" (digits as written) or "E12" from the raw title; empty when it names no episode.
QString episodeTag(const QString& title);
// "42m left" or "1h 5m left"; empty without a duration. A position past the end counts as nothing left.
QString remainingTimeText(const WatchHistoryEntry& entry);
