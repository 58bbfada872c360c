#pragma once

#include "casting/CastDevice.h"
#include "playback/screen/PlayQueueItem.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

// What the player and its cast device sheet use of casting. This base is casting switched off: it finds no
// device, is never connected and refuses to start a cast, so every screen that uses it keeps working; the
// casting subsystem derives from it with DLNA renderers and Chromecast receivers.
//
// Everything runs on the event loop. The tasks resume there; a failure raises AppException with the message the
// user sees (the sheet shows its full text, "Exception: " included), except CastReplaced: a request that a newer
// one overtook, which is not shown.
class CastingServices : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // True while a DLNA renderer or a Chromecast receiver is connected.
    virtual bool isCasting() const { return false; }
    // The name the sheet shows after "Casting to ": the Chromecast receiver's, else the renderer's, else
    // "device".
    virtual QString castingDeviceName() const { return QStringLiteral("device"); }

    // The receivers of the newest search, DLNA renderers first; empty while it runs.
    virtual QList<CastDevice> devices() const { return {}; }
    // True while a search runs (both kinds are searched at once; it ends when both have).
    virtual bool isSearching() const { return false; }
    // Searches again; the sheet asks for it each time it opens. The end arrives as devicesChanged.
    virtual void startDiscovery() { }

    // Sends the item to a device of the newest search and connects to it: the item (its icon is the poster),
    // the URL, its cleaned title for the receiver's screen, whether it is live, where to start and how long it
    // is. Raises when it cannot.
    virtual QCoro::Task<> startCast(CastDevice device, PlayQueueItem item, QString url, QString title, bool live,
        double positionSeconds, double durationSeconds);
    // Stops the Chromecast session, then the DLNA renderer. Never raises.
    virtual QCoro::Task<> stopCast() { co_return; }

    // The player's transport on the connected device: the DLNA renderer when there is one, else the
    // Chromecast receiver. Raise what the device's controller raises.
    virtual QCoro::Task<> playPause(bool /*pause*/) { co_return; }
    virtual QCoro::Task<> seek(std::chrono::milliseconds /*position*/) { co_return; }
    // Makes the cast follow the player to another item (from its start).
    virtual QCoro::Task<> recast(PlayQueueItem /*item*/, QString /*url*/, QString /*title*/, bool /*live*/)
    {
        co_return;
    }

Q_SIGNALS:
    // devices() or isSearching() changed.
    void devicesChanged();
    // isCasting() changed.
    void castingChanged();
    // A device ended its cast on its own (a Chromecast receiver closed the session or stopped answering):
    // every cast has been stopped as "Stop casting" stops it, and the player takes its sound back.
    void castLost();
};
