#pragma once

#include "core/records/AccountInfo.h"
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/PlaylistConfig.h"
#include "core/records/Series.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class PlaylistClient;

// What catalog synchronisation shows on the home screen.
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

// The home screen as catalog synchronisation sees it. The host owns its CatalogSync and outlives it.
class CatalogSyncHost
{
public:
    virtual ~CatalogSyncHost() = default;

    // The catalog source, the active playlist's configuration and name, as the root state gave them.
    virtual std::shared_ptr<PlaylistClient> catalogSource() const = 0;
    virtual PlaylistConfig playlistConfig() const = 0;
    virtual QString playlistName() const = 0;

    // Still shown: a closed home is left alone (no state change, no message).
    virtual bool isAttached() const = 0;
    // The host's catalog source is still the one in force. Once the root has built another one, the catalog
    // belongs to that source's home and this host's synchronisation writes nothing more.
    virtual bool isSourceCurrent() const = 0;

    // The state that synchronisation changes; after each change it calls rebuild() (only while attached).
    virtual CatalogSyncState& syncState() = 0;
    virtual void rebuild() = 0;
    // A short message (snackbar).
    virtual void showMessage(const QString& text, std::chrono::milliseconds duration) = 0;
    // Focus back to the first quick tile once the start has ended.
    virtual void restoreFocus() { }
};
