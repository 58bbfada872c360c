/*
 * Chooses between one playlist client and a merged one, by whether further playlists take part.
 */
#include "core/catalog/sync/CatalogSource.h"

#include "core/sources/MergedPlaylistClient.h"

std::shared_ptr<PlaylistClient> buildCatalogSource(const std::optional<PlaylistConfig>& activeConfig,
    const QList<Playlist>& playlists, const PlaylistClient::Services& services)
{
    if (!activeConfig)
        return nullptr;
    auto primary = std::make_shared<PlaylistClient>(*activeConfig, services, catalogSourceTimeout);
    MergedPlaylistClient::Others others;
    for (qsizetype j = 0; j < playlists.size(); ++j) {
        const Playlist& playlist = playlists.at(j);
        // The key counts skipped playlists too: with the active one at 0, a disabled one at 1 and
        // an enabled one at 2, the only key is 2.
        if (playlist.enabled && !playlist.isActive)
            others.emplace(int(j), std::make_shared<PlaylistClient>(playlist.config, services, catalogSourceTimeout));
    }
    if (others.empty())
        return primary;
    return std::make_shared<MergedPlaylistClient>(std::move(primary), std::move(others));
}
