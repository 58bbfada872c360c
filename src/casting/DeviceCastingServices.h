#pragma once

#include "casting/CastingServices.h"
#include "casting/chromecast/MdnsMessages.h"
#include "casting/dlna/DlnaRenderer.h"

#include <QHash>

class ChromecastController;
class DlnaCasting;

// Casting over both kinds of device: searches DLNA renderers and Chromecast receivers at once and lists the
// renderers first; casts to either; mirrors the player on the DLNA renderer when one is current, else on the
// Chromecast session (both may run at once).
class DeviceCastingServices : public CastingServices
{
    Q_OBJECT
public:
    DeviceCastingServices(DlnaCasting& dlna, ChromecastController& chromecast, QObject* parent = nullptr);

    bool isCasting() const override;
    QString castingDeviceName() const override;
    QList<CastDevice> devices() const override { return m_devices; }
    bool isSearching() const override { return m_searching; }
    void startDiscovery() override;
    QCoro::Task<> startCast(CastDevice device, PlayQueueItem item, QString url, QString title, bool live,
        double positionSeconds, double durationSeconds) override;
    QCoro::Task<> stopCast() override;
    QCoro::Task<> playPause(bool pause) override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> recast(PlayQueueItem item, QString url, QString title, bool live) override;

private:
    QCoro::Task<> search(int generation);
    // The receiver ended the Chromecast session: the rest goes as "Stop casting" makes it go.
    QCoro::Task<> endLostCast();

    DlnaCasting& m_dlna;
    ChromecastController& m_chromecast;
    QList<CastDevice> m_devices;
    QHash<QString, DlnaRenderer> m_renderers;
    QHash<QString, ChromecastDevice> m_receivers;
    bool m_searching = false;
    int m_generation = 0;
};
