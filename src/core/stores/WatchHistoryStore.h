#pragma once

#include "core/records/WatchHistoryEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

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

    // What clear() took away: the preference it emptied and the entries' texts exactly as they were stored (an
    // unreadable one included), so that restore() can put every entry back with its position and time.
    struct Cleared
    {
        QString key;
        QStringList texts;
    };

    // What removeByUrl() took away: the preference it changed and the entries of the url as they were stored.
    struct Removed
    {
        QString key;
        QList<WatchHistoryEntry> entries;
    };

    WatchHistoryStore(PreferenceStore& preferences, const ProfileKeySource& profiles, Clock& clock);

    // Puts the item at the head with watchedAt = now, replacing the entries of its url. A url once completed
    // stays completed.
    void record(const QString& title, const QString& url, const QString& type, const QString& icon, qint64 positionMs,
        qint64 durationMs, qint64 seriesId = 0);
    // Marks the first entry of the url completed, in place; writes nothing when there is none.
    void markCompleted(const QString& url);
    Removed removeByUrl(const QString& url);
    // Returns removed entries under the preference they came from, whichever profile is in force now, each to
    // its place among the rest by the time it was watched (the list runs newest first). An entry whose url was
    // recorded again since stays as it is now (it is newer); the list keeps its limit.
    void putBack(const Removed& removed);
    // Forgets the profile's whole history: the preference is removed. Returns what was there.
    Cleared clear();
    // Puts a cleared history back under the preference it came from, whichever profile is in force now. What was
    // recorded there since stays ahead of it (it is newer); a restored entry whose url it holds again is dropped,
    // and the list keeps its limit.
    void restore(const Cleared& cleared);
    QList<WatchHistoryEntry> loadAll() const;
    QString storageKey() const;

private:
    PreferenceStore& m_preferences;
    const ProfileKeySource& m_profiles;
    Clock& m_clock;
};
