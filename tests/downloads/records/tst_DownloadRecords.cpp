// The download records, their stored form, the folder and file names, and the manager's queue rules that
// need no transfer.

#include "downloads/DownloadRig.h"

#include "downloads/records/DownloadLimits.h"

#include <QtTest>

// Checks the rules that decide what a download is called, how it is stored and whether it may
// start. The early tests use the record type and the URL helpers alone; later ones go through a
// rig, putting records into the store directly and then asking the manager or store what it makes
// of them. Comparing the raw stored string list before and after a call shows that a refused or
// unmatched operation wrote nothing.
class DownloadRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idIsSixteenHexCharactersOfTheWholeUrl()
    {
        // The two URLs differ only in one path segment, yet must get different ids, so the hash
        // has to cover the full URL and not just the file name.
        const QString a = downloadIdForUrl(QStringLiteral("http://h/movie/u/secret1/5.mkv"));
        const QString b = downloadIdForUrl(QStringLiteral("http://h/movie/u/secret2/5.mkv"));
        QCOMPARE(a.size(), 16);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(a).hasMatch());
        QVERIFY(a != b);
        // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
        QCOMPARE(downloadIdForUrl(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0"));
    }

    // The expected values follow from the text after the last dot of the whole URL, cut at a
    // question mark and put in lower case. When that text is no extension, or there is no dot, the
    // result is mp4.
    void extensionOfTheUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        QTest::newRow("no dot") << "http://localhost/stream"
                                << "mp4";
        QTest::newRow("upper case") << "http://h/movie/u/p/77.Mp4"
                                    << "mp4";
        // The last dot gives "MKV?token=1", and cutting at the question mark and lowering the case
        // leaves mkv.
        QTest::newRow("query cut") << "http://h/movie/u/p/1234.MKV?token=1"
                                   << "mkv";
        // The search for the last dot does not stop at the query, so the dot in "b.c" wins over
        // the one in "1.mkv".
        QTest::newRow("last dot in the query") << "http://h/movie/u/p/1.mkv?a=b.c"
                                               << "c";
        // The last dot is the one in the host name, which gives "tv:8080/play/abc". That holds
        // slashes, so it is not taken as an extension.
        QTest::newRow("host and path, not an extension") << "http://p.tv:8080/play/abc"
                                                         << "mp4";
        QTest::newRow("credentials, not an extension") << "http://1.2.3.4/movie/user/pass/55"
                                                       << "mp4";
        QTest::newRow("hls") << "http://h/a/b.m3u8"
                             << "m3u8";
    }
    void extensionOfTheUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, extension);
        QCOMPARE(downloadExtensionForUrl(url), extension);
    }

    void jsonKeepsKeyOrderAndReadsDefaults()
    {
        DownloadRecord record;
        record.id = QStringLiteral("0123456789abcdef");
        record.title = QStringLiteral("فيلم");
        // Larger than 32 bits can hold, so a narrower type anywhere on the way to JSON and back
        // would change the value.
        record.sizeBytes = 5'000'000'000LL;
        record.downloadedAt = QDateTime(QDate(2026, 1, 31), QTime(18, 5, 9, 123));
        record.expiresAt = record.downloadedAt.addDays(2);
        record.status = DownloadStatus::paused;
        const auto json = record.toJson();
        QStringList keys;
        // An ordered_json object iterates in insertion order, so this loop sees the keys in the
        // order toJson() wrote them. A plain nlohmann::json object would sort them and hide a
        // change of order.
        for (auto it = json.begin(); it != json.end(); ++it) {
            keys.append(QString::fromStdString(it.key()));
        }
        QCOMPARE(keys,
            QStringList({ "id", "title", "localPath", "icon", "type", "sourceUrl", "sizeBytes", "downloadedAt",
                "expiresAt", "status", "error" }));
        // The time is written with six fraction digits although QDateTime keeps milliseconds, so
        // 123 ms becomes ".123000".
        QCOMPARE(QString::fromStdString(json["downloadedAt"].get<std::string>()),
            QStringLiteral("2026-01-31T18:05:09.123000"));
        // The caller passes in the current time, which stands in for a missing expiry. Taking it
        // once lets the test compare the result exactly.
        const QDateTime now = QDateTime::currentDateTime();
        const DownloadRecord back = DownloadRecord::fromJson(json, now);
        QCOMPARE(back.title, record.title);
        QCOMPARE(back.sizeBytes, record.sizeBytes);
        QCOMPARE(back.downloadedAt, record.downloadedAt);

        // An empty object still loads: a missing status reads as complete and a missing expiry as
        // the given time.
        const DownloadRecord bare = DownloadRecord::fromJson(nlohmann::ordered_json::object(), now);
        QCOMPARE(bare.status, DownloadStatus::complete);
        QCOMPARE(bare.expiresAt, now);
        // Six fraction digits are accepted on reading, but the last three are lost: .123456 comes
        // back as 123 ms.
        const auto sixDigits = nlohmann::ordered_json::parse(R"({"expiresAt":"2026-01-31T18:05:09.123456"})");
        QCOMPARE(
            DownloadRecord::fromJson(sixDigits, now).expiresAt, QDateTime(QDate(2026, 1, 31), QTime(18, 5, 9, 123)));
    }

    // A paused record does not expire even when its time has passed. For a complete one the
    // comparison is strict: one second past is expired, the very moment of expiry is not.
    void expiryOnlyForCompleteRecords()
    {
        const QDateTime now = QDateTime::currentDateTime();
        DownloadRecord record;
        record.expiresAt = now.addSecs(-1);
        QVERIFY(record.isExpired(now));
        record.status = DownloadStatus::paused;
        QVERIFY(!record.isExpired(now));
        record.status = DownloadStatus::complete;
        record.expiresAt = now;
        QVERIFY(!record.isExpired(now));
    }

    void storeOperations()
    {
        DownloadRig rig;
        DownloadRecord a;
        a.id = QStringLiteral("aaaaaaaaaaaaaaaa");
        a.sourceUrl = QStringLiteral("http://h/movie/u/p/1.mkv");
        a.localPath = QStringLiteral("/elsewhere/old/aaaaaaaaaaaaaaaa.mkv");
        DownloadRecord b = a;
        b.id = QStringLiteral("bbbbbbbbbbbbbbbb");
        rig.records.putRecord(a);
        rig.records.putRecord(b);
        // Putting a record whose id is already stored replaces it where it stands. The list keeps
        // two entries with a first, and copyWith() changes only the size.
        rig.records.putRecord(a.copyWith(DownloadRecord::Changes().withSizeBytes(7)));
        QList<DownloadRecord> list = rig.records.loadRecords();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].id, a.id);
        QCOMPARE(list[0].sizeBytes, 7);
        // Paths follow the current folder and are rebuilt from the id and the URL's extension.
        QCOMPARE(list[0].localPath, rig.records.downloadsDirectory() + QStringLiteral("/aaaaaaaaaaaaaaaa.mkv"));
        QVERIFY(QFileInfo(rig.records.downloadsDirectory()).isDir());

        // Updating an unknown id must not create a record, so the stored strings have to stay
        // exactly the same.
        const QStringList before = rig.preferences.stringListOr(DownloadRecordStore::recordsKey);
        rig.records.updateRecord(QStringLiteral("cccccccccccccccc"), DownloadStatus::failed, 0, QStringLiteral("x"));
        QCOMPARE(rig.preferences.stringListOr(DownloadRecordStore::recordsKey), before);
        rig.records.updateRecord(b.id, DownloadStatus::failed, std::nullopt, QStringLiteral("boom"));
        QCOMPARE(rig.records.loadRecords()[1].error, QStringLiteral("boom"));
    }

    // A stored path that climbs out of the folder is never used: files are always named from the id.
    void storedPathCannotNameAFileOutsideTheFolder()
    {
        DownloadRig rig;
        // The record's localPath names this file directly, so clearAll() would delete it if it
        // went by the stored path. Reading the content back afterwards shows that the file was
        // neither removed nor overwritten.
        const QString outside = rig.folders.root() + QStringLiteral("/keep.docx");
        writeFile(outside, "precious");
        DownloadRecord evil;
        evil.id = QStringLiteral("../../keep");
        evil.sourceUrl = QStringLiteral("http://h/x");
        evil.localPath = outside;
        rig.records.putRecord(evil);
        waitForTask(rig.manager.clearAll());
        QCOMPARE(readFile(outside), QByteArray("precious"));
    }

    void unreadableEntryFailsTheLoadAndIsNotRewritten()
    {
        DownloadRig rig;
        // The first entry is valid because missing keys take defaults; the second has a size that
        // is not a whole number. One bad entry fails the entire load instead of being skipped.
        const QStringList stored { QStringLiteral("{\"id\":\"a\"}"), QStringLiteral("{\"sizeBytes\":1.5}") };
        rig.preferences.setStringList(DownloadRecordStore::recordsKey, stored);
        QVERIFY_THROWS_EXCEPTION(AppException, rig.records.loadRecords());
        QVERIFY_THROWS_EXCEPTION(AppException, waitForTask(rig.manager.recoverAtStartup()));
        // Recovery at startup must stop before it writes anything back. Saving a list without the
        // unreadable entry would lose that record for good.
        QCOMPARE(rig.preferences.stringListOr(DownloadRecordStore::recordsKey), stored);
        // Text that is not JSON at all must surface as the same AppException, so callers need to
        // catch only one type.
        rig.preferences.setStringList(DownloadRecordStore::recordsKey, { QStringLiteral("[[[[") });
        QVERIFY_THROWS_EXCEPTION(AppException, rig.records.loadRecords());
    }

    void limitsAndTheirDefaults()
    {
        PreferenceStore preferences;
        // The default is 10 × 1024³ bytes. The preference is a number of such 1024³ units and may
        // be fractional: 0.5 gives 536870912 bytes.
        QCOMPARE(DownloadLimits::storageLimitBytes(preferences), 10'737'418'240LL);
        QCOMPARE(DownloadLimits::expiryHours(preferences), 48);
        preferences.setDouble(DownloadLimits::storageLimitKey, 0.5);
        QCOMPARE(DownloadLimits::storageLimitBytes(preferences), 536'870'912LL);
    }

    // The refusals, in their order: live before storage before the connection.
    void enqueueRefusals_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("message");
        // Rows that break several rules at once pin the order. This one is live, full and offline,
        // and the live message must win; the row that is full and offline must report storage.
        QTest::newRow("hls, offline and full")
            << "http://h/a/b.m3u8" << true << false << DownloadManager::liveStreamMessage;
        QTest::newRow("live channel") << "http://h/live/u/p/1.ts" << false << true
                                      << DownloadManager::liveStreamMessage;
        QTest::newRow("full and offline")
            << "http://h/movie/u/p/1.mp4" << true << false << DownloadManager::storageLimitMessage;
        QTest::newRow("offline") << "http://h/movie/u/p/1.mp4" << false << false << DownloadManager::noInternetMessage;
    }
    void enqueueRefusals()
    {
        QFETCH(QString, url);
        QFETCH(bool, full);
        QFETCH(bool, online);
        QFETCH(QString, message);
        DownloadRig rig;
        rig.online = online;
        if (full) {
            // 0.001 of 1024³ bytes is about 1073741 bytes, so the record of 2000000 bytes below is
            // already over the limit. No file is written, so the refusal has to come from the size
            // in the record.
            rig.preferences.setDouble(DownloadLimits::storageLimitKey, 0.001);
            DownloadRecord big;
            big.id = QStringLiteral("aaaaaaaaaaaaaaaa");
            big.sourceUrl = QStringLiteral("http://h/other.mp4");
            big.sizeBytes = 2'000'000;
            rig.records.putRecord(big);
        }
        // Taken after the large record is stored, so the later comparison detects only what the
        // refused enqueue might have written.
        const QStringList before = rig.preferences.stringListOr(DownloadRecordStore::recordsKey);
        try {
            rig.enqueue(url);
            // QFAIL records the failure and returns from the test, so a missing refusal does not
            // pass unnoticed.
            QFAIL("enqueue was not refused");
        } catch (const AppException& error) {
            QCOMPARE(error.message(), message);
            // text() carries the "Exception: " prefix while message() is the bare wording.
            QCOMPARE(error.text(), QStringLiteral("Exception: ") + message);
        }
        QCOMPARE(rig.preferences.stringListOr(DownloadRecordStore::recordsKey), before);
        QCOMPARE(rig.manager.jobCount(), 0);
    }

    void savedCopyIsOnlyCompleteAndUnexpired()
    {
        DownloadRig rig;
        const QString url = QStringLiteral("http://h/movie/u/p/9.mp4");
        DownloadRecord record;
        record.id = downloadIdForUrl(url);
        record.sourceUrl = url;
        // The status is left at its default, complete, so only the expiry a minute ago rules this
        // record out. The next record has an hour left but is paused, and only the third meets
        // both conditions. All three share one id, so each replaces the one before.
        record.expiresAt = QDateTime::currentDateTime().addSecs(-60);
        rig.records.putRecord(record);
        QVERIFY(!waitForTask(rig.manager.hasSavedCopy(url)));
        rig.records.putRecord(record.copyWith(DownloadRecord::Changes()
                                                  .withStatus(DownloadStatus::paused)
                                                  .withExpiresAt(QDateTime::currentDateTime().addSecs(3600))));
        QVERIFY(!waitForTask(rig.manager.hasSavedCopy(url)));
        rig.records.putRecord(
            record.copyWith(DownloadRecord::Changes().withExpiresAt(QDateTime::currentDateTime().addSecs(3600))));
        QVERIFY(waitForTask(rig.manager.hasSavedCopy(url)));
        // A saved copy is answered with its id and starts nothing; offline it is refused first.
        QCOMPARE(rig.enqueue(url), record.id);
        QCOMPARE(rig.manager.jobCount(), 0);
        rig.online = false;
        QVERIFY_THROWS_EXCEPTION(AppException, rig.enqueue(url));
    }

    void pauseOfAQueuedJobKeepsItsPartFile()
    {
        DownloadRig rig;
        rig.server.setDefaultAnswer([] {
            ScriptedAnswer slow;
            // Holding the headers back for 5 s keeps the first two downloads busy, so the third is
            // still queued when it is paused.
            slow.headerDelayMs = 5000;
            return slow;
        }());
        rig.enqueue(rig.url(QStringLiteral("/movie/u/p/1.mp4")));
        rig.enqueue(rig.url(QStringLiteral("/movie/u/p/2.mp4")));
        const QString url = rig.url(QStringLiteral("/movie/u/p/3.mp4"));
        // Written before the enqueue, as if an earlier run had left it. Pausing must keep these
        // bytes and put their count, 5242880, into the record.
        writeFile(rig.partPath(url), QByteArray(5 * 1024 * 1024, 'x'));
        const QString id = rig.enqueue(url);
        QCOMPARE(rig.record(id)->status, DownloadStatus::queued);
        waitForTask(rig.manager.pause(id));
        QCOMPARE(rig.record(id)->status, DownloadStatus::paused);
        QCOMPARE(rig.record(id)->sizeBytes, 5 * 1024 * 1024);
        const DownloadProgress event = *rig.endOf(id);
        QVERIFY(event.paused);
        // The job never reached the server, so its paused event has no total to report, and the
        // manager drops the job afterwards.
        QCOMPARE(event.total, 0);
        QVERIFY(!rig.manager.jobFor(id));

        // A second enqueue of a queued URL creates nothing.
        const QString second = rig.url(QStringLiteral("/movie/u/p/2.mp4"));
        // The URL ending in 2.mp4 already has a job, so enqueue returns the existing id. Two jobs
        // remain because the paused third no longer counts.
        const int records = rig.records.loadRecords().size();
        QCOMPARE(rig.enqueue(second), downloadIdForUrl(second));
        QCOMPARE(rig.records.loadRecords().size(), records);
        QCOMPARE(rig.manager.jobCount(), 2);
    }

    // The fraction stays within 0 and 1: 150 of 100 is held at 1.0, and a total of zero, meaning
    // no known size, gives 0.0 instead of a division by zero.
    void progressFraction()
    {
        QCOMPARE(DownloadProgress::transfer(QString(), 150, 100).fraction(), 1.0);
        QCOMPARE(DownloadProgress::transfer(QString(), 150, 0).fraction(), 0.0);
        QCOMPARE(DownloadProgress::transfer(QString(), 25, 100).fraction(), 0.25);
    }
};

// These tests need an event loop for the manager's tasks and the local server but no display,
// hence the main function without a GUI.
QTEST_GUILESS_MAIN(DownloadRecordsTest)
#include "tst_DownloadRecords.moc"
