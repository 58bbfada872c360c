#pragma once

#include "core/records/playlists/PlaylistConfig.h"

#include <QDateTime>

#include <optional>

// One saved playlist, as kept in the list under the preference key "playlists_list".
struct Playlist
{
    QString id; // "pl_" + milliseconds since the epoch at creation
    QString name;
    PlaylistConfig config;
    QDateTime addedAt; // local time
    bool isActive = false;
    bool enabled = true;

    // Strict about types: a present value of the wrong type, or an "addedAt" outside the range of dates,
    // throws JsonReadError, and the caller decides what that means for the list.
    static Playlist fromJson(const Json& object);
    // Keys in the order id, name, config, addedAt, isActive, enabled.
    Json toJson() const;

    // id and addedAt are always kept.
    Playlist copyWith(std::optional<bool> isActive = std::nullopt, std::optional<PlaylistConfig> config = std::nullopt,
        std::optional<bool> enabled = std::nullopt, std::optional<QString> name = std::nullopt) const;

    friend bool operator==(const Playlist&, const Playlist&) = default;
};
