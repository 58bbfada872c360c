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
