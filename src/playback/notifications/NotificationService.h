#pragma once

#include "playback/notifications/NotificationPresenter.h"

#include <QObject>
#include <QSet>

#include <memory>

// The app's one door to local notifications: the player's resume reminder, the guide's reminders and the
// saved-content expiry reminder. It shows a notification now; every caller times its reminder itself with an
// in-process delay, so no reminder outlives the process.
class NotificationService : public QObject
{
    Q_OBJECT
public:
    struct Channel
    {
        QString id;
        QString name;
    };
    static Channel resumeReminders()
    {
        return { QStringLiteral("resume_reminders"), QStringLiteral("Resume Watching") };
    }
    static Channel epgReminders() { return { QStringLiteral("epg_reminders"), QStringLiteral("EPG Reminders") }; }
    static Channel expiryReminders()
    {
        return { QStringLiteral("expiry_reminders"), QStringLiteral("Download Expiry") };
    }

    explicit NotificationService(std::unique_ptr<NotificationPresenter> presenter, QObject* parent = nullptr);
    ~NotificationService() override;

    // The first call initialises the platform facility and waits for it; later calls return at once. Two
    // first calls that overlap both initialise: the flag is set only once it succeeded.
    QCoro::Task<> ensureInitialized();
    bool isInitialized() const { return m_initialized; }
    // Shows everything from now on through presenter, which is initialised again on the next show.
    void setPresenter(std::unique_ptr<NotificationPresenter> presenter);

    // Shows a notification now. An id outside the signed 32-bit range is refused (AppException naming "id");
    // a failing platform call fails the task.
    QCoro::Task<> show(QString body, QString channelId, QString channelName, qint64 id, QString title);

    // "hash of the title mod 100,000, plus the base": the resume reminder uses 50,000, the expiry 100,000.
    // Stable across runs, so a reminder of the same title replaces the earlier one.
    static int reminderId(const QString& title, int base);

private:
    std::unique_ptr<NotificationPresenter> m_presenter;
    bool m_initialized = false;
    QSet<QString> m_channels;
};
