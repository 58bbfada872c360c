/*
 * Keeps the watch history as a list of entry texts in the preferences, newest first. A change
 * reads the list under its key, edits it and writes it back whole, with undecodable elements
 * carried along as raw text. removeByUrl() and clear() hand back what they took together with its
 * key, and putBack() and restore() use that to undo them, merging with whatever was recorded in
 * between.
 */
#include "core/stores/WatchHistoryStore.h"

#include "core/stores/ProfileKeySource.h"
#include "core/stores/StoredList.h"
#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <algorithm>

namespace {

const QString kLogTag = QStringLiteral("history");
using History = StoredList<WatchHistoryEntry>;

History readHistory(const PreferenceStore& preferences, const QString& key, const QDateTime& now)
{
    // One moment serves the whole list, so all its elements are decoded against the same time.
    return History::read(
        preferences.stringListOr(key), [&](const QString& text) { return WatchHistoryEntry::decode(text, now); },
        kLogTag);
}

void writeHistory(PreferenceStore& preferences, const QString& key, const History& history)
{
    preferences.setStringList(key, history.texts([](const WatchHistoryEntry& entry) { return entry.encode(); }));
}

} // namespace

WatchHistoryStore::WatchHistoryStore(PreferenceStore& preferences, const ProfileKeySource& profiles, Clock& clock)
    : m_preferences(preferences)
    , m_profiles(profiles)
    , m_clock(clock)
{
}

QString WatchHistoryStore::storageKey() const
{
    return m_profiles.profileKey(PreferenceKeys::watchHistory.key());
}

void WatchHistoryStore::record(const QString& title, const QString& url, const QString& type, const QString& icon,
    qint64 positionMs, qint64 durationMs, qint64 seriesId)
{
    const QString key = storageKey();
    const QDateTime now = m_clock.now();
    History history = readHistory(m_preferences, key, now);
    // The flag has to be saved before the old entries of the url are removed, or playing a
    // finished item again would lose it.
    bool completed = false;
    for (const auto& element : std::as_const(history.elements)) {
        if (element.record && element.record->url == url) {
            completed = element.record->completed;
            break;
        }
    }
    history.elements.removeIf(
        [&](const History::Element& element) { return element.record && element.record->url == url; });
    history.elements.prepend(
        { WatchHistoryEntry { title, url, type, icon, positionMs, durationMs, seriesId, completed, now }, {} });
    // The list runs newest first, so the cut takes the oldest end. Raw elements count too: with 50
    // stored, a new url makes 51 and the last element goes, readable or not.
    if (history.elements.size() > maxEntries)
        history.elements.resize(maxEntries);
    writeHistory(m_preferences, key, history);
}

void WatchHistoryStore::markCompleted(const QString& url)
{
    const QString key = storageKey();
    History history = readHistory(m_preferences, key, m_clock.now());
    for (auto& element : history.elements) {
        if (element.record && element.record->url == url) {
            element.record->completed = true;
            writeHistory(m_preferences, key, history);
            return;
        }
    }
}

WatchHistoryStore::Removed WatchHistoryStore::removeByUrl(const QString& url)
{
    Removed removed { storageKey(), {} };
    History history = readHistory(m_preferences, removed.key, m_clock.now());
    // The entries are copied out before removeIf() drops them. When none match, the result stays
    // empty and putBack() does nothing with it.
    for (const auto& element : std::as_const(history.elements)) {
        if (element.record && element.record->url == url)
            removed.entries.append(*element.record);
    }
    history.elements.removeIf(
        [&](const History::Element& element) { return element.record && element.record->url == url; });
    writeHistory(m_preferences, removed.key, history);
    return removed;
}

void WatchHistoryStore::putBack(const Removed& removed)
{
    if (removed.entries.isEmpty())
        return;
    History history = readHistory(m_preferences, removed.key, m_clock.now());
    const auto holds = [&history](const QString& url) {
        return std::any_of(history.elements.cbegin(), history.elements.cend(),
            [&](const History::Element& kept) { return kept.record && kept.record->url == url; });
    };
    // All of them are of one url.
    if (holds(removed.entries.first().url))
        return;
    // Each entry goes in front of the first one watched earlier: with times 30, 20, 10 stored, 15
    // lands between 20 and 10. If none is older, find_if gives the end and the entry is appended.
    // Raw elements have no time and are passed over. The position is searched anew for each entry,
    // since an insertion invalidates the iterators.
    for (const WatchHistoryEntry& entry : removed.entries) {
        const auto older = std::find_if(history.elements.cbegin(), history.elements.cend(),
            [&](const History::Element& kept) { return kept.record && kept.record->watchedAt < entry.watchedAt; });
        history.elements.insert(older - history.elements.cbegin(), History::Element { entry, {} });
    }
    // An entry put back at the end of a list that has filled up meanwhile falls off again here.
    if (history.elements.size() > maxEntries)
        history.elements.resize(maxEntries);
    writeHistory(m_preferences, removed.key, history);
}

WatchHistoryStore::Cleared WatchHistoryStore::clear()
{
    Cleared cleared { storageKey(), {} };
    cleared.texts = m_preferences.stringListOr(cleared.key);
    m_preferences.remove(cleared.key);
    return cleared;
}

void WatchHistoryStore::restore(const Cleared& cleared)
{
    if (cleared.texts.isEmpty())
        return;
    const QDateTime now = m_clock.now();
    History history = readHistory(m_preferences, cleared.key, now);
    // The texts are decoded so that their urls can be compared with the newer entries; those that
    // fail come back as raw elements.
    const History back = History::read(
        cleared.texts, [&](const QString& text) { return WatchHistoryEntry::decode(text, now); }, kLogTag);
    // With 48 elements recorded since and five to restore, none of them repeated, the first two
    // are appended and the three oldest are left out.
    for (const auto& element : back.elements) {
        if (history.elements.size() >= maxEntries)
            break;
        // A raw element has no url to compare, so it is never taken for a repeat. The search also
        // covers elements appended in earlier rounds, so a url found twice among the cleared texts
        // returns once.
        const bool recordedAgain = element.record
            && std::any_of(history.elements.cbegin(), history.elements.cend(),
                [&](const History::Element& kept) { return kept.record && kept.record->url == element.record->url; });
        if (!recordedAgain)
            history.elements.append(element);
    }
    writeHistory(m_preferences, cleared.key, history);
}

QList<WatchHistoryEntry> WatchHistoryStore::loadAll() const
{
    return readHistory(m_preferences, storageKey(), m_clock.now()).records();
}
