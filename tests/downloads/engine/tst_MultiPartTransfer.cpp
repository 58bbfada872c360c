// Large files from a provider that accepts ranges, fetched over two connections: the ranges asked, the gap
// filling after a worker gives up, the fall-back to a single stream, and pause and cancel.

#include "downloads/DownloadRig.h"
#include "support/LoadedMachine.h"

#include "core/log/AppLog.h"

#include <QNetworkAccessManager>
#include <QtTest>

namespace {

const QString moviePath = QStringLiteral("/movie/u/p/30.mkv");
// This is 31457280, which is also the index of the last byte of the source, one byte longer than
// this. That is why handlers recognise part 1 by a range ending in "-31457280".
constexpr qint64 thirtyMiB = 30 * 1024 * 1024;

// With honourRange set, the server can answer a part request with just that section. The tests
// rely on this for the split into parts; clearing the flag produces the "HTTP 200 for part 0"
// fall-back.
ScriptedAnswer ranged(const QByteArray& body)
{
    ScriptedAnswer answer;
    answer.body = body;
    answer.contentType = "video/x-matroska";
    answer.honourRange = true;
    return answer;
}

// Searches the whole log kept in memory, without regard to order or count, so it only proves
// something about the current test because init() empties the log first.
bool logHas(const QString& text)
{
    return AppLog::memoryText().contains(text);
}

} // namespace

// Drives a real manager against a scripted server. Each test makes its own rig, installs its
// handler before it enqueues, then judges the outcome by the end event, the files on disk, the
// recorded Range values and the log text. The first request is the open-ended "bytes=0-"; requests
// with an end offset come from the parts. Handlers capture test locals and m_source by reference,
// so counters and flags changed during a transfer affect the next answers.
class MultiPartTransferTest : public QObject
{
    Q_OBJECT

private:
    // One body shared by all tests, which only read it. The odd length of 31457281 bytes makes the
    // two parts unequal: 15728640 bytes for part 0 and 15728641 for part 1.
    QByteArray m_source = sourceBytes(thirtyMiB + 1);

private Q_SLOTS:
    // Qt Test calls this before every test function and data row, so a log line left by an earlier
    // one cannot satisfy logHas().
    void init() { AppLog::reset(); }

    void fetchesTwoPartsWhenRunningAlone()
    {
        DownloadRig rig;
        rig.server.setHandler(moviePath, [&](const RecordedRequest&) { return ranged(m_source); });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        QVERIFY2(rig.endOf(id)->done, qPrintable(AppLog::memoryText()));
        QVERIFY(readFile(rig.finalPath(url)) == m_source);
        // The marker belongs to a split transfer in progress, so none may remain beside a finished
        // file.
        QVERIFY(!QFile::exists(DownloadFiles::segmentedMarkerPath(rig.finalPath(url))));
        QList<QByteArray> ranges = rig.ranges(moviePath);
        // QCOMPARE returns from the test on a mismatch, so a short list never reaches ranges[0].
        // The three requests are the opening stream and the two parts.
        QCOMPARE(ranges.size(), 3);
        QCOMPARE(ranges[0], QByteArray("bytes=0-"));
        // An odd total gives the extra byte to the last part.
        ranges.removeFirst();
        // The two parts run at the same time and may reach the server in either order. Sorting the
        // text puts "bytes=0-" before "bytes=15728640-", so the comparison does not depend on
        // timing.
        std::sort(ranges.begin(), ranges.end());
        QCOMPARE(ranges, (QList<QByteArray> { "bytes=0-15728639", "bytes=15728640-31457280" }));
        QVERIFY(logHas(QStringLiteral("segmented transfer (206), 2 part(s), 1 job(s) running")));
        QVERIFY(logHas(QStringLiteral("multi-part ×2 id=%1 total=30MB").arg(id)));
        QCOMPARE(rig.record(id)->sizeBytes, thirtyMiB + 1);
    }

    // The single stream that finds the ranges, the parts and a gap filling all travel over the one client the
    // manager was given: no exchange opens a network manager of its own.
    void everyExchangeGoesThroughTheGivenClient()
    {
        DownloadRig rig;
        int dropped = 0;
        rig.server.setHandler(moviePath, [&](const RecordedRequest& request) {
            ScriptedAnswer answer = ranged(m_source);
            // The counter rises only when the range matches, because && stops early. Requests one
            // to four for part 1 are cut after 1 MiB and the fifth is served whole, which forces
            // the gap filling this test wants to count.
            if (request.range().endsWith("-31457280") && ++dropped <= 4) {
                answer.dropAfterBytes = 1024 * 1024;
            }
            return answer;
        });
        int replies = 0;
        // Counts replies finished by the rig's own network manager. An exchange made through
        // another manager would be recorded by the server but not counted here, and the two totals
        // would differ.
        QObject::connect(
            rig.http.networkAccessManager(), &QNetworkAccessManager::finished, &rig.http, [&replies] { ++replies; });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        QVERIFY2(rig.endOf(id)->done, qPrintable(AppLog::memoryText()));
        QVERIFY(logHas(QStringLiteral("filling gap in part 1")));
        // A reply may report that it finished a little after the download's end event, so the
        // comparison is retried while the event loop runs.
        QTRY_COMPARE(replies, int(rig.ranges(moviePath).size()));
    }

