#pragma once

#include "playback/notifications/NotificationPresenter.h"

#include <functional>

// Where the desktop offers no notification area (no tray, headless): the notification is written to the app
// log under "notifications" (or to the given sink), so a reminder is never lost silently.
class LoggingNotificationPresenter : public NotificationPresenter
{
public:
    using LogSink = std::function<void(const QString& line)>;

    explicit LoggingNotificationPresenter(LogSink log = {});

    QCoro::Task<> initialize() override;
    void createChannel(const QString& channelId, const QString& channelName) override;
    QCoro::Task<> present(LocalNotification notification) override;

private:
    LogSink m_log;
};
