#pragma once

#include "core/records/FavoriteItem.h"

#include <QList>
#include <QString>

class PreferenceStore;
class ProfileKeySource;

// The active profile's favorites: the preference profileKey("favorites"), a list of favorite JSON texts,
// newest first, never two with the same id and type. Nothing is kept in memory. A favorite that does not
// decode is skipped and logged and kept as it was stored.
class FavoritesStore
{
public:
    FavoritesStore(PreferenceStore& preferences, const ProfileKeySource& profiles);

    QList<FavoriteItem> load() const;
    bool contains(qint64 id, const QString& type) const;
    // Stores the item at the head unless the same favorite is there (then nothing is written).
    void add(const FavoriteItem& item);
    void remove(qint64 id, const QString& type);
    // Removes the favorite and answers false when it is there; else adds it and answers true.
    bool toggle(const FavoriteItem& item);
    QString storageKey() const;

private:
    PreferenceStore& m_preferences;
    const ProfileKeySource& m_profiles;
};
