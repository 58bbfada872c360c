#pragma once

#include "core/records/playlists/Playlist.h"

// What the settings screen asks of the program's root when the catalog must follow another playlist. The shell
// implements it over its root state; both calls start the work and return at once (the root reloads the home on
// its own time, after the settings screen has closed).
class SettingsRoot
{
public:
    virtual ~SettingsRoot() = default;

    // Loads that playlist's catalog (merged with the other enabled playlists) and rebuilds the home for it.
    virtual void switchToPlaylist(const Playlist& playlist) = 0;
    // Removes the active playlist and clears the catalog; the first remaining playlist becomes active and is
    // loaded, or the add-playlist screen shows when none remains.
    virtual void removeActivePlaylist() = 0;
};
