/*
 * Reads preferences through their key definitions and searches the table of them. Each reader
 * asserts that the definition has its type and is a whole key, then asks the store with the key's
 * default as the fallback. The two table functions walk PreferenceKeys::all, so a definition left
 * out of that array is unknown to them.
 */
#include "platform/PreferenceKeys.h"

#include <algorithm>

namespace {
template <typename T> T defaultOf(const PreferenceKey& key, T empty)
{
    // get_if gives null for a key without a default or with one of another type; a None string key
    // then falls back to an empty text.
    if (const T* value = std::get_if<T>(&key.fallback))
        return *value;
    return empty;
}
} // namespace

QString PreferenceKey::readText(const PreferenceStore& store) const
{
    Q_ASSERT(type == Type::string && form == PreferenceKeyForm::whole);
    return store.stringOr(key(), QString(defaultOf(*this, QLatin1StringView())));
}

qint64 PreferenceKey::readInt(const PreferenceStore& store) const
{
    Q_ASSERT(type == Type::integer && form == PreferenceKeyForm::whole);
    return store.intOr(key(), defaultOf(*this, qint64 { 0 }));
}

bool PreferenceKey::readBool(const PreferenceStore& store) const
{
    Q_ASSERT(type == Type::boolean && form == PreferenceKeyForm::whole);
    return store.boolOr(key(), defaultOf(*this, false));
}

double PreferenceKey::readDouble(const PreferenceStore& store) const
{
    Q_ASSERT(type == Type::real && form == PreferenceKeyForm::whole);
    return store.doubleOr(key(), defaultOf(*this, 0.0));
}

QStringList PreferenceKey::readTextList(const PreferenceStore& store) const
{
    Q_ASSERT(type == Type::stringList && form == PreferenceKeyForm::whole);
    return store.stringListOr(key());
}

QStringList PreferenceKeys::backupFixedKeys()
{
    std::array<const PreferenceKey*, all.size()> sorted = all;
    // Keys at position 0 go behind end, so only the part before it is sorted and returned.
    const auto end = std::stable_partition(
        sorted.begin(), sorted.end(), [](const PreferenceKey* key) { return key->backupPosition > 0; });
    std::sort(sorted.begin(), end,
        [](const PreferenceKey* a, const PreferenceKey* b) { return a->backupPosition < b->backupPosition; });
    QStringList keys;
    for (auto it = sorted.begin(); it != end; ++it)
        keys.append((*it)->key());
    return keys;
}

const PreferenceKey* PreferenceKeys::find(const QString& key)
{
    for (const PreferenceKey* definition : all) {
        // Names of the other forms are only part of a stored key, so neither "track_audio_" nor
        // "track_audio_global" finds a definition.
        if (definition->form == PreferenceKeyForm::whole && definition->name == key)
            return definition;
    }
    return nullptr;
}
