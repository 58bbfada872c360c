#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "downloads/ui/SavedContentScreen.h"

#include <QCoroTask>

#include <functional>

class AppWindow;
class DownloadManager;
class FocusableTile;

// The ways into the saved-content screen that another screen's header carries: the "Saved" button and the
// recordings chip both push the screen over the window's pages.
namespace SavedContentEntry {

// Pushes the screen, its items played through player, and completes when it closes.
QCoro::Task<> open(AppWindow& window, DownloadManager& manager, PlaylistConfig config, PlayerOpener& player);
// A header button that runs onTap.
FocusableTile* makeButton(std::function<void()> onTap);

} // namespace SavedContentEntry
