#pragma once

#include "settings/backup/RestoredValueCheck.h"

// The check of a restore against the stores that read its structured values: the playlists as the playlist store
// reads them (a JSON list of at most ten playlists) and the profiles as the profile store reads them (at most
// five, each a profile).
class StoredRecordsCheck : public RestoredValueCheck
{
public:
    bool readsWhole(const QString& key, const PreferenceStore::ValueView& value) const override;
};
