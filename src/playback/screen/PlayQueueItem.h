#pragma once

#include <QString>

// One item that next and previous step through in the player.
struct PlayQueueItem
{
    QString title;
    QString url;
    QString icon; // artwork URL; empty when there is none
    qint64 seriesId = 0; // 0 when the item belongs to no series

    friend bool operator==(const PlayQueueItem&, const PlayQueueItem&) = default;
};
