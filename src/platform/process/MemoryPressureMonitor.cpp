#include "platform/process/MemoryPressureMonitor.h"

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString monitorInterface = QStringLiteral("org.freedesktop.portal.MemoryMonitor");
const QString warningSignal = QStringLiteral("LowMemoryWarning");

} // namespace

MemoryPressureMonitor::MemoryPressureMonitor(QObject* parent)
    : QObject(parent)
    , m_bus(QString())
{
}

MemoryPressureMonitor::~MemoryPressureMonitor()
{
    if (m_listening)
        m_bus.disconnect(
            portalService, portalPath, monitorInterface, warningSignal, this, SLOT(onLowMemoryWarning(uchar)));
}

bool MemoryPressureMonitor::listen(const QDBusConnection& bus)
{
    if (m_listening || !bus.isConnected())
        return false;
    m_bus = bus;
    // Naming the service makes the bus deliver the signal only from whoever owns the portal's name, and keeps
    // following that name when the portal starts after us or restarts.
    m_listening = m_bus.connect(
        portalService, portalPath, monitorInterface, warningSignal, this, SLOT(onLowMemoryWarning(uchar)));
    return m_listening;
}

void MemoryPressureMonitor::onLowMemoryWarning(uchar level)
{
    Q_EMIT lowMemory(int(level));
}
