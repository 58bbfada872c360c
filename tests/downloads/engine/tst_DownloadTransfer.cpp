// A download against a loopback provider that misbehaves as real IPTV providers do: every transfer either
// ends with a final file byte-identical to the source, or ends failed or paused with the user's text; never
// "complete" over a short or corrupt file.

#include "downloads/DownloadRig.h"
#include "support/LoadedMachine.h"

#include "core/log/AppLog.h"

#include <QtTest>

namespace {

// The user and pass segments act as credentials: tests below look for them in the log and in error
// texts, where they must not turn up. Change the path and those searches together.
const QString moviePath = QStringLiteral("/movie/user/pass/42.mp4");
// Well above the 262'144 bytes a playable file needs, and below the 15 MiB that still travel in
// one stream, so these tests see one request at a time.
constexpr qint64 sourceSize = 1'200'000;

// The well-behaved answer that tests start from, changing just the field that is to go wrong. As
// it honours Range, a request for "bytes=480000-" gets the remaining 720'000 bytes.
ScriptedAnswer media(const QByteArray& body)
{
    ScriptedAnswer answer;
    answer.body = body;
    answer.contentType = "video/mp4";
    answer.honourRange = true;
    return answer;
}

bool logHas(const QString& text)
{
    return AppLog::memoryText().contains(text);
}

} // namespace

