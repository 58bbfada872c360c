#pragma once

#include "core/PlaylistConfig.h"

#include <QString>

#include <memory>

class PlaylistClient;

// What the home asks to open: the player for a live channel or a history entry, or the details page of a
// movie or a series.
struct HomeOpenRequest
{
    enum class Target { player, details };

    Target target = Target::player;
    QString title;
    // The player's url; the details page's stream url (empty for a series).
    QString url;
    QString icon;
    qint64 resumePositionMs = 0;
    qint64 seriesId = 0;
    // The catalog's unprocessed name (details only; may be empty).
    QString rawName;
    PlaylistConfig config;
    std::shared_ptr<PlaylistClient> client;
};
