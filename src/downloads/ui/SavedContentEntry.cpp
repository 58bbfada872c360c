/*
 * Creates a new screen per call and awaits its push; manager and player are passed by reference
 * and must outlive the screen.
 */
#include "downloads/ui/SavedContentEntry.h"

#include "core/ui/window/AppWindow.h"

#include <QPointer>

namespace SavedContentEntry {

QCoro::Task<> open(AppWindow& window, DownloadManager& manager, PlaylistConfig config, PlayerOpener& player)
{
    auto* screen = new SavedContentScreen(manager, std::move(config), player);
    auto showing = window.navigator().push(screen);
    co_await std::move(showing);
}

} // namespace SavedContentEntry
