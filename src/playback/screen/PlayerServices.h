#pragma once

#include "playback/player/PlayerOptions.h"

#include <QList>

class Clock;
class FavoritesStore;
class NotificationService;
class PlayerBackendFactory;
class PlayerCastSheet;
class PlayerHooks;
class PreferenceStore;
class ScreenSaverInhibitor;
class WatchHistoryStore;

// What a player screen reaches outside itself: the services it is built over, none of them owned.
struct PlayerServices
{
    PreferenceStore* preferences = nullptr; // required
    Clock* clock = nullptr; // the system clock when null
    PlayerHooks* hooks = nullptr; // nothing happens in the other subsystems when null
    // The active profile's history, where progress saving writes the position of on-demand items.
    WatchHistoryStore* history = nullptr;
    // The active profile's favourites, toggled by the favourite control; none: the control does nothing.
    FavoritesStore* favorites = nullptr;
    // Shows the resume reminder; no reminder when null.
    NotificationService* notifications = nullptr;
    // Makes the player; an MpvPlayer when null.
    PlayerBackendFactory* backendFactory = nullptr;
    // Appended after the screen's own options (the video output; tests add "ao"="null").
    QList<MpvOption> playerOptions;
    // The cast button's sheet; none: the button only shows the controls.
    PlayerCastSheet* castSheet = nullptr;
    // Keeps the display awake while the player plays in a window in the foreground; none: nothing is held.
    ScreenSaverInhibitor* screenSaver = nullptr;
};
