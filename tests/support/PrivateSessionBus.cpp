/*
 * Starts a dbus-daemon, learns its address from its output and opens named connections to it. The
 * address doubles as the sign of success: it stays empty unless a whole line was read. A portal
 * object connects under its own name and claims the service name, so the bus must be running
 * before it is built.
 */
#include "support/PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>

PrivateSessionBus::PrivateSessionBus()
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // Without forking, the daemon stays this QProcess's child and can be stopped through it.
    m_daemon.setArguments(
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    m_daemon.start();
    if (!m_daemon.waitForStarted(30'000))
        return;
    // The address is the first line the daemon prints; a loaded machine may take a while to start it.
    QByteArray printed;
    const QDeadlineTimer deadline(60'000);
    while (!printed.contains('\n') && !deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        // Short waits let the loop notice an ended daemon or a passed deadline.
        m_daemon.waitForReadyRead(1000);
        printed += m_daemon.readAllStandardOutput();
    }
    if (printed.contains('\n'))
        m_address = QString::fromUtf8(printed.left(printed.indexOf('\n')).trimmed());
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10'000))
            m_daemon.kill();
        m_daemon.waitForFinished(10'000);
    }
}

QDBusConnection PrivateSessionBus::connect(const QString& name) const
{
    return QDBusConnection::connectToBus(m_address, name);
}

FakeDesktopPortal::FakeDesktopPortal(const PrivateSessionBus& bus, const QString& connectionName)
    : m_connectionName(connectionName)
    , m_connection(bus.connect(connectionName))
{
    // The connection is checked first because interface() is null without one. Being queued for
    // the name does not count as owning it.
    m_ownsName = m_connection.isConnected()
        && m_connection.interface()->registerService(QStringLiteral("org.freedesktop.portal.Desktop")).value()
            == QDBusConnectionInterface::ServiceRegistered;
}

FakeDesktopPortal::~FakeDesktopPortal()
{
    // Qt keeps named connections in a table of its own, so destroying m_connection alone would not
    // close this one.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool FakeDesktopPortal::sendLowMemoryWarning(uchar level)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.MemoryMonitor"), QStringLiteral("LowMemoryWarning"));
    // A uchar travels as a D-Bus byte, which keeps the signal's signature right.
    signal << QVariant::fromValue(level);
    return m_connection.send(signal);
}
