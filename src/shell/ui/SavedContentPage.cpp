/*
 * Packs a window, a download manager and a playlist into a callback to be run later, and supplies
 * the factory that builds a player for a saved item.
 */
#include "shell/ui/SavedContentPage.h"

#include "core/ui/window/AppWindow.h"
#include "downloads/DownloadServices.h"
#include "downloads/ui/SavedContentEntry.h"
#include "platform/Spawn.h"
#include "playback/ui/PlayerScreen.h"
#include "shell/services/AppServices.h"

#include <QPointer>

std::function<void()> savedContentOpener(AppServices& services, AppWindow& window, PlaylistConfig config)
{
    DownloadManager* downloads = services.downloads().manager();
    if (!downloads)
        return {};
    // The window may close before the callback runs, which then does nothing. The services are a
    // plain pointer and must outlive it.
    QPointer<AppWindow> alive(&window);
    AppServices* all = &services;
    return [all, alive, downloads, config = std::move(config)] {
        if (!alive)
            return;
        spawn(SavedContentEntry::open(*alive, *downloads, config,
                  [all](PlayerScreenArgs args) -> QWidget* {
                      return new PlayerScreen(std::move(args), all->playerScreenServices());
                  }),
            QStringLiteral("download"));
    };
}
