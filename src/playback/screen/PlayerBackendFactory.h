#pragma once

#include "playback/player/PlayerBackend.h"
#include "playback/player/PlayerOptions.h"

#include <QList>

#include <memory>

// Makes the player of a playback session from its libmpv options. Without one a session makes an MpvPlayer;
// tests give one that makes a fake player.
class PlayerBackendFactory
{
public:
    virtual ~PlayerBackendFactory() = default;

    // Throws AppException when no player can be made; the screen cannot start then.
    virtual std::unique_ptr<PlayerBackend> createPlayer(const QList<MpvOption>& options) = 0;
};
