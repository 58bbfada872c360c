#pragma once

#include "shell/home/HomeScreenState.h"

class AppServices;
class AppWindow;

// How the home opens its pages in the program's window: the player screen, or the library's details page
// while the library offers one. The opener completes when the page closes.
HomeScreenState::Opener makeHomeOpener(AppServices& services, AppWindow& window);
