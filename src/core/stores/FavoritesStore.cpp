/*
 * Keeps the favorites as a list of JSON texts in the preferences. An operation asks for the key of
 * the profile in force, decodes the list stored under it and, for a change, writes the whole list
 * back. Elements that do not decode travel along as raw text: lookups pass over them and a write
 * returns them as they were.
 */
#include "core/stores/FavoritesStore.h"

#include "core/stores/ProfileKeySource.h"
#include "core/stores/StoredList.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

namespace {

const QString kLogTag = QStringLiteral("favorites");
using Favorites = StoredList<FavoriteItem>;

Favorites readFavorites(const PreferenceStore& preferences, const QString& key)
{
    return Favorites::read(preferences.stringListOr(key), &FavoriteItem::decode, kLogTag);
}

void writeFavorites(PreferenceStore& preferences, const QString& key, const Favorites& favorites)
{
    preferences.setStringList(key, favorites.texts([](const FavoriteItem& item) { return item.encode(); }));
}

} // namespace

FavoritesStore::FavoritesStore(PreferenceStore& preferences, const ProfileKeySource& profiles)
    : m_preferences(preferences)
    , m_profiles(profiles)
{
}

QString FavoritesStore::storageKey() const
{
    return m_profiles.profileKey(PreferenceKeys::favorites.key());
}

QList<FavoriteItem> FavoritesStore::load() const
{
    return readFavorites(m_preferences, storageKey()).records();
}

bool FavoritesStore::contains(qint64 id, const QString& type) const
{
    const QList<FavoriteItem> items = load();
    return std::any_of(items.begin(), items.end(), [&](const FavoriteItem& item) { return item.isSameAs(id, type); });
}

void FavoritesStore::add(const FavoriteItem& item)
{
    // The key is built once, so the read and the write below go to the same profile's list.
    const QString key = storageKey();
    Favorites favorites = readFavorites(m_preferences, key);
    for (const auto& element : std::as_const(favorites.elements)) {
        if (element.record && element.record->isSameAs(item.id, item.type))
            return;
    }
    favorites.elements.prepend({ item, {} });
    writeFavorites(m_preferences, key, favorites);
}

void FavoritesStore::remove(qint64 id, const QString& type)
{
    const QString key = storageKey();
    Favorites favorites = readFavorites(m_preferences, key);
    // A raw element has no record to compare, so it stays whatever id is asked for. The list is
    // written back even when nothing matched.
    favorites.elements.removeIf(
        [&](const Favorites::Element& element) { return element.record && element.record->isSameAs(id, type); });
    writeFavorites(m_preferences, key, favorites);
}

bool FavoritesStore::toggle(const FavoriteItem& item)
{
    // The answer is the state after the call: true when the item is now a favorite.
    if (contains(item.id, item.type)) {
        remove(item.id, item.type);
        return false;
    }
    add(item);
    return true;
}
