#pragma once

#include <QCoroTask>
#include <QString>

// One local notification as the platform shows it. Importance and priority are high and alert, badge and
// sound are on for every notification; platforms without such settings ignore them.
struct LocalNotification
{
    int id = 0;
    QString title;
    QString body;
    QString channelId;
    QString channelName;

    friend bool operator==(const LocalNotification&, const LocalNotification&) = default;
};

// The platform facility behind NotificationService: the desktop's notification area in the app, a recorder in
// tests.
class NotificationPresenter
{
public:
    virtual ~NotificationPresenter() = default;
    // Prepares the facility; a failure (AppException) leaves it uninitialised and the next call tries again.
    // Both tasks run on the event loop.
    virtual QCoro::Task<> initialize() = 0;
    // Groups notifications where the platform has channels; called once per channel before its first one.
    virtual void createChannel(const QString& channelId, const QString& channelName) = 0;
    // Shows the notification now; throws AppException when the platform refuses it.
    virtual QCoro::Task<> present(LocalNotification notification) = 0;
};
