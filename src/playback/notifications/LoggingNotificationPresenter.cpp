/*
 * Writes each notification as one log line; initialisation and channels need no work here.
 */
#include "playback/notifications/LoggingNotificationPresenter.h"

#include "core/log/AppLog.h"

LoggingNotificationPresenter::LoggingNotificationPresenter(LogSink log)
    : m_log(std::move(log))
{
    // Calling an empty std::function throws, so the app log takes its place and present can call
    // m_log unchecked.
    if (!m_log)
        m_log = [](const QString& line) { AppLog::log(QStringLiteral("notifications"), line); };
}

QCoro::Task<> LoggingNotificationPresenter::initialize()
{
    co_return;
}

void LoggingNotificationPresenter::createChannel(const QString&, const QString&)
{
}

QCoro::Task<> LoggingNotificationPresenter::present(LocalNotification notification)
{
    m_log(QString::fromLatin1("notification [") + notification.channelId + QString::fromLatin1("] ")
        + notification.title + QString::fromLatin1(": ") + notification.body);
    co_return;
}
