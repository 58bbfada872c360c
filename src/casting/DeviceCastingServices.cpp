/*
 * Joins the DLNA side and the Chromecast controller behind one casting interface. A search fills
 * the device list shown to the user and, under the same ids, two tables that startCast uses to get
 * from a listed device back to its renderer or receiver. Transport calls go to the current DLNA
 * renderer if there is one, else to the Chromecast controller. Errors that mean a newer request
 * took over leave as CastReplaced; other cast errors pass through unchanged.
 */
#include "casting/DeviceCastingServices.h"

#include "casting/CastReplaced.h"
#include "casting/DlnaCasting.h"
#include "casting/chromecast/ChromecastController.h"
#include "casting/dlna/DlnaController.h"
#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"

#include <QPointer>

namespace {

const QString castTag = QStringLiteral("cast");

} // namespace

DeviceCastingServices::DeviceCastingServices(DlnaCasting& dlna, ChromecastController& chromecast, QObject* parent)
    : CastingServices(parent)
    , m_dlna(dlna)
    , m_chromecast(chromecast)
{
    connect(&m_dlna, &DlnaCasting::currentRendererChanged, this, &CastingServices::castingChanged);
    connect(&m_chromecast, &ChromecastController::sessionChanged, this, &CastingServices::castingChanged);
    // The signal handler cannot await, so the clean-up runs as a task of its own.
    connect(&m_chromecast, &ChromecastController::sessionLost, this, [this] { spawn(endLostCast(), castTag); });
}

QCoro::Task<> DeviceCastingServices::endLostCast()
{
    // This object may be deleted while the task is suspended; the pointer is then null and
    // castLost is not emitted.
    QPointer<DeviceCastingServices> self(this);
    AppLog::log(castTag, QStringLiteral("the receiver ended the cast"));
    // Stops the DLNA renderer as well, before castLost tells the player that the cast is over.
    co_await stopCast();
    if (self)
        Q_EMIT castLost();
}

bool DeviceCastingServices::isCasting() const
{
    return m_dlna.currentRenderer().has_value() || m_chromecast.hasSession();
}

QString DeviceCastingServices::castingDeviceName() const
{
    // The Chromecast name comes first, unlike in playPause and seek, where the DLNA renderer does.
    if (const std::optional<ChromecastDevice> device = m_chromecast.device())
        return device->name;
    if (const std::optional<DlnaRenderer> renderer = m_dlna.currentRenderer())
        return renderer->name;
    return CastingServices::castingDeviceName();
}

void DeviceCastingServices::startDiscovery()
{
    // The state changes before the signal, so a listener that reads isSearching() and devices()
    // sees a running search and an empty list. The two lookup tables keep their old entries until
    // the search ends.
    m_searching = true;
    m_devices.clear();
    Q_EMIT devicesChanged();
    // Each search carries its own number: if a second one starts while search 1 runs, m_generation
    // becomes 2, and search 1 later drops its results.
    spawn(search(++m_generation), castTag);
}

