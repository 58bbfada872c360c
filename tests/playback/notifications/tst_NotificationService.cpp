/*
 * Drives the notification service against a recording presenter, whose record shows which calls
 * got through. The tests cover initialisation, including a retry after failure, the channels and
 * ids given to notifications, and how reminder ids are derived from titles. Each record is
 * declared before the service whose presenter refers to it, so it outlives both.
 */
#include "platform/AppException.h"
#include "playback/notifications/NotificationService.h"
#include "support/RecordingNotificationPresenter.h"
#include "support/TaskWait.h"

#include <QTest>

class TestNotificationService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initialisesOnce()
    {
        RecordingNotificationPresenter::Record record;
        NotificationService service(std::make_unique<RecordingNotificationPresenter>(record));
        QVERIFY(!service.isInitialized());
        waitForTask(service.ensureInitialized());
        waitForTask(service.ensureInitialized());
        QCOMPARE(record.initializations, 1);
        QVERIFY(service.isInitialized());
    }

    void aFailedInitialisationIsTriedAgain()
    {
        RecordingNotificationPresenter::Record record;
        record.failNextInitialization = true;
        NotificationService service(std::make_unique<RecordingNotificationPresenter>(record));
        // The presenter's failure travels through the task and is rethrown by the wait. It must
        // leave the service uninitialised, or the next call would return without trying again.
        QVERIFY_THROWS_EXCEPTION(AppException, waitForTask(service.ensureInitialized()));
        QVERIFY(!service.isInitialized());
        waitForTask(service.ensureInitialized());
        // The failed attempt is counted too: one failure and one success make 2.
        QCOMPARE(record.initializations, 2);
        QVERIFY(service.isInitialized());
    }

    void remindersOfTheSameMinuteShowOnTheirOwnChannels()
    {
        RecordingNotificationPresenter::Record record;
        NotificationService service(std::make_unique<RecordingNotificationPresenter>(record));
        waitForTask(service.ensureInitialized());
        const auto resume = NotificationService::resumeReminders();
        const auto guide = NotificationService::epgReminders();
        // Both resume reminders below share this id, while the guide reminder uses 7, so the two
        // kinds stay apart by id as well as by channel.
        const int resumeId = NotificationService::reminderId("The Movie", 50'000);
        waitForTask(
            service.show("The Movie - 42 min remaining", resume.id, resume.name, resumeId, "Continue Watching"));
        waitForTask(
            service.show("News 24 - starts in 15 minutes", guide.id, guide.name, 7, "Starting Soon: Late News"));
        waitForTask(
            service.show("The Movie - 40 min remaining", resume.id, resume.name, resumeId, "Continue Watching"));

        // Three notifications give two entries, in order of first use: the third goes to a channel
        // already listed.
        QCOMPARE(record.channels, QStringList({ "resume_reminders|Resume Watching", "epg_reminders|EPG Reminders" }));
        // The record keeps each call, so the third notification is counted although it has the id
        // of the first.
        QCOMPARE(record.shown.size(), 3);
        QCOMPARE(record.shown.at(0),
            (LocalNotification { resumeId, "Continue Watching", "The Movie - 42 min remaining", "resume_reminders",
                "Resume Watching" }));
        QCOMPARE(record.shown.at(1).channelId, QStringLiteral("epg_reminders"));
        QCOMPARE(record.shown.at(1).title, QStringLiteral("Starting Soon: Late News"));
    }

    void idsOutsideThirtyTwoBitsAreRefused()
    {
        RecordingNotificationPresenter::Record record;
        NotificationService service(std::make_unique<RecordingNotificationPresenter>(record));
        try {
            // 1 << 31 is 2147483648, one more than the largest 32-bit int. The shift is done in
            // qint64 because the result does not fit an int.
            waitForTask(service.show("b", "c", "C", qint64(1) << 31, "t"));
            QFAIL("an id beyond 32 bits was shown");
        } catch (const AppException& error) {
            QVERIFY(error.message().contains("id"));
        }
        // -2147483648 is the lowest 32-bit value and still accepted. The count of 1 that follows
        // also proves that the refused id never reached the presenter.
        waitForTask(service.show("b", "c", "C", -(qint64(1) << 31), "t"));
        QCOMPARE(record.shown.size(), 1);
    }

    void reminderIdsAreStableAndInTheirRange()
    {
        const auto expiry = NotificationService::expiryReminders();
        QCOMPARE(expiry.id, QStringLiteral("expiry_reminders"));
        QCOMPARE(expiry.name, QStringLiteral("Download Expiry"));
        for (const QString title : { "", "The Movie", "Épisode 3" }) {
            const int resume = NotificationService::reminderId(title, 50'000);
            // The second argument is the base of a band of 100,000 ids: the title's hash modulo
            // 100,000 is added to it, so base 50,000 gives 50,000 to 149,999. An empty title gets
            // an id in the band as well.
            QVERIFY(resume >= 50'000 && resume < 150'000);
            QCOMPARE(NotificationService::reminderId(title, 50'000), resume);
            const int id = NotificationService::reminderId(title, 100'000);
            QVERIFY(id >= 100'000 && id < 200'000);
        }
        // Fixed across runs, so a later reminder of the same title replaces the earlier one.
        QCOMPARE(NotificationService::reminderId("The Movie", 0), int(qHash(QStringLiteral("The Movie"), 0) % 100'000));
    }
};

QTEST_GUILESS_MAIN(TestNotificationService)
#include "tst_NotificationService.moc"
