#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

class Clock;
class NotificationService;

// Reminds the user two hours before a saved item expires, with a local notification on the "expiry_reminders"
// channel. The wait is an in-process delay on the clock: it cannot be cancelled, fires even when the item was
// deleted meanwhile, and ends with the process. Nothing is scheduled when the reminder time has passed.
// Completes when the reminder was shown (or at once when none is due); a failing notification fails it.
QCoro::Task<> scheduleExpiryReminder(
    NotificationService& notifications, Clock& clock, QDateTime expiresAt, QString title);

// 100,000 plus the title's hash modulo 100,000: equal titles share one id.
int expiryReminderId(const QString& title);