    // The server honours ranges and no other job runs, so only the size can keep this transfer
    // whole. A single open-ended request shows that 20971520 bytes is not yet enough for a split.
    void exactlyTwentyMiBStaysSingleStream()
    {
        DownloadRig rig;
        const QByteArray source = sourceBytes(20 * 1024 * 1024);
        rig.server.setHandler(moviePath, [&](const RecordedRequest&) { return ranged(source); });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        QVERIFY(rig.endOf(id)->done);
        QCOMPARE(rig.ranges(moviePath), (QList<QByteArray> { "bytes=0-" }));
    }

    // A worker whose connection keeps dropping gives up after four tries; the gap filling fetches the rest.
    void gapFillingCompletesAPartThatKeptDropping()
    {
        DownloadRig rig;
        int partOneTries = 0;
        rig.server.setHandler(moviePath, [&](const RecordedRequest& request) {
            ScriptedAnswer answer = ranged(m_source);
            // Part 1's four tries drop after 1 MiB each; the gap filling's request gets the rest.
            if (request.range().endsWith("-31457280") && ++partOneTries <= 4) {
                answer.dropAfterBytes = 1024 * 1024;
            }
            return answer;
        });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        QVERIFY2(rig.endOf(id)->done, qPrintable(AppLog::memoryText()));
        QVERIFY(readFile(rig.finalPath(url)) == m_source);
        QVERIFY(logHas(QStringLiteral("part 1 stalled after 4 attempts — will be completed sequentially")));
        QVERIFY(logHas(QStringLiteral("filling gap in part 1")));
        // Each try asks from where the part stopped.
        const QList<QByteArray> ranges = rig.ranges(moviePath);
        // Part 1 starts at 15728640. After one cut of 1048576 bytes the next try starts at
        // 16777216, and after four cuts the gap filling starts at 15728640 + 4 × 1048576 =
        // 19922944.
        QVERIFY(ranges.contains("bytes=16777216-31457280"));
        QVERIFY(ranges.contains("bytes=19922944-31457280"));
    }

    void fallsBackToASingleStream_data()
    {
        QTest::addColumn<int>("partStatus");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("200 for a part") << 200
                                        << QStringLiteral(
                                               "Multi-part failed (HTTP 200 for part 0) — retrying single-stream.");
        QTest::newRow("connection limit") << 458
                                          << QStringLiteral("Provider connection limit reached. Falling back to "
                                                            "single-stream download.");
    }
    void fallsBackToASingleStream()
    {
        QFETCH(int, partStatus);
        QFETCH(QString, lastError);
        DownloadRig rig;
        rig.server.setHandler(moviePath, [&](const RecordedRequest& request) {
            ScriptedAnswer answer = ranged(m_source);
            // Only part 0 is refused. The opening "bytes=0-" must still get its range honoured, or
            // the manager would never try parts and there would be nothing to fall back from.
            if (request.range() == "bytes=0-15728639") {
                answer = partStatus == 458 ? ScriptedAnswer::withStatus(458) : ranged(m_source);
                // For the 200 row this makes the server ignore the range and send the full body.
                answer.honourRange = false;
            }
            return answer;
        });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        QVERIFY(rig.endOf(id)->done);
        QVERIFY(readFile(rig.finalPath(url)) == m_source);
        QVERIFY2(logHas(lastError), qPrintable(AppLog::memoryText()));
        // The two failures draw on different retry budgets: a connection limit gets 20 tries with
        // a 30 s wait, a part answered with 200 gets 3 tries with a 4 s wait.
        QVERIFY(logHas(partStatus == 458 ? QStringLiteral("retry 1/20 in 30s") : QStringLiteral("retry 1/3 in 4s")));
        // The single stream that follows asks for the whole file again, once.
        QCOMPARE(rig.ranges(moviePath).last(), QByteArray("bytes=0-"));
    }

