#pragma once

#include "core/records/fields/JsonRead.h"

#include <QDateTime>
#include <QString>

// One watched item of a profile's history. The url identifies it: the history holds one entry per url.
struct WatchHistoryEntry
{
    static constexpr double completedFraction = 0.92;

    QString title;
    QString url;
    QString type; // the player writes "media"
    QString icon;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    qint64 seriesId = 0; // 0: none
    bool completed = false;
    QDateTime watchedAt; // local time

    // All nine keys; watchedAt as ISO 8601 local time without a zone suffix.
    Json toJson() const;
    // "completed" is true only for the JSON value true; when it is missing, an entry at 92 % or more of a known
    // duration counts as completed. A "watchedAt" that does not parse counts as missing (now). A non-integer
    // positionMs, durationMs or seriesId, or a text field of another type, throws JsonReadError.
    static WatchHistoryEntry fromJson(const Json& object, const QDateTime& now);
    QString encode() const;
    static WatchHistoryEntry decode(const QString& text, const QDateTime& now);

    friend bool operator==(const WatchHistoryEntry&, const WatchHistoryEntry&) = default;
};
