/*
 * Waits on the clock until two hours before an item expires, then shows one notification whose id
 * is taken from the title.
 */
#include "downloads/engine/ExpiryReminder.h"

#include "platform/Clock.h"
#include "playback/notifications/NotificationService.h"

#include <QDebug>

namespace {

// Long waits are slept in pieces: a timer interval must fit in an int of milliseconds.
constexpr qint64 longestSleepMs = 24LL * 3600 * 1000;

} // namespace

int expiryReminderId(const QString& title)
{
    return NotificationService::reminderId(title, 100'000);
}

QCoro::Task<> scheduleExpiryReminder(
    NotificationService& notifications, Clock& clock, QDateTime expiresAt, QString title)
{
    co_await notifications.ensureInitialized();
    const qint64 remindAtMs = expiresAt.toMSecsSinceEpoch() - 2LL * 3600 * 1000;
    qint64 leftMs = remindAtMs - clock.nowMs();
    if (leftMs <= 0) {
        co_return;
    }
    const int id = expiryReminderId(title);
    // Whole hours, rounded down: 90 minutes are logged as 1h.
    qDebug().noquote()
        << QStringLiteral("Scheduled expiry reminder for \"%1\" in %2h").arg(title).arg(leftMs / 3'600'000);
    // What is left is worked out from the clock after each sleep, so a sleep that ends early is
    // followed by another. With 60 hours left the sleeps are 24, 24 and 12 hours.
    while (leftMs > 0) {
        co_await clock.sleep(std::chrono::milliseconds(std::min(leftMs, longestSleepMs)));
        leftMs = remindAtMs - clock.nowMs();
    }
    const auto channel = NotificationService::expiryReminders();
    co_await notifications.show(title + QStringLiteral(" will expire in 2 hours"), channel.id, channel.name, id,
        QStringLiteral("Download Expiring Soon"));
}