    void withAnotherJobRunningItBecomesSingleStream()
    {
        DownloadRig rig;
        ScriptedAnswer slow = ranged(sourceBytes(400'000));
        // 400000 bytes in steps of 10000 every 20 ms take about 0.8 s, which keeps this job
        // running while the second one decides how many parts to use. It must therefore be
        // enqueued first.
        slow.trickleBytes = 10'000;
        slow.trickleIntervalMs = 20;
        rig.server.enqueue(QStringLiteral("/movie/u/p/slow.mp4"), slow);
        rig.server.setHandler(moviePath, [&](const RecordedRequest&) { return ranged(m_source); });
        rig.enqueue(rig.url(QStringLiteral("/movie/u/p/slow.mp4")));
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        QVERIFY(rig.endOf(id)->done);
        QVERIFY(readFile(rig.finalPath(url)) == m_source);
        QVERIFY(logHas(QStringLiteral("1 part(s), 2 job(s) running")));
        // The file is asked for twice from byte 0, and neither request has an end offset, so
        // nothing was split.
        QCOMPARE(rig.ranges(moviePath), (QList<QByteArray> { "bytes=0-", "bytes=0-" }));
    }

    void pauseDiscardsTheTransferAndResumeStartsOver()
    {
        DownloadRig rig;
        bool slow = true;
        rig.server.setHandler(moviePath, [&](const RecordedRequest&) {
            ScriptedAnswer answer = ranged(m_source);
            if (slow) {
                // At 64 KiB every 20 ms a part of 15 MiB needs 240 steps, about 4.8 s, which
                // leaves time to pause in mid-transfer.
                answer.trickleBytes = 64 * 1024;
                answer.trickleIntervalMs = 20;
            }
            return answer;
        });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        // Three requests mean that both parts have been asked for, and an event means that
        // progress was reported. Pausing earlier could catch the opening stream instead of the
        // split transfer.
        QVERIFY(QTest::qWaitFor(
            [&] { return rig.server.requestCount(moviePath) >= 3 && !rig.events.isEmpty(); }, LoadedMachine::waitMs));
        waitForTask(rig.manager.pause(id));
        QVERIFY(rig.waitForEnd(id));
        const DownloadProgress paused = *rig.endOf(id);
        QVERIFY(paused.paused);
        // Nothing of a split transfer is kept on pause: the received count and the stored size are
        // zero and the part file is gone. A queued job's part file, by contrast, survives a pause.
        QCOMPARE(paused.received, 0);
        QCOMPARE(rig.record(id)->status, DownloadStatus::paused);
        QCOMPARE(rig.record(id)->sizeBytes, 0);
        QVERIFY(!QFile::exists(rig.partPath(url)));
        QVERIFY(logHas(QStringLiteral("PAUSED (multi-part discarded) id=%1").arg(id)));
        QVERIFY(rig.waitForIdle());

        slow = false;
        // Without these two clears, the old paused event could pass for the end of the resumed
        // run, and ranges().first() would still show the first run's request.
        rig.events.clear();
        rig.server.clearRequests();
        waitForTask(rig.manager.resume(*rig.record(id)));
        QVERIFY(rig.waitForEnd(id));
        QVERIFY(rig.endOf(id)->done);
        QCOMPARE(rig.ranges(moviePath).first(), QByteArray("bytes=0-"));
        QVERIFY(readFile(rig.finalPath(url)) == m_source);
    }

    // Pause and cancel reach workers that wait for an answer that never comes.
    void cancelReachesSilentWorkers()
    {
        DownloadTimings timings = fastTimings();
        // The header timeout of 30 s and the answer delay of 60 s both lie far beyond the 2 s
        // allowed below, so only the cancel itself can end the workers in time.
        timings.headerTimeout = std::chrono::seconds(30);
        DownloadRig rig(Clock::system(), timings);
        rig.server.setHandler(moviePath, [&](const RecordedRequest& request) {
            ScriptedAnswer answer = ranged(m_source);
            if (request.range() != "bytes=0-") {
                answer.headerDelayMs = 60'000;
            }
            return answer;
        });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(QTest::qWaitFor([&] { return rig.server.requestCount(moviePath) >= 3; }, LoadedMachine::waitMs));
        QElapsedTimer timer;
        timer.start();
        rig.manager.cancel(id);
        QVERIFY(rig.waitForEnd(id, 5000));
        QVERIFY(timer.elapsed() < 2000);
        // Unlike pause, cancel removes the record as well as the files.
        QVERIFY(!rig.record(id));
        QVERIFY(!QFile::exists(rig.partPath(url)));
        QVERIFY(!QFile::exists(DownloadFiles::segmentedMarkerPath(rig.finalPath(url))));
    }
};

// Runs the tests under a QCoreApplication, which gives them an event loop without a display. The
// .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(MultiPartTransferTest)
#include "tst_MultiPartTransfer.moc"
