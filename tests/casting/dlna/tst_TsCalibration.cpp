/*
 * Checks how a time in an MPEG transport stream is turned into a byte offset by reading the clock
 * values (PCR) in small chunks of it. URL recognition and PCR reading are tested on plain values.
 * The search itself runs against a synthetic stream whose clock at a byte is given by a function,
 * served by a scripted HTTP server, with the total length supplied by a LoopbackMediaRelay. The
 * tests look at both the offset found and the requests made on the way, and at servers that give
 * no usable answer.
 */
#include "casting/dlna/TsCalibration.h"
#include "core/log/AppLog.h"
#include "platform/Clock.h"
#include "platform/http/HttpClient.h"
#include "support/LoopbackMediaRelay.h"
#include "support/SyntheticTransportStream.h"
#include "support/TaskWait.h"

#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// The packets all carry the same PCR, so a test's result does not depend on which of them is read.
QByteArray packets(int count, double seconds)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += SyntheticTransportStream::packetWithPcr(seconds);
    }
    return bytes;
}

QList<qint64> requestedOffsets(const ScriptedHttpServer& server)
{
    QList<qint64> offsets;
    for (const RecordedRequest& request : server.requests()) {
        // Takes the start out of the Range header: "bytes=14999956-" is cut at the equals sign,
        // then at the dash, leaving 14999956. A request without a range counts as 0.
        offsets.append(QString::fromLatin1(request.range())
                           .section(QLatin1Char('='), 1)
                           .section(QLatin1Char('-'), 0, 0)
                           .toLongLong());
    }
    return offsets;
}

bool logContains(const QString& part)
{
    for (const QString& line : std::as_const(AppLog::logLines())) {
        if (line.contains(part)) {
            return true;
        }
    }
    return false;
}

} // namespace

