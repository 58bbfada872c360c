#pragma once

class AppServices;
class AppWindow;

// Installs the content details page as the library's details factory: pages over the window, their episodes and
// items played through the player screen pushed over them.
void installContentDetailsFactory(AppServices& services, AppWindow& window);
