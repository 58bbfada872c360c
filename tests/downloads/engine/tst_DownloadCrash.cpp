// The program killed (SIGKILL) in the middle of its downloads, then started again: every item comes back as a
// paused, failed or complete one, the bytes kept on disk are the source's prefix, a resumed item ends
// byte-identical, and what was saved before is untouched. The downloading program is this executable started
// again as a child process.

#include "downloads/DownloadRig.h"
#include "support/LoadedMachine.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// main() tests whether this variable exists, not what it holds, before it builds anything. When it
// is set, the process becomes the downloader in runChild(); otherwise it runs the tests.
// runAndKill() puts it into the child's environment alone, so the parent stays the test and the
// child cannot start children of its own.
const char* childFlag = "KELVORA_DOWNLOAD_CHILD";

// The child: one download manager over the given folders, downloading the given URLs until it is killed.
int runChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PreferenceStore preferences(qEnvironmentVariable("KELVORA_CHILD_PREFERENCES"));
    DownloadRecordStore records(preferences, Clock::system(), qEnvironmentVariable("KELVORA_CHILD_DOCUMENTS"));
    DownloadTimings timings = fastTimings();
    // The parent decides when the child dies; nothing in the child gives up first.
    timings.headerTimeout = std::chrono::seconds(60);
    timings.noDataTimeout = std::chrono::seconds(60);
    HttpClient http;
    DownloadManager manager(
        records, http, Clock::system(), nullptr, []() -> QCoro::Task<bool> { co_return true; }, timings);
    // The space has to match the separator in runAndKill()'s join, so a URL must not contain one
    // itself.
    const QStringList urls = qEnvironmentVariable("KELVORA_CHILD_URLS").split(QLatin1Char(' '));
    // The zero timer holds the first enqueue back until exec() has started, so the coroutine
    // begins inside a running event loop.
    QTimer::singleShot(0, &app, [&] {
        // The manager and the list are parameters, not captures: a coroutine keeps its parameters
        // in its own frame, while captures live in the lambda object, a temporary that is gone
        // once the coroutine first suspends. The manager is passed by reference and outlives the
        // loop as a local of runChild().
        [](DownloadManager& manager, QStringList urls) -> QCoro::Task<> {
            for (const QString& url : urls) {
                // Awaiting each enqueue keeps the list's order, which decides who gets a transfer
                // place and who stays queued. The second argument is the last path section,
                // "1.mp4" for ".../p/1.mp4".
                co_await manager.enqueue(QString(), url.section(QLatin1Char('/'), -1), QStringLiteral("movie"), url);
            }
        }(manager, urls);
    });
    return app.exec();
}

// Sends the body in pieces 20 ms apart so that a transfer lasts long enough to be killed part-way:
// 3'000'000 bytes in pieces of 30'000 make 100 pieces, about two seconds.
ScriptedAnswer drip(const QByteArray& body, bool ranges, int piece)
{
    ScriptedAnswer answer;
    answer.body = body;
    answer.contentType = "video/mp4";
    answer.honourRange = ranges;
    answer.trickleBytes = piece;
    answer.trickleIntervalMs = 20;
    return answer;
}

// Loads the list again on each call, so it shows what is stored now. An unknown id gives a
// default-constructed record and no error, so pass an id known to be stored.
DownloadRecord recordOf(DownloadRecordStore& records, const QString& id)
{
    for (const DownloadRecord& record : records.loadRecords()) {
        if (record.id == id) {
            return record;
        }
    }
    return {};
}

} // namespace

