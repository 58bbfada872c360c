#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

// A D-Bus session bus of the test's own: a dbus-daemon started for the test and stopped with this object, so a
// test can play a desktop service (a portal) without touching the machine's own session.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // False when the daemon could not be started (the test should then fail, not skip: the build needs it).
    bool isRunning() const { return !m_address.isEmpty(); }
    // The bus's address, as DBUS_SESSION_BUS_ADDRESS would carry it.
    QString address() const { return m_address; }
    // A new connection to the bus under a name of the caller's choice (each name is one connection).
    QDBusConnection connect(const QString& name) const;

private:
    QProcess m_daemon;
    QString m_address;
};

// A stand-in for the desktop portal on a private bus: owns the portal's bus name and emits its signals.
class FakeDesktopPortal
{
public:
    explicit FakeDesktopPortal(const PrivateSessionBus& bus, const QString& connectionName = QStringLiteral("portal"));
    ~FakeDesktopPortal();

    // True once the portal's name is owned on the bus.
    bool ownsName() const { return m_ownsName; }
    // org.freedesktop.portal.MemoryMonitor's LowMemoryWarning, from /org/freedesktop/portal/desktop.
    bool sendLowMemoryWarning(uchar level);

private:
    QString m_connectionName;
    QDBusConnection m_connection;
    bool m_ownsName = false;
};
