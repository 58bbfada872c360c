#pragma once

#include "playback/notifications/LoggingNotificationPresenter.h"

#include <QPointer>

class AppWindow;
class QSystemTrayIcon;

// Shows notifications as balloon messages of the app's icon in the desktop's notification area (the system
// tray). A desktop without one (a bare X server, many Wayland sessions) has nowhere outside the app to show a
// message: there the notification is written to the log and shown in the app's window as a snackbar, so a
// reminder still reaches a user who is looking at the app. The tray entry needs the application's window icon
// (installAppIcon): Qt shows no tray entry without an icon.
class TrayNotificationPresenter : public NotificationPresenter
{
public:
    // window: where notifications appear when there is no tray; may be null (the log only).
    explicit TrayNotificationPresenter(AppWindow* window = nullptr);
    ~TrayNotificationPresenter() override;

    QCoro::Task<> initialize() override;
    void createChannel(const QString& channelId, const QString& channelName) override;
    QCoro::Task<> present(LocalNotification notification) override;

    // The tray entry, once initialize found a notification area; null otherwise.
    QSystemTrayIcon* trayIcon() const;

private:
    QPointer<QSystemTrayIcon> m_tray;
    QPointer<AppWindow> m_window;
    LoggingNotificationPresenter m_fallback;
};