// Each test spans two processes over the same folders. The parent scripts the rig's server, the
// child downloads from it, and runAndKill() returns once the child is gone. Then the parent opens
// the preferences again with its own store and manager, calls recoverAtStartup(), checks what it
// made of the leftovers, and resumes the paused item. Recovery has to come before the resume,
// because it sets the status and size that resume() is given.
class DownloadCrashTest : public QObject
{
    Q_OBJECT

private:
    // Starts the child on the rig's folders, waits for the moment, and kills it.
    void runAndKill(DownloadRig& rig, const QStringList& urls, const std::function<bool()>& moment)
    {
        // reopen() builds the same path; change both together, or the parent reads a file the
        // child never wrote.
        const QString preferencesPath = rig.folders.folders().support + QStringLiteral("/prefs.json");
        QProcess child;
        // A process environment set by hand replaces the inherited one, so it starts as a copy of
        // the parent's and the child still finds its libraries.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childFlag), QStringLiteral("1"));
        environment.insert(QStringLiteral("KELVORA_CHILD_PREFERENCES"), preferencesPath);
        environment.insert(QStringLiteral("KELVORA_CHILD_DOCUMENTS"), rig.folders.folders().documents);
        environment.insert(QStringLiteral("KELVORA_CHILD_URLS"), urls.join(QLatin1Char(' ')));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        // A failed check in this helper returns from the helper only, and the test function goes
        // on. The QProcess destructor then kills a child that still runs.
        QVERIFY(child.waitForStarted());
        // qWaitFor() handles this process's events between two looks at the condition, so whatever
        // the rig runs on this thread keeps working while the child downloads.
        QVERIFY2(QTest::qWaitFor(moment, LoadedMachine::waitMs), "the moment to kill never came");
        ::kill(pid_t(child.processId()), SIGKILL);
        // Once the child has been waited for, it can write nothing more, so the files the tests
        // read next no longer change.
        QVERIFY(child.waitForFinished());
        // On Unix an end by signal counts as CrashExit; a child that had left by itself with an
        // exit code would fail here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }

    // The preferences the killed child left, as the next start reads them.
    std::unique_ptr<PreferenceStore> reopen(DownloadRig& rig)
    {
        return std::make_unique<PreferenceStore>(rig.folders.folders().support + QStringLiteral("/prefs.json"));
    }

private Q_SLOTS:
    // Catches three downloads in three states at one kill: 1.mp4 is receiving its body, 2.mp4
    // waits for headers, and 3.mp4 is still queued because two transfers run at a time.
    void killedMidBodyAndWhileQueued()
    {
        DownloadRig rig;
        const QByteArray source = sourceBytes(3'000'000);
        rig.server.enqueue(QStringLiteral("/movie/u/p/1.mp4"), drip(source, false, 30'000));
        ScriptedAnswer silent;
        // As long as the child's own header timeout, so 2.mp4 holds its place without a byte until
        // the kill.
        silent.headerDelayMs = 60'000;
        rig.server.enqueue(QStringLiteral("/movie/u/p/2.mp4"), silent);
        rig.server.enqueue(QStringLiteral("/movie/u/p/3.mp4"), drip(source, false, 30'000));
        const QString running = rig.url(QStringLiteral("/movie/u/p/1.mp4"));
        const QString waiting = rig.url(QStringLiteral("/movie/u/p/2.mp4"));
        const QString queued = rig.url(QStringLiteral("/movie/u/p/3.mp4"));

        // Saved before: stays as it is.
        const QString savedUrl = rig.url(QStringLiteral("/movie/u/p/0.mp4"));
        {
            // The store lives only in this block, so it is closed before the child opens the same
            // file.
            auto preferences = reopen(rig);
            DownloadRecordStore records(*preferences, Clock::system(), rig.folders.folders().documents);
            // Neither status nor localPath is set, yet after the restart the record must read as
            // complete and its path must lead to these bytes.
            DownloadRecord saved;
            saved.id = downloadIdForUrl(savedUrl);
            saved.sourceUrl = savedUrl;
            saved.title = QStringLiteral("Saved");
            saved.sizeBytes = 400'000;
            saved.downloadedAt = QDateTime::currentDateTime();
            saved.expiresAt = QDateTime::currentDateTime().addDays(1);
            records.putRecord(saved);
            // 400'000 bytes lie above the 262'144 below which recovery removes a complete item as
            // unplayable.
            writeFile(records.finalPathFor(saved.id, savedUrl), sourceBytes(400'000));
        }

        runAndKill(rig, { running, waiting, queued },
            [&] { return DownloadFiles::fileLength(rig.partPath(running)) >= 600'000; });

        auto preferences = reopen(rig);
        DownloadRecordStore records(*preferences, Clock::system(), rig.folders.folders().documents);
        DownloadManager manager(
            records, rig.http, Clock::system(), nullptr, []() -> QCoro::Task<bool> { co_return true; }, fastTimings());
        waitForTask(manager.recoverAtStartup());
        QMap<QString, DownloadRecord> byId;
        for (const DownloadRecord& record : records.loadRecords()) {
            byId.insert(record.id, record);
        }
        // Three from the child and the one saved before, so the child's writes kept the record
        // they found.
        QCOMPARE(byId.size(), 4);

        const DownloadRecord paused = byId.value(downloadIdForUrl(running));
        QCOMPARE(paused.status, DownloadStatus::paused);
        const QByteArray kept = readFile(DownloadFiles::partPath(paused.localPath));
        // The size has to come from the part file, since the kill can fall between a write to it
        // and a save of the record.
        QCOMPARE(paused.sizeBytes, kept.size());
        QVERIFY(kept.size() >= 600'000);
        QCOMPARE(kept, source.left(kept.size()));

        // Neither of these had received a byte, so there is nothing to resume and they come back
        // as failed.
        for (const QString& url : { waiting, queued }) {
            const DownloadRecord failed = byId.value(downloadIdForUrl(url));
            QCOMPARE(failed.status, DownloadStatus::failed);
            QCOMPARE(failed.error, DownloadManager::interruptedMessage);
        }
        const DownloadRecord saved = byId.value(downloadIdForUrl(savedUrl));
        QCOMPARE(saved.status, DownloadStatus::complete);
        QCOMPARE(readFile(saved.localPath), sourceBytes(400'000));

        // Resumed from the bytes on disk, it ends byte-identical.
        rig.server.clearRoutes();
        ScriptedAnswer fast;
        fast.body = source;
        fast.contentType = "video/mp4";
        fast.honourRange = true;
        rig.server.enqueue(QStringLiteral("/movie/u/p/1.mp4"), fast);
        // Makes requests().first() below the resume's own request.
        rig.server.clearRequests();
        QList<DownloadProgress> events;
        connect(
            &manager, &DownloadManager::progress, this, [&](const DownloadProgress& event) { events.append(event); });
        waitForTask(manager.resume(paused));
        QVERIFY(QTest::qWaitFor([&] { return manager.jobCount() == 0; }, LoadedMachine::waitMs));
        QCOMPARE(rig.server.requests().first().range(), "bytes=" + QByteArray::number(kept.size()) + "-");
        QCOMPARE(readFile(paused.localPath), source);
        QCOMPARE(recordOf(records, paused.id).status, DownloadStatus::complete);
    }

    void killedDuringATwoPartTransfer()
    {
        DownloadRig rig;
        const qint64 size = 24 * 1024 * 1024;
        const QByteArray source = sourceBytes(size);
        rig.server.setHandler(
            QStringLiteral("/movie/u/p/9.mp4"), [&](const RecordedRequest&) { return drip(source, true, 64 * 1024); });
        const QString url = rig.url(QStringLiteral("/movie/u/p/9.mp4"));
        const QString partPath = rig.partPath(url);
        // The marker file, three requests and two open connections together show a transfer in
        // parts under way. At 64 KiB every 20 ms the 24 MiB are 384 pieces, so the kill comes well
        // before the end.
        runAndKill(rig, { url }, [&] {
            return QFile::exists(DownloadFiles::segmentedMarkerPath(rig.finalPath(url)))
                && rig.server.requestCount(QStringLiteral("/movie/u/p/9.mp4")) >= 3
                && rig.server.openConnectionCount() >= 2;
        });
        QTest::qWait(300);
        QCOMPARE(DownloadFiles::fileLength(partPath), size); // preallocated: its length is no progress

        auto preferences = reopen(rig);
        DownloadRecordStore records(*preferences, Clock::system(), rig.folders.folders().documents);
        DownloadManager manager(
            records, rig.http, Clock::system(), nullptr, []() -> QCoro::Task<bool> { co_return true; }, fastTimings());
        waitForTask(manager.recoverAtStartup());
        const DownloadRecord record = records.loadRecords().first();
        QCOMPARE(record.status, DownloadStatus::paused);
        // The full length of a preallocated file does not tell which bytes arrived, so recovery
        // keeps the item but drops the part file and starts counting at 0. The resume below
        // therefore asks for "bytes=0-".
        QCOMPARE(record.sizeBytes, 0);
        QVERIFY(!QFile::exists(partPath));

        rig.server.setHandler(QStringLiteral("/movie/u/p/9.mp4"), [&](const RecordedRequest&) {
            ScriptedAnswer fast;
            fast.body = source;
            fast.contentType = "video/mp4";
            fast.honourRange = true;
            return fast;
        });
        rig.server.clearRequests();
        waitForTask(manager.resume(record));
        QVERIFY(QTest::qWaitFor([&] { return manager.jobCount() == 0; }, LoadedMachine::waitMs));
        QCOMPARE(rig.server.requests().first().range(), QByteArray("bytes=0-"));
        QCOMPARE(records.loadRecords().first().status, DownloadStatus::complete);
        QVERIFY(readFile(record.localPath) == source);
    }
};

int main(int argc, char** argv)
{
    // Comes before the QCoreApplication below because runChild() makes its own, and a process may
    // have only one. This branch is also why main() is written out here and not left to a QtTest
    // macro.
    if (qEnvironmentVariableIsSet(childFlag)) {
        return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    DownloadCrashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DownloadCrash.moc"
