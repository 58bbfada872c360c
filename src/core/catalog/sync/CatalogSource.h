#pragma once

#include "core/records/playlists/Playlist.h"
#include "core/sources/PlaylistClient.h"

#include <QList>

#include <chrono>
#include <memory>
#include <optional>

// Each client of a catalog source waits up to this long for a provider's answer.
inline constexpr std::chrono::milliseconds catalogSourceTimeout { 60'000 };

// The catalog source of the active configuration: its plain client when no other stored playlist is enabled,
// else a MergedPlaylistClient with every enabled, inactive playlist under its position in playlists (the stored
// list, in stored order). No configuration gives no client. Every client gets services and a 60 s timeout.
std::shared_ptr<PlaylistClient> buildCatalogSource(const std::optional<PlaylistConfig>& activeConfig,
    const QList<Playlist>& playlists, const PlaylistClient::Services& services);
