#pragma once

#include <QString>

// One receiver on the local network that the player can cast to.
struct CastDevice
{
    enum class Kind { dlna, chromecast };

    QString id; // stable for as long as the device is seen (its kind and control URL or receiver id)
    QString name; // what the user calls it: "Living Room TV"
    Kind kind = Kind::dlna;

    friend bool operator==(const CastDevice&, const CastDevice&) = default;
};
