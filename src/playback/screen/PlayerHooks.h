#pragma once

#include "playback/screen/PlayQueueItem.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QString>

class PlayerScreenState;

// What the player screen asks of the subsystems around it: the details screen's language probe, the phone
// remote, casting and the downloads. Each call sits where the player's start, item change or close needs it;
// until a subsystem exists its part does nothing, so the player runs without it. The app gives one object
// whose overrides forward to the real services; tests override single calls to watch them. Every hook is called
// and resumes on the event loop; a hook that says it never raises must catch its own failures.
class PlayerHooks
{
public:
    virtual ~PlayerHooks() = default;

    // Movie details: releases the hidden language-probe player, when one exists, so that it never plays
    // alongside the full player. Never raises.
    virtual QCoro::Task<> disposeLanguageProbePlayer() { co_return; }

    // Phone remote: makes the player's command handler the current one while the screen is open ...
    virtual void installRemoteCommandHandler(PlayerScreenState& /*state*/) { }
    // ... and the default handler again when it closes.
    virtual void restoreDefaultRemoteCommandHandler() { }

    // Casting: true while a DLNA renderer or a Chromecast receiver is connected.
    virtual bool isCasting() const { return false; }
    // Sends the newly opened item to the connected receiver; the player does not wait for it.
    virtual QCoro::Task<> recastCurrentItem(PlayQueueItem /*item*/, QString /*url*/, QString /*title*/, bool /*live*/)
    {
        co_return;
    }

    // Downloads: connects the download manager's progress events to the state's handler; the player
    // disconnects it when it closes.
    virtual QMetaObject::Connection watchDownloadProgress(PlayerScreenState& /*state*/) { return {}; }
};
