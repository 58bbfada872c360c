#pragma once

#include <QDBusConnection>
#include <QObject>

// Tells when the system runs low on memory. Desktop systems say nothing of it to Qt; on Linux desktops the
// desktop portal's memory monitor (org.freedesktop.portal.MemoryMonitor on the session bus) announces it with
// LowMemoryWarning. Only that signal from the portal's own bus name counts, so another program on the bus cannot
// make the program drop its caches. Where there is no session bus or no portal, lowMemory never comes.
//
// Listening costs a connection to the bus, so the caller chooses when it begins (off the way to the first frame).
// Lives and is used on the thread that made it.
class MemoryPressureMonitor : public QObject
{
    Q_OBJECT
public:
    explicit MemoryPressureMonitor(QObject* parent = nullptr);
    ~MemoryPressureMonitor() override;

    // Begins listening on bus (the session bus in the program, a bus of its own in a test); a second call, or a
    // bus that is not connected, does nothing. False when nothing is listened to.
    bool listen(const QDBusConnection& bus);
    bool isListening() const { return m_listening; }

Q_SIGNALS:
    // The system asks its programs to give memory back. level: the portal's level of the warning (higher is more
    // urgent: 50, 100, 255).
    void lowMemory(int level);

private Q_SLOTS:
    void onLowMemoryWarning(uchar level);

private:
    QDBusConnection m_bus;
    bool m_listening = false;
};
