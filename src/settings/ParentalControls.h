#pragma once

#include "core/catalog/CatalogLayout.h"

#include <QString>
#include <QStringList>

class PreferenceStore;

// The parental controls: a four-character PIN (kept only as a salted hash, see PinHash), the lock's on/off
// switch and the list of locked category ids, all in the preference store ("parental_pin", "parental_enabled",
// "parental_locked_categories"). Nothing is held in memory: every call reads the current values, so a change
// made in the settings applies to the next category opened. Calls run synchronously on the event loop and let
// preference errors reach the caller.
//
// Locked ids name categories as the category lists pass them: the active playlist's provider id as it is, a
// merged playlist's as "ag<position>:<id>". Those names move when playlists are removed, switched or enabled, so
// the store rewrites the list whenever the playlist layout changes (remapLockedCategories, called by the
// playlist store).
class ParentalControls : public ParentalLockRemapper
{
public:
    explicit ParentalControls(PreferenceStore& preferences);

    bool isEnabled() const;
    bool hasPin() const;
    QStringList lockedCategories() const;
    // False while the lock is off (the list is then not read).
    bool isCategoryLocked(const QString& categoryId) const;
    // False without a stored PIN. A PIN that an earlier version kept in the clear is compared as text and, when
    // it matches, stored again as a hash at once.
    bool verifyPin(const QString& pin);
    // Stores the hash of pin and turns the lock on.
    void setPin(const QString& pin);
    // Removes the PIN and turns the lock off; the locked list stays.
    void removePin();
    void setEnabled(bool enabled);
    void saveLockedCategories(const QStringList& ids);
    // Appends the id unless it is locked already (then nothing is written).
    void lockCategory(const QString& categoryId);
    // Removes the first occurrence of the id and writes the list, also when it was not there.
    void unlockCategory(const QString& categoryId);

    // ParentalLockRemapper: the locks of a playlist that stays keep naming its categories; those of a removed
    // playlist are dropped.
    void remapLockedCategories(const CatalogLayout& from, const CatalogLayout& to) override;

private:
    PreferenceStore& m_preferences;
};
