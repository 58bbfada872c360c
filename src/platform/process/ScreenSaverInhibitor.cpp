/*
 * Holds the display awake through D-Bus calls whose answers come later. The answer to Inhibit
 * carries a cookie, which has to be handed back to release that hold. m_wanted is the caller's
 * latest wish, m_asking marks a request in flight and m_cookie a hold that is owned;
 * onInhibitAnswer settles the wish once the answer is in.
 */
#include "platform/process/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString interfaceName = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

DBusScreenSaverInhibitor::DBusScreenSaverInhibitor(QString applicationName)
    : m_applicationName(std::move(applicationName))
    , m_self(std::make_shared<DBusScreenSaverInhibitor*>(this))
{
}

DBusScreenSaverInhibitor::~DBusScreenSaverInhibitor()
{
    *m_self = nullptr;
    if (m_cookie)
        sendUninhibit(*m_cookie);
}

void DBusScreenSaverInhibitor::inhibit(const QString& reason)
{
    // Set before the early return, so inhibit, uninhibit, inhibit during one request sends a
    // single call and still ends up held.
    m_wanted = true;
    if (m_cookie || m_asking)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interfaceName, QStringLiteral("Inhibit"));
    call << m_applicationName << reason;
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The watcher can outlive the inhibitor, so the callback holds a weak reference and calls back
    // only while the inhibitor exists.
    std::weak_ptr<DBusScreenSaverInhibitor*> self = m_self;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [self](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (const auto alive = self.lock(); alive && *alive)
            (*alive)->onInhibitAnswer(done);
    });
}

void DBusScreenSaverInhibitor::uninhibit()
{
    m_wanted = false;
    if (!m_cookie)
        return; // a hold on its way is released when its answer arrives
    sendUninhibit(*m_cookie);
    m_cookie.reset();
}

void DBusScreenSaverInhibitor::onInhibitAnswer(QDBusPendingCallWatcher* watcher)
{
    // Cleared on an error too, so a later inhibit can ask again.
    m_asking = false;
    const QDBusPendingReply<uint> reply = *watcher;
    // No screen saver service on this desktop: nothing is held.
    if (reply.isError())
        return;
    // The wish may have changed during the request; a cookie no longer wanted goes straight back
    // and is not stored.
    if (m_wanted)
        m_cookie = reply.value();
    else
        sendUninhibit(reply.value());
}

void DBusScreenSaverInhibitor::sendUninhibit(uint cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interfaceName, QStringLiteral("UnInhibit"));
    call << cookie;
    bus.asyncCall(call);
}
