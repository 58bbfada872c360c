#pragma once

#include "casting/CastDevice.h"
#include "playback/screen/PlayQueueItem.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

// What the player and its cast device sheet use of casting. This base is casting switched off: it finds no
// device, is never connected and refuses to start a cast, so every screen that uses it keeps working; the
// casting subsystem derives from it with DLNA renderers and Chromecast receivers.
//
// Everything runs on the event loop. The tasks resume there; a failure raises AppException with the text the
// user sees (without a leading "Exception: ").
class CastingServices : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // True while a DLNA renderer or a Chromecast receiver is connected.
    virtual bool isCasting() const { return false; }

    // The receivers found so far, in the order to show them.
    virtual QList<CastDevice> devices() const { return {}; }
    // True while a search for receivers runs (the sheet then says it is searching rather than that there are
    // none).
    virtual bool isSearching() const { return false; }
    // Looks for receivers again; the sheet asks for it each time it opens. Results arrive as devicesChanged.
    virtual void startDiscovery() { }

    // Sends the item to the device and connects to it: the item's URL, its cleaned title for the receiver's
    // screen, and whether it is live. Completes once the device plays it; raises when it cannot.
    virtual QCoro::Task<> startCast(CastDevice device, PlayQueueItem item, QString url, QString title, bool live);
    // Stops the Chromecast session and the DLNA renderer and disconnects. Raises when a device did not answer
    // (it is disconnected anyway).
    virtual QCoro::Task<> stopCast() { co_return; }

Q_SIGNALS:
    // devices() or isSearching() changed.
    void devicesChanged();
    // isCasting() changed.
    void castingChanged();
};
