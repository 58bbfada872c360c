#pragma once

#include "core/records/WatchHistoryEntry.h"

#include <QList>
#include <QString>

class Clock;
class PreferenceStore;
class ProfileKeySource;

// The active profile's watch history: the preference profileKey("watch_history"), a list of entry JSON texts,
// newest first, one per url, at most 50. Nothing is kept in memory; each operation reads, changes and writes
// the list whole. An entry that does not decode is skipped and logged and kept as it was stored.
class WatchHistoryStore
{
public:
    static constexpr int maxEntries = 50;

    WatchHistoryStore(PreferenceStore& preferences, const ProfileKeySource& profiles, Clock& clock);

    // Puts the item at the head with watchedAt = now, replacing the entries of its url. A url once completed
    // stays completed.
    void record(const QString& title, const QString& url, const QString& type, const QString& icon, qint64 positionMs,
        qint64 durationMs, qint64 seriesId = 0);
    // Marks the first entry of the url completed, in place; writes nothing when there is none.
    void markCompleted(const QString& url);
    void removeByUrl(const QString& url);
    // Forgets the profile's whole history: the preference is removed.
    void clear();
    QList<WatchHistoryEntry> loadAll() const;
    QString storageKey() const;

private:
    PreferenceStore& m_preferences;
    const ProfileKeySource& m_profiles;
    Clock& m_clock;
};