// A test scripts answers for a path, enqueues the URL through the rig and waits for the end event.
// Then it compares what the event, the record, the files and the server's list of requests say.
// Queued answers are used one per request and the last one repeats, which is how a single 503 can
// serve four attempts. Most rows use fast timings, so the seconds in log lines are nominal and not
// the time that passed.
class DownloadTransferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Needed before each row, because logHas() searches everything logged since the last reset.
    void init() { AppLog::reset(); }

    // Scripts whose download must end with the source's exact bytes.
    void completesByteIdentical_data()
    {
        QTest::addColumn<QList<ScriptedAnswer>>("answers");
        // One entry per request in order, so a row also fixes the number of attempts and where
        // each one began.
        QTest::addColumn<QList<QByteArray>>("expectedRanges");
        QTest::addColumn<QString>("logLine");
        const QByteArray source = sourceBytes(sourceSize);
        const qint64 cut = 480'000;

        QTest::newRow("plain answer") << QList<ScriptedAnswer> { media(source) } << QList<QByteArray> { "bytes=0-" }
                                      << QStringLiteral("COMPLETE id=");

        // Loses the connection after 480'000 bytes. The retry must ask for the rest, and the log
        // shows that offset as 0MB because it is less than one megabyte.
        ScriptedAnswer dropped = media(source);
        dropped.dropAfterBytes = cut;
        QTest::newRow("dropped mid-body, resumed with Range")
            << QList<ScriptedAnswer> { dropped, media(source) } << QList<QByteArray> { "bytes=0-", "bytes=480000-" }
            << QStringLiteral("resuming at 0MB");

        ScriptedAnswer whole = media(source);
        // The resume is answered with the whole body. Appended to the 480'000 bytes kept, it would
        // give 1'680'000, so the part file has to start again from 0. That happens within the same
        // answer, as the two expected ranges show.
        whole.honourRange = false;
        QTest::newRow("Range ignored on resume")
            << QList<ScriptedAnswer> { dropped, whole } << QList<QByteArray> { "bytes=0-", "bytes=480000-" }
            << QStringLiteral("server ignored Range, restarting from 0");

        ScriptedAnswer stalled = media(source);
        // The connection stays open but goes quiet, so only the no-data timeout can end this
        // attempt. The bytes already received are kept for the resume.
        stalled.stallAfterBytes = cut;
        QTest::newRow("stall mid-body") << QList<ScriptedAnswer> { stalled, media(source) }
                                        << QList<QByteArray> { "bytes=0-", "bytes=480000-" }
                                        << QStringLiteral("stalled (no data for 25s)");

        ScriptedAnswer silent = media(source);
        // Three seconds without headers are already a stall under the rig's timings, although the
        // log text speaks of 25. No byte arrived, so the second attempt asks from 0 again.
        silent.headerDelayMs = 3000;
        QTest::newRow("no headers") << QList<ScriptedAnswer> { silent, media(source) }
                                    << QList<QByteArray> { "bytes=0-", "bytes=0-" }
                                    << QStringLiteral("stalled (no data for 25s)");

        // Three retries follow the first attempt, so the fourth request is the last chance, and it
        // succeeds. One 503 more would fail the download, as the "four 503s" row shows.
        QTest::newRow("three 503s then the file") << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(503),
            ScriptedAnswer::withStatus(503), ScriptedAnswer::withStatus(503),
            media(source) } << QList<QByteArray> { "bytes=0-", "bytes=0-", "bytes=0-", "bytes=0-" }
                                                  << QStringLiteral("retry 3/3 in 16s (Server error (HTTP 503))");

        // Announces 1'200'000 bytes and closes after 480'000. The close looks orderly, so only the
        // missing 720'000 bytes reveal that the body was cut.
        ScriptedAnswer shortBody = media(source.left(cut));
        shortBody.honourRange = false;
        shortBody.declaredLength = sourceSize;
        QTest::newRow("body shorter than Content-Length")
            << QList<ScriptedAnswer> { shortBody, media(source) } << QList<QByteArray> { "bytes=0-", "bytes=480000-" }
            << QStringLiteral("resuming at 0MB");

        // A server that announces more than the file holds: the whole file came, and the resume past its last
        // byte is refused with 416 naming the file's size.
        ScriptedAnswer overAnnounced = media(source);
        overAnnounced.honourRange = false;
        overAnnounced.declaredLength = sourceSize + 65'536;
        QTest::newRow("more announced than sent, resume refused with 416")
            << QList<ScriptedAnswer> { overAnnounced, media(source) }
            << QList<QByteArray> { "bytes=0-", "bytes=1200000-" }
            << QStringLiteral("HTTP 416 at 1200000, already complete");

        // A refusal that names another size, or none: the part file fits no file the server has.
        ScriptedAnswer refusedOtherSize = ScriptedAnswer::withStatus(416);
        // The 480'000 bytes kept cannot be the beginning of a 300'000-byte file, so they are
        // discarded and the third request starts at 0.
        refusedOtherSize.headers = { { "Content-Range", "bytes */300000" } };
        QTest::newRow("resume refused with 416 for a smaller file")
            << QList<ScriptedAnswer> { dropped, refusedOtherSize, media(source) }
            << QList<QByteArray> { "bytes=0-", "bytes=480000-", "bytes=0-" }
            << QStringLiteral("HTTP 416 at 480000, restarting from 0");
        QTest::newRow("resume refused with a bare 416")
            << QList<ScriptedAnswer> { dropped, ScriptedAnswer::withStatus(416), media(source) }
            << QList<QByteArray> { "bytes=0-", "bytes=480000-", "bytes=0-" }
            << QStringLiteral("HTTP 416 at 480000, restarting from 0");

        ScriptedAnswer drip = media(source);
        // Twelve pieces 60 ms apart: slow but steady, so it has to pass in a single request and
        // not be taken for a stall.
        drip.trickleBytes = 100'000;
        drip.trickleIntervalMs = 60;
        QTest::newRow("slow drip") << QList<ScriptedAnswer> { drip } << QList<QByteArray> { "bytes=0-" }
                                   << QStringLiteral("COMPLETE id=");
    }
    // Plays one row's script and checks the result from each side. The file must match byte for
    // byte, the part file must be gone, the record must hold the full size, the requests must be
    // the expected ones, and the log line proves that the intended path was taken and not another
    // that also ends well.
    void completesByteIdentical()
    {
        QFETCH(QList<ScriptedAnswer>, answers);
        QFETCH(QList<QByteArray>, expectedRanges);
        QFETCH(QString, logLine);
        DownloadRig rig;
        rig.server.enqueue(moviePath, answers);
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));

        // A failing row prints the download's own error text, which tells more than a bare false.
        QVERIFY2(rig.endOf(id)->done, qPrintable(rig.endOf(id)->error.value_or(QString())));
        QCOMPARE(readFile(rig.finalPath(url)), sourceBytes(sourceSize));
        QVERIFY(!QFile::exists(rig.partPath(url)));
        const auto record = rig.record(id);
        QCOMPARE(record->status, DownloadStatus::complete);
        QCOMPARE(record->sizeBytes, sourceSize);
        QCOMPARE(rig.ranges(), expectedRanges);
        QVERIFY2(logHas(logLine), qPrintable(AppLog::memoryText()));
        // No event follows the end; credentials never reach the log.
        QVERIFY(rig.events.last().done);
        QVERIFY(!AppLog::memoryText().contains(QStringLiteral("/user/pass/")));
    }

    // A 206 that starts elsewhere than asked is never spliced into the part file.
    void partialAnswerWithTheWrongStart_data()
    {
        // Where the false partial answer begins. Both values lie before the 480'000 bytes already
        // on disk, so appending would repeat data.
        QTest::addColumn<qint64>("sentFrom");
        QTest::newRow("from 0 (a whole file)") << qint64(0);
        QTest::newRow("from an earlier byte") << qint64(400'000);
    }
    void partialAnswerWithTheWrongStart()
    {
        QFETCH(qint64, sentFrom);
        DownloadRig rig;
        const QByteArray source = sourceBytes(sourceSize);
        // The answer depends on the attempt: the first is dropped at 480'000, the second is a 206
        // from the wrong place, later ones are correct.
        int calls = 0;
        rig.server.setHandler(moviePath, [&](const RecordedRequest&) {
            ++calls;
            ScriptedAnswer answer = media(source);
            // Keeps the server from cutting the body to the requested range, so the second answer
            // can be shaped by hand.
            answer.honourRange = false;
            if (calls == 1) {
                answer.dropAfterBytes = 480'000;
                return answer;
            }
            if (calls == 2) {
                answer.status = 206;
                // Body and Content-Range agree with each other, just not with the request. From
                // 400'000 on, the header reads "bytes 400000-1199999/1200000"; appended to 480'000
                // bytes, that body would make a file of 1'280'000 with 80'000 bytes twice.
                // Comparing the header's start with the asked offset is how this can be noticed.
                answer.body = source.mid(sentFrom);
                answer.headers = { { "Content-Range",
                    "bytes " + QByteArray::number(sentFrom) + "-" + QByteArray::number(sourceSize - 1) + "/"
                        + QByteArray::number(sourceSize) } };
                return answer;
            }
            return media(source);
        });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        QVERIFY(rig.endOf(id)->done);
        QCOMPARE(readFile(rig.finalPath(url)), source);
    }

    // Scripts whose download must fail with the user's text and leave no file.
    void failsWithTheUsersText_data()
    {
        QTest::addColumn<QList<ScriptedAnswer>>("answers");
        QTest::addColumn<QString>("error");
        // Requests for the movie path, which tells final errors from retried ones: a 404 is asked
        // once, a 503 four times.
        QTest::addColumn<int>("requests");
        const QByteArray source = sourceBytes(sourceSize);

        QTest::newRow("404") << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(404) }
                             << QStringLiteral("Server error (HTTP 404)") << 1;
        // One scripted answer is enough, since the last one in the queue is given again for each
        // further request.
        QTest::newRow("four 503s") << QList<ScriptedAnswer> { ScriptedAnswer::withStatus(503) }
                                   << QStringLiteral("Server error (HTTP 503)") << 4;
        QTest::newRow("web page") << QList<ScriptedAnswer> { ScriptedAnswer::text(
            "<html>busy</html>", "text/html; charset=utf-8") }
                                  << QStringLiteral("Provider returned a web page, not a video (this movie may need a "
                                                    "free connection, or the account can't download it). Try again "
                                                    "after stopping other streams.")
                                  << 1;
        // 102'400 bytes are the 100 KB named in the text. Without a Content-Length nothing shows
        // that the body is short, so its smallness alone makes it a failure.
        ScriptedAnswer small = media(source.left(102'400));
        small.omitContentLength = true;
        small.honourRange = false;
        QTest::newRow("small body of unknown length")
            << QList<ScriptedAnswer> { small }
            << QStringLiteral("This movie could not be downloaded (the provider returned only 100 KB). It may "
                              "require a free connection or not allow downloads.")
            << 2; // asked again by a reader that tells an orderly close from a reset
        // Passes by type and by size, thanks to the 300'000 spaces. Only the text at its start,
        // behind a line break, shows that it is no video.
        ScriptedAnswer playlist = media("\n#EXTM3U\n#EXTINF:-1,x\nhttp://x/1.ts\n" + QByteArray(300'000, ' '));
        QTest::newRow("playlist text") << QList<ScriptedAnswer> { playlist }
                                       << QStringLiteral("Downloaded file is not a playable video (the provider "
                                                         "likely returned an error page). Nothing was saved.")
                                       << 1;
        ScriptedAnswer empty = media({});
        empty.honourRange = false;
        QTest::newRow("empty file") << QList<ScriptedAnswer> { empty }
                                    << QStringLiteral("Server returned an empty file.") << 1;
        QList<ScriptedAnswer> hops;
        for (int hop = 1; hop <= 6; ++hop) {
            hops.append(ScriptedAnswer::redirect("/hop" + QByteArray::number(hop)));
        }
        // The empty error means that the text is not fixed; the test then asks only that there is
        // one and that it holds no credentials.
        QTest::newRow("six redirects") << hops << QString() << 1;
    }
    void failsWithTheUsersText()
    {
        QFETCH(QList<ScriptedAnswer>, answers);
        QFETCH(QString, error);
        QFETCH(int, requests);
        DownloadRig rig;
        // A redirect chain needs one route per hop, so it cannot be queued on a single path as in
        // the other rows. The movie path leads to /hop1 and each /hopN to the next, up to /hop7,
        // so no hop ever delivers a file.
        if (QTest::currentDataTag() == QByteArray("six redirects")) {
            rig.server.enqueue(moviePath, answers.first());
            for (int hop = 1; hop <= 6; ++hop) {
                rig.server.enqueue(
                    QStringLiteral("/hop%1").arg(hop), ScriptedAnswer::redirect("/hop" + QByteArray::number(hop + 1)));
            }
        } else {
            rig.server.enqueue(moviePath, answers);
        }
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));

        const DownloadProgress end = *rig.endOf(id);
        QVERIFY(end.ended);
        const auto record = rig.record(id);
        QCOMPARE(record->status, DownloadStatus::failed);
        QCOMPARE(record->sizeBytes, 0);
        if (!error.isEmpty()) {
            // The end event and the stored record must carry the same text: one reaches listeners
            // now, the other is what is read back later.
            QCOMPARE(end.error.value_or(QString()), error);
            QCOMPARE(record->error, error);
            QCOMPARE(rig.server.requestCount(moviePath), requests);
        } else {
            QVERIFY(!record->error.isEmpty());
            // An error text that quoted the URL would carry the user segment of the path.
            QVERIFY(!record->error.contains(QStringLiteral("user")));
        }
        QVERIFY(!QFile::exists(rig.finalPath(url)));
        QVERIFY(!QFile::exists(rig.partPath(url)));
    }

    // The Range header must survive the redirect: the second path has to see "bytes=300000-" after
    // the drop, or the resume would fetch the whole file again.
    void followsARedirectWithItsRange()
    {
        DownloadRig rig;
        const QByteArray source = sourceBytes(sourceSize);
        ScriptedAnswer dropped = media(source);
        dropped.dropAfterBytes = 300'000;
        rig.server.enqueue(moviePath, ScriptedAnswer::redirect("/cdn/42.mp4"));
        rig.server.enqueue(QStringLiteral("/cdn/42.mp4"), { dropped, media(source) });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        QVERIFY(rig.endOf(id)->done);
        QCOMPARE(readFile(rig.finalPath(url)), source);
        QCOMPARE(rig.ranges(QStringLiteral("/cdn/42.mp4")), (QList<QByteArray> { "bytes=0-", "bytes=300000-" }));
    }

    // A partial answer without Content-Length: only its Content-Range total tells a body that was cut from one
    // that ended. Every answer starting at byte 0 is dropped part-way; the download resumes from there.
    void partialAnswerWithoutLengthResumesToItsTotal_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("cut");
        QTest::addColumn<QByteArray>("resumedRange");
        // 15 MiB, cut after 6 MiB. The resume is open-ended because one stream covers the whole
        // file.
        QTest::newRow("15 MiB in one stream")
            << qint64(15'728'640) << qint64(6'291'456) << QByteArray("bytes=6291456-");
        // 30 MiB split in the middle at 15'728'640. The first part is cut after 12 MiB, and its
        // resume stays within its own half, ending at 15728639, so that it does not write over the
        // second part.
        QTest::newRow("30 MiB in two parts")
            << qint64(31'457'280) << qint64(12'582'912) << QByteArray("bytes=12582912-15728639");
    }
    void partialAnswerWithoutLengthResumesToItsTotal()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, cut);
        QFETCH(QByteArray, resumedRange);
        DownloadRig rig;
        const QByteArray source = sourceBytes(size);
        rig.server.setHandler(moviePath, [&](const RecordedRequest& request) {
            ScriptedAnswer answer = media(source);
            answer.omitContentLength = true;
            // The prefix matches both "bytes=0-" and a bounded range that starts at 0. Any attempt
            // from the beginning is cut, so a download that restarted and did not resume could not
            // finish.
            if (request.range().startsWith("bytes=0-")) {
                answer.dropAfterBytes = cut;
            }
            return answer;
        });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));

        QVERIFY2(rig.endOf(id)->done, qPrintable(AppLog::memoryText()));
        QCOMPARE(rig.record(id)->sizeBytes, size);
        QVERIFY(readFile(rig.finalPath(url)) == source);
        // Looks for the one range and not for an exact list, since the order of requests from two
        // parallel parts is not fixed.
        QVERIFY2(rig.ranges().contains(resumedRange), qPrintable(AppLog::memoryText()));
    }

    // A whole answer of unknown length ends where the connection ends, and only an orderly close is that end:
    // one cut by a reset is a dropped connection (retried from where it stopped), never a finished file.
    void bodyOfUnknownLengthEndsOnlyInAnOrderlyClose_data()
    {
        QTest::addColumn<bool>("resetFirst");
        QTest::addColumn<bool>("resetAlways");
        QTest::addColumn<bool>("complete");
        QTest::newRow("orderly close") << false << false << true;
        QTest::newRow("reset, then an orderly close") << true << false << true;
        QTest::newRow("reset every time") << true << true << false;
    }
    void bodyOfUnknownLengthEndsOnlyInAnOrderlyClose()
    {
        QFETCH(bool, resetFirst);
        QFETCH(bool, resetAlways);
        QFETCH(bool, complete);
        DownloadRig rig;
        const qint64 size = 3 * 1024 * 1024;
        const qint64 cut = 1024 * 1024;
        const QByteArray source = sourceBytes(size);
        rig.server.setHandler(moviePath, [&](const RecordedRequest& request) {
            ScriptedAnswer answer = media(source);
            answer.omitContentLength = true;
            // The retry's Range is ignored too, so it receives the whole body again and the part
            // file must be started over.
            answer.honourRange = false;
            // The first attempt asks from byte 0; a retry asks from where the part file ends.
            if (resetAlways || (resetFirst && request.range() == "bytes=0-")) {
                answer.resetAfterBytes = cut;
            }
            return answer;
        });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        // The row that is reset each time has to go through all its retries before it ends, hence
        // the longer limit.
        QVERIFY(rig.waitForEnd(id, 60000));

        const auto record = rig.record(id);
        if (complete) {
            QVERIFY2(rig.endOf(id)->done, qPrintable(AppLog::memoryText()));
            QCOMPARE(record->sizeBytes, size);
            QVERIFY(readFile(rig.finalPath(url)) == source);
        } else {
            QCOMPARE(record->status, DownloadStatus::failed);
            QVERIFY(!QFile::exists(rig.finalPath(url)));
            QCOMPARE(record->error, QStringLiteral("Connection reset by the server"));
        }
        // Expected in both reset rows and in neither other case, so an orderly close must not be
        // logged as a reset.
        QCOMPARE(logHas(QStringLiteral("error: Connection reset by the server (retryable)")), resetFirst);
    }

    // The provider's extra bytes after its announced length are not part of the file it announced.
    void bodyLongerThanContentLengthKeepsTheAnnouncedBytes()
    {
        DownloadRig rig;
        const QByteArray source = sourceBytes(sourceSize);
        ScriptedAnswer longer = media(source);
        longer.honourRange = false;
        // The server sends 1'200'000 bytes but announces 1'199'000; the last 1000 must not reach
        // the file or the recorded size.
        longer.declaredLength = sourceSize - 1000;
        rig.server.enqueue(moviePath, longer);
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        QVERIFY(rig.endOf(id)->done);
        QCOMPARE(readFile(rig.finalPath(url)), source.left(sourceSize - 1000));
        QCOMPARE(rig.record(id)->sizeBytes, sourceSize - 1000);
    }

    // Status 458 is retried far more patiently than a 503, as it goes away once another stream
    // stops: 20 retries after the first request make 21, against 4.
    void connectionLimitUsesTheSlowLadder()
    {
        DownloadTimings timings = fastTimings();
        // Shrinks the unit in which retry waits are counted, so a wait of 30 seconds takes about
        // 30 ms while the log still says 30s.
        timings.second = std::chrono::milliseconds(1);
        DownloadRig rig(Clock::system(), timings);
        rig.server.enqueue(moviePath, ScriptedAnswer::withStatus(458));
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(rig.waitForEnd(id));
        QCOMPARE(rig.server.requestCount(moviePath), 21);
        QCOMPARE(rig.record(id)->error,
            QStringLiteral("Provider connection limit reached (HTTP 458). Stop other streams (or pause playback) and "
                           "it will retry automatically."));
        QVERIFY(logHas(QStringLiteral("retry 20/20 in 30s")));
        // The waiting text belongs to passing events and not to the end event, so the whole list
        // is searched and one match is enough.
        bool sawWaitingText = false;
        for (const DownloadProgress& event : std::as_const(rig.events)) {
            sawWaitingText |= event.statusText
                == QStringLiteral("Waiting for a free connection… (stop other streams to speed this up)");
        }
        QVERIFY(sawWaitingText);
    }

    void pauseKeepsThePartFileAndResumeFinishesIt()
    {
        DownloadRig rig;
        const QByteArray source = sourceBytes(sourceSize);
        ScriptedAnswer drip = media(source);
        drip.trickleBytes = 50'000;
        drip.trickleIntervalMs = 20;
        rig.server.enqueue(moviePath, drip);
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        // Pauses only after 200'000 of the 1'200'000 bytes, so there is something worth keeping
        // and plenty left to fetch.
        QVERIFY(QTest::qWaitFor(
            [&] { return DownloadFiles::fileLength(rig.partPath(url)) >= 200'000; }, LoadedMachine::waitMs));
        waitForTask(rig.manager.pause(id));
        QVERIFY(rig.waitForEnd(id));
        const DownloadProgress paused = *rig.endOf(id);
        QVERIFY(paused.paused);
        const qint64 kept = DownloadFiles::fileLength(rig.partPath(url));
        // Event, record and file must agree on the length. A record ahead of the file would make
        // the resume skip bytes, and one behind it would fetch some twice.
        QCOMPARE(paused.received, kept);
        QCOMPARE(rig.record(id)->status, DownloadStatus::paused);
        QCOMPARE(rig.record(id)->sizeBytes, kept);
        QCOMPARE(readFile(rig.partPath(url)), source.left(kept));
        // The end event can come before the job has left the manager; the resume waits until it
        // has.
        QVERIFY(rig.waitForIdle());

        // Drops the paused end event, which waitForEnd() and endOf() could otherwise take for the
        // end of the resumed transfer.
        rig.events.clear();
        rig.server.clearRoutes();
        rig.server.enqueue(moviePath, media(source));
        waitForTask(rig.manager.resume(*rig.record(id)));
        QVERIFY(rig.waitForEnd(id));
        QVERIFY(rig.endOf(id)->done);
        QCOMPARE(readFile(rig.finalPath(url)), source);
        QCOMPARE(rig.ranges().last(), "bytes=" + QByteArray::number(kept) + "-");
    }

    void cancelLeavesNothing_data()
    {
        QTest::addColumn<bool>("duringRetryWait");
        QTest::newRow("mid-body") << false;
        QTest::newRow("during a retry wait") << true;
    }
    void cancelLeavesNothing()
    {
        QFETCH(bool, duringRetryWait);
        DownloadTimings timings = fastTimings();
        // Real seconds here, so that a retry wait lasts long enough to be cancelled while it is
        // still going on.
        timings.second = std::chrono::milliseconds(1000);
        timings.pollInterval = std::chrono::milliseconds(400);
        DownloadRig rig(Clock::system(), timings);
        ScriptedAnswer drip = media(sourceBytes(sourceSize));
        drip.trickleBytes = 20'000;
        drip.trickleIntervalMs = 30;
        if (duringRetryWait) {
            drip.dropAfterBytes = 100'000;
        }
        rig.server.enqueue(moviePath, drip);
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        if (duringRetryWait) {
            // An event with a status text marks the wait between two attempts; the drop at 100'000
            // bytes leads to it.
            QVERIFY(QTest::qWaitFor([&] { return !rig.events.isEmpty() && rig.events.last().statusText.has_value(); },
                LoadedMachine::waitMs));
        } else {
            QVERIFY(QTest::qWaitFor(
                [&] { return DownloadFiles::fileLength(rig.partPath(url)) > 0; }, LoadedMachine::waitMs));
        }
        QElapsedTimer timer;
        timer.start();
        rig.manager.cancel(id);
        QVERIFY(rig.waitForEnd(id));
        // The cancel has to cut a wait short and not sit it out.
        QVERIFY(timer.elapsed() < 2000);
        QVERIFY(rig.endOf(id)->ended);
        // A cancel is no failure: it ends without an error text, and the record goes away instead
        // of staying as failed.
        QVERIFY(!rig.endOf(id)->error);
        QVERIFY(!rig.record(id));
        QVERIFY(!QFile::exists(rig.partPath(url)));
        QVERIFY(!QFile::exists(rig.finalPath(url)));
    }

    // At most two transfers run; the third starts by itself when one ends.
    void runsTwoAtATimeInQueueOrder()
    {
        DownloadRig rig;
        const QByteArray source = sourceBytes(400'000);
        ScriptedAnswer drip = media(source);
        drip.trickleBytes = 40'000;
        drip.trickleIntervalMs = 30;
        rig.server.setHandler(QStringLiteral("/movie/u/p/*"), [&](const RecordedRequest&) { return drip; });
        QStringList ids;
        for (int i = 1; i <= 3; ++i) {
            ids.append(rig.enqueue(rig.url(QStringLiteral("/movie/u/p/%1.mp4").arg(i)), QStringLiteral("M%1").arg(i)));
        }
        // Checked before the first transfer can finish: three jobs are known, two hold the places
        // and the third is stored as queued.
        QCOMPARE(rig.manager.jobCount(), 3);
        QCOMPARE(rig.manager.runningCount(), 2);
        QCOMPARE(rig.record(ids[2])->status, DownloadStatus::queued);
        int peak = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Sampled at each poll until no job is left. A peak of 2 shows that the third
                // never ran beside both others.
                peak = std::max(peak, rig.manager.runningCount());
                return rig.manager.jobCount() == 0;
            },
            20000));
        QCOMPARE(peak, 2);
        for (const QString& id : ids) {
            QCOMPARE(rig.record(id)->status, DownloadStatus::complete);
        }
        QVERIFY(rig.server.requests().first().path != QStringLiteral("/movie/u/p/3.mp4"));
        // The third file is asked for last, so its request waited until a place was free.
        QCOMPARE(rig.server.requests().last().path, QStringLiteral("/movie/u/p/3.mp4"));
    }

    // Restart of a running recording waits for the old job to leave, so the new one is really queued.
    void restartOfARunningRecordingQueuesItAgain()
    {
        DownloadRig rig;
        const QByteArray source = sourceBytes(sourceSize);
        ScriptedAnswer drip = media(source);
        drip.trickleBytes = 20'000;
        drip.trickleIntervalMs = 30;
        // The slow answer is for the job that gets interrupted, the fast one for its replacement.
        rig.server.enqueue(moviePath, { drip, media(source) });
        const QString url = rig.url(moviePath);
        const QString id = rig.enqueue(url);
        QVERIFY(
            QTest::qWaitFor([&] { return DownloadFiles::fileLength(rig.partPath(url)) > 0; }, LoadedMachine::waitMs));
        // The id is unchanged because it is derived from the URL. A job found under it right
        // afterwards must therefore be the new one, which is why the restart first waits for the
        // old job to go.
        QCOMPARE(waitForTask(rig.manager.restartFromScratch(*rig.record(id))), id);
        QVERIFY(rig.manager.jobFor(id));
        QVERIFY(rig.waitForIdle());
        QCOMPARE(rig.record(id)->status, DownloadStatus::complete);
        QCOMPARE(readFile(rig.finalPath(url)), source);
    }
};

QTEST_GUILESS_MAIN(DownloadTransferTest)
#include "tst_DownloadTransfer.moc"
