#pragma once

#include "core/records/PlaylistConfig.h"

#include <functional>

class AppServices;
class AppWindow;

// Opens the saved-content page for a playlist over the window's pages, its saved items playing in the app's
// player. Without a download manager (none could be made) there is nothing to open: the result is empty.
std::function<void()> savedContentOpener(AppServices& services, AppWindow& window, PlaylistConfig config);
