#pragma once

#include <QString>

// Where the per-profile stores get the active profile's keys. The settings' ProfileStore implements it; the
// stores reach the profile in force only through this, so core never depends on the settings above it.
class ProfileKeySource
{
public:
    virtual ~ProfileKeySource() = default;

    // The key of a per-profile value for the profile in force, built at the moment of use, so a profile switch
    // applies to the next read or write.
    virtual QString profileKey(const QString& baseKey) const = 0;
};
