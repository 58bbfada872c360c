/*
 * Tests a value's type, then has the store that will later load it judge the content, so a restore
 * cannot bring in a record that store would read in part.
 */
#include "settings/StoredRecordsCheck.h"

#include "core/stores/PlaylistStore.h"
#include "platform/PreferenceKeys.h"
#include "settings/ProfileStore.h"

#include <QStringList>

bool StoredRecordsCheck::readsWhole(const QString& key, const PreferenceStore::ValueView& value) const
{
    using Type = PreferenceStore::ValueType;
    if (key == PreferenceKeys::playlistsList.key())
        return value.type == Type::string
            && PlaylistStore::readsWhole(QByteArrayView(value.text.data(), qsizetype(value.text.size())));
    if (key == PreferenceKeys::profilesList.key()) {
        if (value.type != Type::stringList)
            return false;
        QStringList texts;
        texts.reserve(qsizetype(value.items.size()));
        for (const std::string_view item : value.items)
            texts.append(QString::fromUtf8(item.data(), qsizetype(item.size())));
        return ProfileStore::readsWhole(texts);
    }
    // Other keys have no structured reader here; BackupService has already matched their type
    // before asking.
    return true;
}
