#include "settings/ProfileStore.h"

#include "core/records/fields/JsonRead.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

ProfileStore::ProfileStore(PreferenceStore& preferences)
    : m_preferences(preferences)
{
}

QList<Profile> ProfileStore::load() const
{
    const QString key = PreferenceKeys::profilesList.key();
    const std::optional<QStringList> list = m_preferences.getStringList(key);
    // A value of another type is not an empty list: reading it as one would let the next add replace it.
    if (!list && m_preferences.contains(key))
        throw JsonReadError(QStringLiteral("Stored profiles are not a list of texts"));
    const QStringList stored = list.value_or(QStringList());
    if (stored.isEmpty())
        return { Profile::defaultProfile() };
    QList<Profile> profiles;
    profiles.reserve(stored.size());
    for (const QString& text : stored)
        profiles.append(Profile::decode(text));
    return profiles;
}

void ProfileStore::save(const QList<Profile>& profiles)
{
    QStringList texts;
    texts.reserve(profiles.size());
    for (const Profile& profile : profiles)
        texts.append(profile.encode());
    m_preferences.setStringList(PreferenceKeys::profilesList.key(), texts);
}

bool ProfileStore::add(const Profile& profile)
{
    QList<Profile> profiles = load();
    if (profiles.size() >= maxProfiles)
        return false;
    profiles.append(profile);
    save(profiles);
    return true;
}

bool ProfileStore::remove(const QString& id)
{
    QList<Profile> profiles = load();
    if (profiles.size() <= 1)
        return false;
    profiles.removeIf([&](const Profile& profile) { return profile.id == id; });
    save(profiles);
    if (id == m_activeProfileId && !profiles.isEmpty())
        setActive(profiles.first().id);
    return true;
}

void ProfileStore::setActive(const QString& id)
{
    m_activeProfileId = id;
    m_preferences.setString(PreferenceKeys::activeProfileId.key(), id);
}

void ProfileStore::restoreActiveProfile()
{
    m_activeProfileId = m_preferences.stringOr(PreferenceKeys::activeProfileId.key(), QStringLiteral("default"));
}

Profile ProfileStore::activeProfile() const
{
    const QList<Profile> profiles = load();
    for (const Profile& profile : profiles) {
        if (profile.id == m_activeProfileId)
            return profile;
    }
    return profiles.first();
}

QString ProfileStore::profileKey(const QString& baseKey) const
{
    return m_activeProfileId + QLatin1Char('_') + baseKey;
}
