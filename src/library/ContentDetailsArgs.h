#pragma once

#include "core/records/PlaylistConfig.h"

#include <QString>

#include <memory>

class PlaylistClient;

// What opens the details page of a movie or a series. A movie page has seriesId 0 and the movie's stream
// address; a series page has its series id and no stream address.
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
