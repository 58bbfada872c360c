#pragma once

#include "shell/home/HomeScreenState.h"

class AppServices;
class AppWindow;
class SettingsHost;

// How the home opens its pages in the program's window: the player screen, the library's details page while the
// library offers one, the search, and the settings (with the account information the home holds when it opens
// them). The opener completes when the page closes.
HomeScreenState::Opener makeHomeOpener(
    AppServices& services, AppWindow& window, SettingsHost& settingsHost, HomeScreenState& home);
