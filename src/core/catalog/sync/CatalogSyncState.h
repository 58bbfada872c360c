#pragma once

#include "core/records/AccountInfo.h"
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"
#include "core/records/playlists/PlaylistConfig.h"

#include <QString>

#include <memory>
#include <optional>

class PlaylistClient;

// The catalog source a synchronisation works for: the root's source of the active playlist, with that playlist's
// configuration and name.
struct CatalogSyncSource
{
    std::shared_ptr<PlaylistClient> client;
    PlaylistConfig config;
    QString playlistName;
};

// What catalog synchronisation publishes for the screens: the account, the first rows of the catalog and the
// status of the work.
struct CatalogSyncState
{
    std::optional<AccountInfo> account;
    MovieList trendingMovies; // up to 50
    SeriesList popularSeries; // up to 50
    LiveChannelList liveNow; // up to 30
    bool loading = false; // the start runs
    QString statusText;
    bool statusIsError = false;
    // The status reports a failed synchronisation: the home offers a retry (CatalogSync::refreshNow).
    bool syncFailed = false;
    bool refreshing = false; // a manual refresh runs

    bool hasRows() const { return !trendingMovies.isEmpty() || !popularSeries.isEmpty() || !liveNow.isEmpty(); }
};
