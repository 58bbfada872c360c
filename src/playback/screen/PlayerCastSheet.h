#pragma once

#include <QCoroTask>

class PlayerScreenState;
class QWidget;

// The player's cast button opens this sheet of casting's over the player's screen. The player knows nothing of
// the devices; the composition root gives the one casting provides.
class PlayerCastSheet
{
public:
    virtual ~PlayerCastSheet() = default;

    // Shows the device sheet over screen (a widget of the player's view) and completes when it has closed.
    virtual QCoro::Task<> showOver(PlayerScreenState& state, QWidget* screen) = 0;
};
