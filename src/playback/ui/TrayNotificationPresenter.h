#pragma once

#include "playback/notifications/LoggingNotificationPresenter.h"

#include <QPointer>

class QSystemTrayIcon;

// Shows notifications as balloon messages of the app's icon in the desktop's notification area. Where the
// desktop has no such area the notification goes to the log instead.
class TrayNotificationPresenter : public NotificationPresenter
{
public:
    TrayNotificationPresenter();
    ~TrayNotificationPresenter() override;

    QCoro::Task<> initialize() override;
    void createChannel(const QString& channelId, const QString& channelName) override;
    QCoro::Task<> present(LocalNotification notification) override;

private:
    QPointer<QSystemTrayIcon> m_tray;
    LoggingNotificationPresenter m_fallback;
};
