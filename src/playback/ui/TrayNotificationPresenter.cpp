/*
 * Creates one tray icon when the desktop offers a notification area, and chooses on each present
 * call between a tray message and the pair of snackbar and log. The fallback is initialized in
 * either case, because a tray that exists may still not support messages.
 */
#include "playback/ui/TrayNotificationPresenter.h"

#include "core/ui/window/AppWindow.h"
#include "platform/Spawn.h"

#include <QApplication>
#include <QSystemTrayIcon>

TrayNotificationPresenter::TrayNotificationPresenter(AppWindow* window)
    : m_window(window)
{
}

TrayNotificationPresenter::~TrayNotificationPresenter()
{
    // The icon is created without a parent, so it has to be deleted here; a pointer that is
    // already null makes this do nothing.
    delete m_tray.data();
}

QSystemTrayIcon* TrayNotificationPresenter::trayIcon() const
{
    return m_tray.data();
}

QCoro::Task<> TrayNotificationPresenter::initialize()
{
    if (!m_tray && QSystemTrayIcon::isSystemTrayAvailable() && !QApplication::windowIcon().isNull()) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon());
        m_tray->setToolTip(QApplication::applicationDisplayName());
        m_tray->show();
    }
    co_await m_fallback.initialize();
}

void TrayNotificationPresenter::createChannel(const QString& channelId, const QString& channelName)
{
    // The notification area has no channels; only the fallback's log names them.
    m_fallback.createChannel(channelId, channelName);
}

QCoro::Task<> TrayNotificationPresenter::present(LocalNotification notification)
{
    if (m_tray && QSystemTrayIcon::supportsMessages()) {
        m_tray->showMessage(notification.title, notification.body, QSystemTrayIcon::Information, 10'000);
        co_return;
    }
    // The snackbar is not awaited, and its text is put together before the notification is moved
    // into the fallback.
    if (m_window) {
        spawn(m_window->showSnackbar(
                  notification.title + QStringLiteral(": ") + notification.body, std::chrono::seconds(8)),
            QStringLiteral("notifications"));
    }
    co_await m_fallback.present(std::move(notification));
}
