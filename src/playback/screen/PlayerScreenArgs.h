#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "playback/screen/PlayQueueItem.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class PlaylistClient;

// What a screen passes when it opens playback; fixed for the life of the player screen.
//
// How callers fill it: a live channel passes title, url, config, icon, liveStreamId and client; a movie or a
// single episode passes title, url, config, icon and, where known, resumePositionMs and seriesId; an episode
// list passes a queue, the startIndex of the chosen episode and the seriesId.
struct PlayerScreenArgs
{
    QString title; // of the first item; used when there is no queue
    QString url; // of the first item; also decides live or on demand for the player's configuration
    PlaylistConfig config; // the active playlist's, passed on when the mini player reopens the screen
    // The items next and previous step through; none means a queue of one item made of title, url, icon and
    // seriesId.
    std::optional<QList<PlayQueueItem>> queue;
    int startIndex = 0; // index in the queue of the item played first
    QString icon; // artwork URL of the first item; empty when there is none
    qint64 resumePositionMs = 0; // 0: from the start
    qint64 seriesId = 0; // 0: none
    std::optional<qint64> liveStreamId; // set for a live channel: makes the screen live and drives now/next
    // The catalog client: account information for the connection-limit check and the short guide for now/next.
    std::shared_ptr<PlaylistClient> client;

    // Live for the player's configuration and option profile: a live stream id, or "/live/" in the URL.
    bool isLiveScreen() const;
};
