#pragma once

#include "core/records/playlists/PlaylistConfig.h"

#include <QString>

#include <memory>

class PlaylistClient;

// What opens the details page of a movie or a series. A movie tile passes the movie's stream address and
// seriesId 0; a series tile its series id and no address; a Continue Watching tile the watched episode's address,
// its position and the series id stored with it (which may be stale or 0).
struct ContentDetailsArgs
{
    QString title; // the display title
    QString streamUrl;
    QString coverUrl;
    PlaylistConfig config;
    std::shared_ptr<PlaylistClient> client;
    qint64 resumePositionMs = 0; // where playing from the page resumes; 0 = from the start
    qint64 seriesId = 0;
    QString rawName; // the catalog's unprocessed name; empty when the caller has none
};
