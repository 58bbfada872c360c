#pragma once

// What the player uses of casting. Without casting nothing is ever connected.
class CastingServices
{
public:
    virtual ~CastingServices() = default;

    // True while a DLNA renderer or a Chromecast receiver is connected.
    virtual bool isCasting() const { return false; }
};
