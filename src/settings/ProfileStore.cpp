#include "settings/ProfileStore.h"

#include "core/log/AppLog.h"
#include "core/records/fields/JsonRead.h"
#include "core/stores/StoredList.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <algorithm>

namespace {
const QString kLogTag = QStringLiteral("profiles");
}

ProfileStore::ProfileStore(PreferenceStore& preferences)
    : m_preferences(preferences)
{
}

// The stored list element by element, each either a profile or the text of one that did not read, in stored
// order: an unreadable element keeps its place and counts toward the limit.
struct ProfileStore::Stored
{
    StoredList<Profile> list;

    // The readable profiles; the default profile alone when none reads, so that one is always in force.
    QList<Profile> profiles() const
    {
        QList<Profile> result = list.records();
        if (result.isEmpty())
            result.append(Profile::defaultProfile());
        return result;
    }

    qsizetype unreadableCount() const
    {
        return std::count_if(list.elements.begin(), list.elements.end(),
            [](const StoredList<Profile>::Element& element) { return !element.record; });
    }

    // The readable elements become the given profiles, in order, in the places the readable ones held; extra
    // profiles go to the end, and readable places left over are dropped.
    void replaceProfiles(const QList<Profile>& profiles)
    {
        using Element = StoredList<Profile>::Element;
        QList<Element> replaced;
        qsizetype next = 0;
        for (Element& element : list.elements) {
            if (!element.record)
                replaced.append(std::move(element));
            else if (next < profiles.size())
                replaced.append(Element { profiles[next++], {} });
        }
        for (; next < profiles.size(); ++next)
            replaced.append(Element { profiles[next], {} });
        list.elements = std::move(replaced);
    }
};

ProfileStore::Stored ProfileStore::read() const
{
    const QString key = PreferenceKeys::profilesList.key();
    const std::optional<QStringList> texts = m_preferences.getStringList(key);
    // A value of another type reads as no profiles; the store keeps it aside before a save replaces it.
    if (!texts && m_preferences.contains(key))
        AppLog::log(kLogTag, QStringLiteral("stored profiles are not a list of texts; reading none"));
    return Stored { StoredList<Profile>::read(texts.value_or(QStringList()), &Profile::decode, kLogTag) };
}

QList<Profile> ProfileStore::load() const
{
    return read().profiles();
}

void ProfileStore::save(const QList<Profile>& profiles)
{
    Stored stored = read();
    stored.replaceProfiles(profiles);
    m_preferences.setStringList(PreferenceKeys::profilesList.key(), stored.list.texts(&Profile::encode));
}

bool ProfileStore::readsWhole(const QStringList& texts)
{
    if (texts.size() > maxProfiles)
        return false;
    try {
        for (const QString& text : texts)
            Profile::decode(text);
    } catch (const JsonReadError&) {
        return false;
    }
    return true;
}

bool ProfileStore::add(const Profile& profile)
{
    const Stored stored = read();
    QList<Profile> profiles = stored.profiles();
    if (stored.unreadableCount() + profiles.size() >= maxProfiles)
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