class TestTsCalibration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { AppLog::reset(); }

    void recognisesTransportStreams_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("transportStream");
        QTest::newRow("ts") << "http://h/live/1.ts" << true;
        // The extension is compared without regard to case, and the query behind it is no part of
        // it.
        QTest::newRow("capitals and a query") << "http://h/movie/1.TS?token=abc" << true;
        QTest::newRow("mp4") << "http://h/movie/1.mp4" << false;
        QTest::newRow("mpegts in the query only") << "http://h/play?x=1.mkv" << false;
    }
    void recognisesTransportStreams()
    {
        QFETCH(QString, url);
        QFETCH(bool, transportStream);
        QCOMPARE(isTransportStreamUrl(url), transportStream);
    }

    void readsTheFirstPcr_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<double>("seconds"); // -1: none

        QByteArray pcrInSecond = packets(3, 42.5);
        // Byte 5 of a packet holds the adaptation field's flags. With them cleared the reader has
        // to go on to the second packet.
        pcrInSecond[5] = 0; // the first packet has no PCR flag
        QByteArray payloadOnly = packets(3, 9);
        // In byte 3 the value 0x10 means payload only. The bytes after the header are then no
        // adaptation field and must not be read as a clock, though the old PCR bytes are still in
        // place. The same byte of the next packets is at 188 + 3 and 376 + 3.
        payloadOnly[3] = char(0x10);
        payloadOnly[188 + 3] = char(0x10);
        payloadOnly[376 + 3] = char(0x10);
        QTest::newRow("aligned") << packets(3, 12.25) << 12.25;
        // The sync bytes stand at 100, 288 and 476. A chunk may begin in the middle of a packet,
        // so the reader looks for three of them 188 bytes apart.
        QTest::newRow("first sync byte at offset 100") << (QByteArray(100, 'x') + packets(3, 3600)) << 3600.0;
        QTest::newRow("PCR in a later packet") << pcrInSecond << 42.5;
        QTest::newRow("no PCR anywhere") << (packets(3, 1).replace(char(0x10), char(0x00))) << -1.0;
        QTest::newRow("payload only") << payloadOnly << -1.0;
        QTest::newRow("two packets only") << packets(2, 5) << -1.0;
        // The first sync byte is at 188, one past the offsets 0 to 187 at which a packet can
        // begin.
        QTest::newRow("no three sync bytes within the first packet") << (QByteArray(188, 'x') + packets(3, 5)) << -1.0;
        // 95000 s at 90 kHz is 8,550,000,000 ticks: more than 32 bits hold, but under the 33-bit
        // limit of 8,589,934,592. A reader that lost the top bit would give a much smaller time.
        QTest::newRow("33-bit PCR") << packets(3, 95000) << 95000.0;
    }
    void readsTheFirstPcr()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(double, seconds);
        const std::optional<double> pcr = readPcrSeconds(chunk);
        if (seconds < 0) {
            QVERIFY(!pcr);
        } else {
            QVERIFY(pcr);
            QCOMPARE(*pcr, seconds);
        }
    }

    void findsTheByteOfATime_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("duration"); // given to the calibration; 0 measures it
        QTest::addColumn<double>("target");
        QTest::addColumn<bool>("linear"); // else the second half of the stream has twice the bitrate
        QTest::addColumn<QList<qint64>>("offsets"); // requested, in order; empty: do not check
        QTest::addColumn<qint64>("answer"); // -1: none; 0: within 3 s of the target

        const qint64 gigabytes = 1'500'000'000;
        // 30 of 3000 seconds is a hundredth of the bytes, 15,000,000. Rounded down to whole
        // packets that is 79,787 x 188 = 14,999,956. The request at 0 reads the clock the stream
        // starts with.
        QTest::newRow("first estimate is close")
            << gigabytes << 3000.0 << 30.0 << true << QList<qint64> { 0, 14'999'956 } << qint64(14'999'956);
        // With no duration given, the second request reads the last 524,288 bytes, so the clock
        // near the end tells how long the stream is.
        QTest::newRow("duration measured from the last chunk")
            << gigabytes << 0.0 << 30.0 << true << QList<qint64> { 0, gigabytes - 524'288 } << qint64(0);
        // A proportional guess for 2000 s lands at two thirds of the bytes, where this stream is
        // already at 2200 s. The right place is at about 58 percent, so further chunks are needed.
        QTest::newRow("uneven bitrate takes corrections")
            << gigabytes << 3000.0 << 2000.0 << false << QList<qint64> {} << qint64(0);
        // 500,000 bytes are fewer than the 524,288 of one chunk, so the search gives up before it
        // sends a request.
        QTest::newRow("shorter than one chunk")
            << qint64(500'000) << 30.0 << 10.0 << true << QList<qint64> {} << qint64(-1);
    }
    void findsTheByteOfATime()
    {
        QFETCH(qint64, total);
        QFETCH(double, duration);
        QFETCH(double, target);
        QFETCH(bool, linear);
        QFETCH(QList<qint64>, offsets);
        QFETCH(qint64, answer);

        // Starts at PCR 1000 s; uneven: the first half of the bytes holds 1800 of the 3000 seconds.
        const auto secondsAt = [total, linear](qint64 offset) {
            const double share = double(offset) / double(total);
            if (linear) {
                return 1000.0 + share * 3000.0;
            }
            return share < 0.5 ? 1000.0 + share * 3600.0 : 1000.0 + 1800.0 + (share - 0.5) * 2400.0;
        };
        SyntheticTransportStream stream(total, secondsAt);
        ScriptedHttpServer server;
        stream.serve(server, QStringLiteral("/movie/1.ts"));
        LoopbackMediaRelay relay;
        relay.length = total;
        HttpClient http;

        const std::optional<qint64> offset
            = waitForTask(calibrateTsOffset(http, Clock::system(), relay,
                              server.url(QStringLiteral("/movie/1.ts")).toString(), duration, target),
                30000);

        if (!offsets.isEmpty()) {
            // Only the leading requests are compared; corrections may follow them, up to the limit
            // of six in all.
            QCOMPARE(requestedOffsets(server).mid(0, offsets.size()), offsets);
        }
        QVERIFY(server.requestCount() <= 6);
        if (answer < 0) {
            QVERIFY(!offset);
            QCOMPARE(server.requestCount(), 0);
            return;
        }
        QVERIFY(offset);
        // An offset that is no multiple of 188 would start the TV in the middle of a packet.
        QCOMPARE(*offset % 188, 0);
        if (answer > 0) {
            QCOMPARE(*offset, answer);
        } else {
            // The synthetic clock starts at 1000 s, which is taken off before the comparison with
            // the target.
            QVERIFY2(std::abs(secondsAt(*offset) - 1000.0 - target) <= 3.0, qPrintable(QString::number(*offset)));
        }
    }

    void unusableServersGiveNoOffset_data()
    {
        QTest::addColumn<bool>("lengthKnown");
        QTest::addColumn<bool>("ignoreRange");
        QTest::addColumn<QString>("logged");
        QTest::newRow("length unknown") << false << false << QString();
        QTest::newRow("range ignored") << true << true << QStringLiteral("[relay] TS calibration failed: ");
    }
    void unusableServersGiveNoOffset()
    {
        QFETCH(bool, lengthKnown);
        QFETCH(bool, ignoreRange);
        QFETCH(QString, logged);
        const qint64 total = 1'500'000'000;
        SyntheticTransportStream stream(
            total, [total](qint64 offset) { return double(offset) / double(total) * 3000.0; });
        ScriptedHttpServer server;
        stream.serve(server, QStringLiteral("/movie/1.ts"), ignoreRange);
        LoopbackMediaRelay relay;
        // Without a length the relay double reports none, and there is nothing to scale a time
        // against.
        if (lengthKnown) {
            relay.length = total;
        }
        HttpClient http;
        QVERIFY(!waitForTask(calibrateTsOffset(http, Clock::system(), relay,
                                 server.url(QStringLiteral("/movie/1.ts")).toString(), 3000, 600),
            30000));
        // An empty text means that the row makes no demand on the log.
        if (!logged.isEmpty()) {
            QVERIFY(logContains(logged));
        }
    }

    void aStalledChunkEndsInTime()
    {
        ScriptedHttpServer server;
        ScriptedAnswer stalled;
        stalled.status = 206;
        stalled.body = packets(10, 1);
        stalled.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("bytes 0-524287/1500000000")));
        // The answer promises 524,288 bytes, sends 752 and then falls silent with the connection
        // open, so only a time limit can end the transfer.
        stalled.declaredLength = 524'288;
        stalled.stallAfterBytes = 188 * 4;
        server.enqueue(QStringLiteral("/movie/1.ts"), stalled);
        HttpClient http;
        try {
            // The limits of 2000 ms and 1000 ms run out long before the 20 seconds the wait itself
            // allows.
            waitForTask(fetchRange(http, Clock::system(), server.url(QStringLiteral("/movie/1.ts")).toString(), 0,
                            2000ms, 1000ms),
                20000);
            QFAIL("a stalled body was taken for a chunk");
        } catch (const HttpError&) {
        }
    }
};

QTEST_GUILESS_MAIN(TestTsCalibration)
#include "tst_TsCalibration.moc"
