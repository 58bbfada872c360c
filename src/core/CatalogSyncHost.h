#pragma once

#include "core/AccountInfo.h"
#include "core/LiveChannel.h"
#include "core/Movie.h"
#include "core/PlaylistConfig.h"
#include "core/Series.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PlaylistClient;

// What catalog synchronisation reads and changes of the home screen it runs for.
struct CatalogHomeState
{
    std::optional<AccountInfo> account;
    MovieList trendingMovies; // up to 50
    SeriesList popularSeries; // up to 50
    LiveChannelList liveNow;  // up to 30
    bool loading = false;
    QString statusText;
    bool statusIsError = false;
    bool refreshing = false;

    bool hasRows() const { return !trendingMovies.isEmpty() || !popularSeries.isEmpty() || !liveNow.isEmpty(); }
};

// The home screen as catalog synchronisation sees it. The home screen implements it; tests use a recording
// fake. Synchronisation changes the state only through update() and only while isAttached().
class CatalogSyncHost
{
public:
    virtual ~CatalogSyncHost() = default;

    virtual std::shared_ptr<PlaylistClient> client() const = 0;
    virtual PlaylistConfig config() const = 0;
    virtual QString playlistName() const = 0;

    // False once the screen has been closed: it is then left alone.
    virtual bool isAttached() const = 0;
    // False once the catalog source this host was built for has been replaced (a playlist added, switched or
    // removed): a sync still running then stops writing to the catalog.
    virtual bool ownsCurrentSource() const = 0;

    virtual const CatalogHomeState& state() const = 0;
    // Applies the change and rebuilds the view.
    virtual void update(const std::function<void(CatalogHomeState&)>& change) = 0;
    virtual void showMessage(const QString& text, std::chrono::milliseconds duration) = 0;
    // Puts the focus back on the home screen's first tile.
    virtual void restoreFocus() = 0;
};