QCoro::Task<> DeviceCastingServices::search(int generation)
{
    QPointer<DeviceCastingServices> self(this);
    // Both searches start before either is awaited, so they run at the same time.
    QCoro::Task<QList<ChromecastDevice>> receiversFound = m_chromecast.discover();
    QCoro::Task<QList<DlnaRenderer>> renderersFound = m_dlna.discover();
    QList<ChromecastDevice> receivers;
    QList<DlnaRenderer> renderers;
    // Each search has its own try block, so when one fails its list stays empty and the devices of
    // the other are still shown.
    try {
        receivers = co_await receiversFound;
    } catch (const std::exception& error) {
        AppLog::log(castTag, QStringLiteral("Chromecast search failed: ") + AppException::messageOf(error));
    }
    try {
        renderers = co_await renderersFound;
    } catch (const std::exception& error) {
        AppLog::log(castTag, QStringLiteral("DLNA search failed: ") + AppException::messageOf(error));
    }
    // self is tested first, because m_generation can be read only while the object exists. An
    // overtaken search leaves m_searching alone too, since the newer one is still to clear it.
    if (!self || generation != m_generation)
        co_return;

    m_devices.clear();
    m_renderers.clear();
    m_receivers.clear();
    for (const DlnaRenderer& renderer : std::as_const(renderers)) {
        // The prefix keeps the ids of the two kinds apart, and startCast looks the device up by
        // this same text.
        const QString id = QStringLiteral("dlna:") + renderer.controlUrl;
        m_renderers.insert(id, renderer);
        m_devices << CastDevice { id, renderer.name, CastDevice::Kind::dlna };
    }
    for (const ChromecastDevice& receiver : std::as_const(receivers)) {
        const QString id = QStringLiteral("chromecast:") + receiver.id;
        m_receivers.insert(id, receiver);
        m_devices << CastDevice { id, receiver.name, CastDevice::Kind::chromecast };
    }
    m_searching = false;
    Q_EMIT devicesChanged();
}

QCoro::Task<> DeviceCastingServices::startCast(CastDevice device, PlayQueueItem item, QString url, QString title,
    bool live, double positionSeconds, double durationSeconds)
{
    if (device.kind == CastDevice::Kind::dlna) {
        // Only the kind and id of the device count here; the address to cast to comes from the
        // newest finished search.
        const auto renderer = m_renderers.constFind(device.id);
        if (renderer == m_renderers.cend())
            throw AppException(QStringLiteral("That TV is no longer listed; search again."));
        try {
            // cast takes the renderer by value, so a search that rebuilds m_renderers during the
            // await does not change it.
            co_await m_dlna.cast(*renderer, title, url, positionSeconds, durationSeconds);
        } catch (const DlnaCastSuperseded&) {
            // Callers know only CastReplaced, which they do not show as a failure.
            throw CastReplaced();
        }
        co_return;
    }
    const auto receiver = m_receivers.constFind(device.id);
    if (receiver == m_receivers.cend())
        throw AppException(QStringLiteral("That TV is no longer listed; search again."));
    try {
        co_await m_chromecast.connect(*receiver, item.icon, live, title, url, positionSeconds);
    } catch (const ChromecastConnectReplaced&) {
        throw CastReplaced();
    }
}

QCoro::Task<> DeviceCastingServices::stopCast()
{
    co_await m_chromecast.stop();
    // A DLNA failure ends as a log line, so endLostCast still gets to emit castLost.
    try {
        co_await m_dlna.stop();
    } catch (const std::exception& error) {
        AppLog::log(castTag, QStringLiteral("stop failed: ") + AppException::messageOf(error));
    }
}

QCoro::Task<> DeviceCastingServices::playPause(bool pause)
{
    if (m_dlna.currentRenderer()) {
        if (pause)
            co_await m_dlna.pause();
        else
            co_await m_dlna.play();
        co_return;
    }
    if (pause)
        co_await m_chromecast.pause();
    else
        co_await m_chromecast.play();
}

QCoro::Task<> DeviceCastingServices::seek(std::chrono::milliseconds position)
{
    if (m_dlna.currentRenderer()) {
        // The DLNA side counts in seconds: 90500 ms becomes 90.5.
        co_await m_dlna.seek(double(position.count()) / 1000.0);
        co_return;
    }
    co_await m_chromecast.seek(position);
}

QCoro::Task<> DeviceCastingServices::recast(PlayQueueItem item, QString url, QString title, bool live)
{
    // Without a renderer the call goes to the Chromecast controller, whether or not it has a
    // session.
    if (!m_dlna.currentRenderer()) {
        co_await m_chromecast.reload(item.icon, live, title, url);
        co_return;
    }
    try {
        co_await m_dlna.recast(title, url);
    } catch (const DlnaCastSuperseded&) {
        throw CastReplaced();
    }
}
