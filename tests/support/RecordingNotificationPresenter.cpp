/*
 * Writes what it is asked to do into a record held by reference, so the results stay readable
 * after the presenter is gone.
 */
#include "support/RecordingNotificationPresenter.h"

#include "platform/AppException.h"

QCoro::Task<> RecordingNotificationPresenter::initialize()
{
    ++m_record.initializations;
    if (m_record.failNextInitialization) {
        // Cleared before the throw, so one request fails one initialisation and a retry succeeds.
        m_record.failNextInitialization = false;
        throw AppException(QString::fromLatin1("notifications unavailable"));
    }
    co_return;
}

void RecordingNotificationPresenter::createChannel(const QString& channelId, const QString& channelName)
{
    m_record.channels << channelId + QLatin1Char('|') + channelName;
}

QCoro::Task<> RecordingNotificationPresenter::present(LocalNotification notification)
{
    m_record.shown << notification;
    co_return;
}
