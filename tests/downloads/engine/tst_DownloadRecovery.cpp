// The start-up recovery of the record list, and the expiry reminder under a fake clock.

#include "downloads/DownloadRig.h"

#include "core/log/AppLog.h"
#include "downloads/engine/ExpiryReminder.h"
#include "downloads/records/DownloadLimits.h"
#include "support/FakeClock.h"
#include "support/LoadedMachine.h"

#include <QtTest>

namespace {

// localPath is the final path for unfinished items too, since the part and marker paths are
// derived from it. The item expires in an hour, so it counts as live unless a test changes that.
// The title takes the URL's last six characters: ".../p/7.mkv" gives "T /7.mkv".
DownloadRecord recordFor(DownloadRig& rig, const QString& url, const QString& status, qint64 size = 0)
{
    DownloadRecord record;
    record.id = downloadIdForUrl(url);
    record.title = QStringLiteral("T ") + url.right(6);
    record.sourceUrl = url;
    record.localPath = rig.finalPath(url);
    record.sizeBytes = size;
    record.downloadedAt = QDateTime::currentDateTime();
    record.expiresAt = QDateTime::currentDateTime().addSecs(3600);
    record.status = status;
    return record;
}

} // namespace

// The first tests lay out records and files by hand as a dead process would leave them, call
// recoverAtStartup() on the rig's manager and compare records, files and log. The later ones run
// real downloads, to see that recovery spares a live transfer, that the storage limit ends one,
// and that a finished one schedules its reminder. The reminder tests use a FakeClock, which they
// move forward themselves.
class DownloadRecoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each data row. The log belongs to the whole process, so without the
    // reset a removal logged for one row would still be found in the next.
    void init() { AppLog::reset(); }

    // What one record and its files become after a restart.
    void recoversEachItem_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QByteArray>("finalBytes"); // "" = no final file
        QTest::addColumn<QByteArray>("partBytes"); // "" = no part file
        QTest::addColumn<bool>("segmented");
        QTest::addColumn<int>("expiresInSeconds");
        QTest::addColumn<QString>("expectedStatus"); // "" = record removed
        // Not compared for a removed record, nor for one that was complete and stays complete; the
        // 0 in those rows has no meaning.
        QTest::addColumn<qint64>("expectedSize");
        QTest::addColumn<bool>("finalKept");

        // 256 KiB, the smallest size that still passes as a video: the row with all 262'144 bytes
        // keeps its item, the row with one byte less loses it.
        const QByteArray video = sourceBytes(262'144);
        QTest::newRow("complete, expired a minute ago")
            << DownloadStatus::complete << video << QByteArray() << false << -60 << QString() << qint64(0) << false;
        QTest::newRow("complete, 262,144 bytes of video") << DownloadStatus::complete << video << QByteArray() << false
                                                          << 3600 << DownloadStatus::complete << qint64(0) << true;
        QTest::newRow("complete, 262,143 bytes") << DownloadStatus::complete << video.left(262'143) << QByteArray()
                                                 << false << 3600 << QString() << qint64(0) << false;
        // At 300'008 bytes the file is large enough, so only its content can give it away. The two
        // leading spaces check that the tag is found behind white space.
        QTest::newRow("complete, an HTML page")
            << DownloadStatus::complete << QByteArray("  <html>") + QByteArray(300'000, 'x') << QByteArray() << false
            << 3600 << QString() << qint64(0) << false;
        QTest::newRow("complete, file missing") << DownloadStatus::complete << QByteArray() << QByteArray() << false
                                                << 3600 << QString() << qint64(0) << false;
        // The record starts with size 0, so the expected 3'000'000 can only come from the part
        // file's length.
        QTest::newRow("downloading with a 3 MB part file")
            << DownloadStatus::downloading << QByteArray() << sourceBytes(3'000'000) << false << 3600
            << DownloadStatus::paused << qint64(3'000'000) << false;
        QTest::newRow("queued without files") << DownloadStatus::queued << QByteArray() << QByteArray() << false << 3600
                                              << DownloadStatus::failed << qint64(0) << false;
        // The process died after the rename but before the record was saved. The final file proves
        // the transfer finished, so the record becomes complete with that file's size.
        QTest::newRow("downloading, final file already renamed")
            << DownloadStatus::downloading << video << QByteArray() << false << 3600 << DownloadStatus::complete
            << qint64(262'144) << true;
        // Four million zero bytes that were reserved, not received. The marker file is what tells
        // recovery not to take the length as progress; without it this row would look like the 3
        // MB one above.
        QTest::newRow("downloading, preallocated two-part file")
            << DownloadStatus::downloading << QByteArray() << QByteArray(4'000'000, '\0') << true << 3600
            << DownloadStatus::paused << qint64(0) << false;
        QTest::newRow("paused stays paused") << DownloadStatus::paused << QByteArray() << sourceBytes(1000) << false
                                             << 3600 << DownloadStatus::paused << qint64(1000) << false;
    }
    // Builds the leftovers of one item from its row, puts an untouched saved item beside them,
    // runs recovery once and then checks record, files and log. An empty byte array means that the
    // file is not created at all.
    void recoversEachItem()
    {
        QFETCH(QString, status);
        QFETCH(QByteArray, finalBytes);
        QFETCH(QByteArray, partBytes);
        QFETCH(bool, segmented);
        QFETCH(int, expiresInSeconds);
        QFETCH(QString, expectedStatus);
        QFETCH(qint64, expectedSize);
        QFETCH(bool, finalKept);

        DownloadRig rig;
        const QString url = QStringLiteral("http://h/movie/u/p/7.mkv");
        // The paused row's record already agrees with its 1000-byte part file. The others begin at
        // 0, so a size seen afterwards was taken from disk.
        DownloadRecord record = recordFor(rig, url, status, status == DownloadStatus::paused ? 1000 : 0);
        record.expiresAt = QDateTime::currentDateTime().addSecs(expiresInSeconds);
        rig.records.putRecord(record);
        const QString finalPath = rig.finalPath(url);
        if (!finalBytes.isEmpty()) {
            writeFile(finalPath, finalBytes);
        }
        if (!partBytes.isEmpty()) {
            writeFile(DownloadFiles::partPath(finalPath), partBytes);
        }
        if (segmented) {
            // The marker is an empty file: that it exists is the whole message.
            writeFile(DownloadFiles::segmentedMarkerPath(finalPath), {});
        }
        // Something the user saved before is never touched.
        const QString keptUrl = QStringLiteral("http://h/movie/u/p/8.mp4");
        rig.records.putRecord(recordFor(rig, keptUrl, DownloadStatus::complete, 300'000));
        writeFile(rig.finalPath(keptUrl), sourceBytes(300'000));

        const int expired = waitForTask(rig.manager.recoverAtStartup());
        // The result counts expired items only. The row that expired a minute ago gives 1; the row
        // with 262,143 bytes gives 0, although its record is removed as well.
        QCOMPARE(expired, expiresInSeconds < 0 ? 1 : 0);
        const auto after = rig.record(record.id);
        if (expectedStatus.isEmpty()) {
            QVERIFY(!after);
        } else {
            QVERIFY(after);
            QCOMPARE(after->status, expectedStatus);
            // Leaves out the item that was complete before and after, whose record was stored with
            // size 0 here although its file has 262'144 bytes.
            if (expectedStatus != DownloadStatus::complete || status != DownloadStatus::complete) {
                QCOMPARE(after->sizeBytes, expectedSize);
            }
            if (expectedStatus == DownloadStatus::failed) {
                QCOMPARE(after->error, DownloadManager::interruptedMessage);
            }
        }
        QCOMPARE(QFile::exists(finalPath), finalKept);
        if (expectedStatus == DownloadStatus::paused) {
            // In the two-part row this expects 0, because the reserved file must not survive as if
            // it were progress.
            QCOMPARE(DownloadFiles::fileLength(DownloadFiles::partPath(finalPath)), expectedSize);
        }
        // Checked for each row: a marker left behind would make a later one-stream part file look
        // preallocated.
        QVERIFY(!QFile::exists(DownloadFiles::segmentedMarkerPath(finalPath)));
        QCOMPARE(rig.record(downloadIdForUrl(keptUrl))->status, DownloadStatus::complete);
        QCOMPARE(readFile(rig.finalPath(keptUrl)), sourceBytes(300'000));
        // The comma in the prefix and the positive expiry pick out the rows removed for a bad or
        // missing file. "complete, file missing" gives true; "complete, expired a minute ago"
        // gives false, as expiry is not logged as unplayable. Comparing with a bool also proves
        // the line's absence in the remaining rows.
        const bool unplayable = QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("complete,"))
            && expiresInSeconds > 0 && expectedStatus.isEmpty();
        QCOMPARE(AppLog::memoryText().contains(QStringLiteral("removed 1 unplayable saved item(s)")), unplayable);
    }

    // A start with nothing to mend writes nothing: the records live in the preferences file, which would
    // otherwise be rewritten and flushed to disk on every start.
    void nothingToMendWritesNothing()
    {
        DownloadRig rig;
        const QString savedUrl = QStringLiteral("http://h/movie/u/p/8.mp4");
        rig.records.putRecord(recordFor(rig, savedUrl, DownloadStatus::complete, 300'000));
        writeFile(rig.finalPath(savedUrl), sourceBytes(300'000));
        const QString pausedUrl = QStringLiteral("http://h/movie/u/p/9.mp4");
        rig.records.putRecord(recordFor(rig, pausedUrl, DownloadStatus::paused, 1000));
        writeFile(DownloadFiles::partPath(rig.finalPath(pausedUrl)), sourceBytes(1000));
        // Taken before recovery, so that the stored text itself can be compared afterwards and not
        // just the number of change signals.
        const QStringList stored = rig.preferences.stringListOr(DownloadRecordStore::recordsKey);

        // Created after the records were put, so the setup's own writes are not counted.
        QSignalSpy writes(&rig.preferences, &PreferenceStore::changed);
        QCOMPARE(waitForTask(rig.manager.recoverAtStartup()), 0);
        QCOMPARE(writes.count(), 0);
        QCOMPARE(rig.preferences.stringListOr(DownloadRecordStore::recordsKey), stored);
    }

    // The pass leaves the record of a transfer of this process alone.
    void leavesRunningDownloadsAlone()
    {
        DownloadRig rig;
        ScriptedAnswer drip;
        drip.body = sourceBytes(600'000);
        drip.contentType = "video/mp4";
        // 30 pieces 30 ms apart keep the transfer going for about 0.9 seconds, time enough for
        // recovery to run in the middle of it.
        drip.trickleBytes = 20'000;
        drip.trickleIntervalMs = 30;
        rig.server.enqueue(QStringLiteral("/movie/u/p/1.mp4"), drip);
        const QString url = rig.url(QStringLiteral("/movie/u/p/1.mp4"));
        const QString id = rig.enqueue(url);
        // With bytes in the part file and a record that says downloading, this item looks just
        // like one left by a dead process. Only the manager's knowledge of its own job tells them
        // apart.
        QVERIFY(
            QTest::qWaitFor([&] { return DownloadFiles::fileLength(rig.partPath(url)) > 0; }, LoadedMachine::waitMs));
        waitForTask(rig.manager.recoverAtStartup());
        QCOMPARE(rig.record(id)->status, DownloadStatus::downloading);
        QVERIFY(rig.waitForEnd(id));
        QCOMPARE(rig.record(id)->status, DownloadStatus::complete);
    }

    // The limit is met in two ways. An announced length is too large before the body is stored; a
    // body of unknown length can be stopped only once its bytes pass the limit, hence the two
    // different texts.
    void storageLimitDuringTheTransfer()
    {
        DownloadRig rig;
        rig.preferences.setDouble(DownloadLimits::storageLimitKey, 1.0 / 1024); // 1 MiB
        ScriptedAnswer big;
        big.body = sourceBytes(2'000'000);
        big.contentType = "video/mp4";
        rig.server.enqueue(QStringLiteral("/movie/u/p/1.mp4"), big);
        const QString url = rig.url(QStringLiteral("/movie/u/p/1.mp4"));
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        // The text rounds to one decimal: 2'000'000 bytes are about 0.002 GB, shown as 0.0.
        QCOMPARE(rig.record(id)->error,
            QStringLiteral("Not enough space: file needs 0.0 GB. Increase the limit in Settings."));

        ScriptedAnswer unknown = big;
        unknown.omitContentLength = true;
        rig.server.enqueue(QStringLiteral("/movie/u/p/2.mp4"), unknown);
        const QString second = rig.enqueue(rig.url(QStringLiteral("/movie/u/p/2.mp4")));
        QVERIFY(rig.waitForEnd(second));
        QCOMPARE(rig.record(second)->error,
            QStringLiteral("Storage limit exceeded during download. Increase the limit in Settings."));
        QVERIFY(!QFile::exists(rig.partPath(rig.url(QStringLiteral("/movie/u/p/2.mp4")))));
    }

    // The reminder comes two hours before the expiry, counted from completion, on the fake clock.
    void expiryReminderReachesTheNotificationArea()
    {
        // The rig takes its time from this clock, so the expiry can be compared to the exact
        // millisecond and the 46 hours pass at once.
        FakeClock clock;
        DownloadRig rig(clock);
        ScriptedAnswer answer;
        answer.body = sourceBytes(400'000);
        answer.contentType = "video/mp4";
        rig.server.enqueue(QStringLiteral("/movie/u/p/1.mp4"), answer);
        const QString id = rig.enqueue(rig.url(QStringLiteral("/movie/u/p/1.mp4")), QStringLiteral("Dune"));
        QVERIFY(rig.waitForEnd(id));
        QVERIFY(rig.endOf(id)->done);
        QCOMPARE(rig.record(id)->expiresAt.toMSecsSinceEpoch(), clock.nowMs() + 48LL * 3600 * 1000);
        // The reminder's timer has to exist before the clock is moved, or the advance below would
        // find nothing to fire.
        QVERIFY(clock.waitForActiveTimers(1));

        // 48 hours of life less 2 hours of warning are 46. One millisecond short of that nothing
        // may show; the next one brings the notification.
        clock.advance(std::chrono::hours(46) - std::chrono::milliseconds(1));
        QVERIFY(rig.shown.shown.isEmpty());
        clock.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(rig.shown.shown.size(), 1);
        const LocalNotification note = rig.shown.shown.first();
        QCOMPARE(note.title, QStringLiteral("Download Expiring Soon"));
        QCOMPARE(note.body, QStringLiteral("Dune will expire in 2 hours"));
        QCOMPARE(note.channelId, QStringLiteral("expiry_reminders"));
        QCOMPARE(note.channelName, QStringLiteral("Download Expiry"));
        QVERIFY(note.id >= 100'000 && note.id < 200'000);
        // The id is computed from the title alone, so it comes out the same whenever it is
        // computed again for "Dune".
        QCOMPARE(note.id, expiryReminderId(QStringLiteral("Dune")));
    }

    // The item expires in one hour, so its reminder was due an hour ago. It is dropped without a
    // timer and without a late notification.
    void noReminderWhenItsTimeHasPassed()
    {
        FakeClock clock;
        RecordingNotificationPresenter::Record shown;
        NotificationService notifications(std::make_unique<RecordingNotificationPresenter>(shown));
        const QDateTime expiresAt = clock.now().addSecs(3600);
        waitForTask(scheduleExpiryReminder(notifications, clock, expiresAt, QStringLiteral("Short")));
        QCOMPARE(clock.activeTimerCount(), 0);
        QVERIFY(shown.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DownloadRecoveryTest)
#include "tst_DownloadRecovery.moc"
