#pragma once

#include "playback/notifications/NotificationPresenter.h"

#include <QList>
#include <QStringList>

// Records what would have been shown; the test reads it back. Can be told to fail its next initialisation.
class RecordingNotificationPresenter : public NotificationPresenter
{
public:
    struct Record
    {
        int initializations = 0;
        QStringList channels; // "id|name", in creation order
        QList<LocalNotification> shown;
        bool failNextInitialization = false;
    };

    // The record outlives the presenter, which the service owns.
    explicit RecordingNotificationPresenter(Record& record)
        : m_record(record)
    {
    }

    QCoro::Task<> initialize() override;
    void createChannel(const QString& channelId, const QString& channelName) override;
    QCoro::Task<> present(LocalNotification notification) override;

private:
    Record& m_record;
};
