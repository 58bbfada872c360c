#pragma once

#include "playback/screen/PlayerScreenArgs.h"

#include <QCoroTask>

// How a page that plays something opens the player screen over itself. The program's screen factory is the
// working one; the page does not know the window, the navigator or what a player screen is built over.
class PlayerOpener
{
public:
    virtual ~PlayerOpener() = default;

    // Opens the player screen over the page in view and completes when it is closed. When no player can be
    // made, the reason is shown to the user and it completes at once. Runs on the event loop; never raises.
    virtual QCoro::Task<> play(PlayerScreenArgs args) = 0;
};
