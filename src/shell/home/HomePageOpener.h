#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "shell/home/HomeOpenRequest.h"

#include <QCoroTask>

#include <functional>

// How the home opens pages over itself in the program's window. The program's screen factory is the working one;
// tests record what was asked.
class HomePageOpener
{
public:
    virtual ~HomePageOpener() = default;

    // Opens a page over the home and completes when it closes; false when nothing could be opened (the reason is
    // shown or logged). Runs on the event loop; throws what the page's opening throws.
    virtual QCoro::Task<bool> open(HomeOpenRequest request) = 0;
    // The action of a "Manage recordings" button: the saved downloads of config's playlist over the window. None
    // (the button is hidden) where downloads are not offered, as in this base.
    virtual std::function<void()> savedContentAction(const PlaylistConfig& config)
    {
        Q_UNUSED(config);
        return {};
    }
};
