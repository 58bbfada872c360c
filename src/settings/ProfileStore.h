#pragma once

#include "core/stores/ProfileKeySource.h"
#include "settings/Profile.h"

#include <QList>
#include <QString>

class PreferenceStore;

// The profiles ("profiles_list") and the one in force ("active_profile_id"). Between one and five profiles;
// with nothing stored there is only the default profile, which is written with the first profile added.
//
// activeProfileId is "default" until restoreActiveProfile runs at start-up; every per-profile key is built
// from it at the moment of use (profileKey), so a switch applies to the next read or write. Operations hold no
// copy of the list: each reads, changes and writes it whole. They run synchronously on the event loop, so
// two of them never interleave.
//
// An element that does not read as a profile is skipped and logged, and written back unchanged in its place by
// every later save; it still counts toward the five. One damaged element never hides or erases the others, and
// never leaves the program without a profile in force: when no element reads, the default profile stands in.
class ProfileStore : public ProfileKeySource
{
public:
    static constexpr int maxProfiles = 5;

    explicit ProfileStore(PreferenceStore& preferences);

    // The readable stored profiles in order; the default profile alone when none is stored or none reads
    // (nothing is written). A stored value that is not a list of texts reads as none; the store sets it aside
    // before the next save replaces it.
    QList<Profile> load() const;
    // Writes the list; unreadable elements still stored keep their places among them.
    void save(const QList<Profile>& profiles);
    // False, writing nothing, when five or more are stored (unreadable ones count).
    bool add(const Profile& profile);
    // False, writing nothing, when one or none is stored. Removing the profile in force makes the first
    // remaining one the profile in force.
    bool remove(const QString& id);
    // Takes effect at once; the stored id follows. No check that a profile has the id.
    void setActive(const QString& id);
    // Start-up: the stored id, or "default".
    void restoreActiveProfile();

    // Whether texts, as a restore would store them, read whole: at most five elements, each a profile.
    static bool readsWhole(const QStringList& texts);

    const QString& activeProfileId() const { return m_activeProfileId; }
    // The profile in force: the first with activeProfileId, else the first profile.
    Profile activeProfile() const;
    // The key of a per-profile value: activeProfileId + "_" + baseKey.
    QString profileKey(const QString& baseKey) const override;

private:
    struct Stored;
    Stored read() const;

    PreferenceStore& m_preferences;
    QString m_activeProfileId = QStringLiteral("default");
};
