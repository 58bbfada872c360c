#pragma once

#include "platform/PreferenceStore.h"

#include <QString>

// Reads a value that a restore is about to store as the program will read it later, for the keys whose values are
// themselves structured (JSON texts). A restore asks before it writes anything, so that a file that a reader would
// take in part, or not at all, is refused whole instead of replacing what the user has.
class RestoredValueCheck
{
public:
    virtual ~RestoredValueCheck() = default;
    // Whether value, already of key's stored type, reads whole under key; true for keys it does not know.
    virtual bool readsWhole(const QString& key, const PreferenceStore::ValueView& value) const = 0;
};
