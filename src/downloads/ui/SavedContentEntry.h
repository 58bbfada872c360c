#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "downloads/ui/SavedContentScreen.h"

#include <QCoroTask>

class AppWindow;
class DownloadManager;

// The way into the saved-content screen that another screen's header carries (its saved-content button and the
// recordings chip): the screen is pushed over the window's pages.
namespace SavedContentEntry {

// Pushes the screen, its items played through player, and completes when it closes.
QCoro::Task<> open(AppWindow& window, DownloadManager& manager, PlaylistConfig config, PlayerOpener& player);

} // namespace SavedContentEntry
