/*
 * Runs the casting controller against a fake TV over local HTTP and checks what the TV received,
 * what the controller reports and what was logged. Each test builds a Rig, starts casts as
 * coroutines and lets waitForTask finish them, then changes the fake TV's fields to play out a
 * slow, refusing or stopped device. The controller learns of such changes through its polls, so
 * checks that depend on a poll use the QTRY macros, which keep the event loop running until the
 * value appears. The log is shared by the whole process and is emptied before each test.
 */
#include "casting/dlna/DlnaController.h"
#include "core/log/AppLog.h"
#include "platform/http/HttpClient.h"
#include "support/FakeDlnaRenderer.h"
#include "support/LoopbackMediaRelay.h"
#include "support/ScaledClock.h"
#include "support/SyntheticTransportStream.h"
#include "support/TaskWait.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The controller's waits (8 s polls, 1.3 s between resume tries) pass fifty times faster.
constexpr double timeFactor = 50;
// Upper limit for one whole cast. The longest resume here makes 35 tries 1.3 s apart: 45.5 s by
// the controller's clock, about 0.9 s at fifty times the speed.
constexpr int castTimeoutMs = 60000;

// Counts lines, not matches: a line holding the text twice adds one. An expected count of 1
// therefore also proves that the message was not repeated within the test.
int logCount(const QString& part)
{
    int count = 0;
    // as_const makes the loop use const iterators, so the implicitly shared list is not detached
    // and copied.
    for (const QString& line : std::as_const(AppLog::logLines())) {
        count += line.contains(part) ? 1 : 0;
    }
    return count;
}

// A controller casting to one fake renderer, with the relay standing aside.
struct Rig
{
    FakeDlnaRenderer tv;
    ScriptedHttpServer provider;
    LoopbackMediaRelay relay;
    ScaledClock clock { timeFactor };
    HttpClient http;
    // Must stay the last member: members are constructed in the order of declaration and destroyed
    // in reverse, so http, relay and clock exist before the controller is built and outlive it.
    DlnaController controller { http, relay, clock };

    // Built afresh on each call; the tests compare it with currentRenderer() by value.
    DlnaRenderer renderer() const { return { QStringLiteral("Living Room TV"), tv.controlUrl() }; }
    QString url(const QString& path) const { return provider.url(path).toString(); }
};

} // namespace

class TestDlnaController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so log counts start
    // from zero in each row.
    void init() { AppLog::reset(); }

    void castsAndControlsTheRenderer()
    {
        Rig rig;
        // The spy has to be connected before the cast, or it would miss the signal counted below.
        QSignalSpy changed(&rig.controller, &DlnaController::currentRendererChanged);
        waitForTask(
            rig.controller.cast(rig.renderer(), QStringLiteral("Film"), rig.url("/movie/1.mp4")), castTimeoutMs);

        // The exact list also shows that a cast without a start position sends no Seek.
        QCOMPARE(rig.tv.actionNames(), (QStringList { "SetAVTransportURI", "Play" }));
        QCOMPARE(rig.tv.currentUri(), rig.url("/movie/1.mp4"));
        QCOMPARE(rig.controller.currentRenderer(), std::optional<DlnaRenderer>(rig.renderer()));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(logCount(QStringLiteral("[dlna] casting \"Film\" to Living Room TV")), 1);

        // The poll follows the position.
        rig.tv.positionSeconds = 42;
        // By the scaled clock a poll comes about every 160 ms (8000 / 50), so the 10 s limit
        // leaves room for many of them.
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller.lastPositionSeconds(), 42.0, 10000);

        waitForTask(rig.controller.pause());
        QCOMPARE(rig.tv.state, QStringLiteral("PAUSED_PLAYBACK"));
        waitForTask(rig.controller.play());
        QCOMPARE(rig.tv.state, QStringLiteral("PLAYING"));
        waitForTask(rig.controller.seek(3725.4));
        QCOMPARE(rig.tv.actions().last().name, QStringLiteral("Seek"));
        // 3725.4 s is 1 h (3600) + 2 min (120) + 5 s; the fraction is dropped, and the hours are
        // written without a leading zero.
        QVERIFY(rig.tv.actions().last().body.contains("<Unit>REL_TIME</Unit><Target>1:02:05</Target>"));

        // A new item goes to the same renderer from its start.
        waitForTask(rig.controller.recast(QStringLiteral("Next"), rig.url("/movie/2.mp4")), castTimeoutMs);
        QCOMPARE(rig.tv.currentUri(), rig.url("/movie/2.mp4"));

        waitForTask(rig.controller.stop());
        QCOMPARE(rig.tv.actions().last().name, QStringLiteral("Stop"));
        QVERIFY(!rig.controller.currentRenderer());
        // Nothing is sent once stopped, and no poll runs.
        const int sent = int(rig.tv.actions().size());
        // With no current renderer both calls must still complete: an exception from either would
        // fail the test here.
        waitForTask(rig.controller.pause());
        waitForTask(rig.controller.recast(QStringLiteral("Other"), rig.url("/movie/3.mp4")));
        // 3 * 8000 / 50 = 480 ms, long enough for three polls to show up if the timer had survived
        // the stop.
        QTest::qWait(int(3 * 8000 / timeFactor));
        QCOMPARE(int(rig.tv.actions().size()), sent);
    }

    // The expected number of seeks also tells the rows apart: 1 means that the first seek was
    // accepted, 35 that the controller used up its tries. Around the target of 1000 s, landing 99
    // s short (901) still counts as resumed, while 100 s short (900) does not.
    void resumesWhereTheUserWas_data()
    {
        QTest::addColumn<bool>("seekLands");
        QTest::addColumn<qint64>("landingOffset");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("seeks");
        QTest::newRow("on target") << true << qint64(0) << "[dlna] resumed at 1000s (target 1000s)" << 1;
        QTest::newRow("within the tolerance of a tenth")
            << true << qint64(-99) << "[dlna] resumed at 901s (target 1000s)" << 1;
        QTest::newRow("never lands") << false << qint64(0) << "[dlna] TV never confirmed resume seek — playing from 0"
                                     << 35;
        QTest::newRow("lands too far off")
            << true << qint64(-100) << "[dlna] TV never confirmed resume seek — playing from 0" << 35;
    }
    void resumesWhereTheUserWas()
    {
        QFETCH(bool, seekLands);
        QFETCH(qint64, landingOffset);
        QFETCH(QString, logged);
        QFETCH(int, seeks);
        Rig rig;
        rig.tv.seekLands = seekLands;
        rig.tv.seekLandingOffsetSeconds = landingOffset;
        // Only the rows that succeed start with a TV that is not playing yet; in the others each
        // try can send its Seek at once.
        if (seeks == 1) {
            // A TV that takes a moment to start playing.
            rig.tv.stateAfterPlay = QStringLiteral("TRANSITIONING");
            // 300 real milliseconds are about eleven resume intervals of 26 ms, so the controller
            // meets TRANSITIONING before it can seek. With rig.tv as the context object, the timer
            // cannot fire after the TV is destroyed.
            QTimer::singleShot(300, &rig.tv, [&rig] { rig.tv.state = QStringLiteral("PLAYING"); });
        }

        // Start position, then duration. The cast has to finish without an exception even where
        // the resume fails, because the controller then settles for playing from 0.
        waitForTask(rig.controller.cast(rig.renderer(), QStringLiteral("Film"), rig.url("/movie/1.mp4"), 1000.4, 3000),
            castTimeoutMs);

        QCOMPARE(logCount(logged), 1);
        QCOMPARE(rig.tv.count(QStringLiteral("Seek")), seeks);
        // The count checked just before is at least 1, so indexOf finds an entry and the index is
        // valid for actions().
        const qsizetype firstSeek = rig.tv.actionNames().indexOf(QStringLiteral("Seek"));
        // 1000.4 s is cut to 1000 s: 16 min (960) + 40 s.
        QVERIFY(rig.tv.actions()[firstSeek].body.contains("<Target>0:16:40</Target>"));
        if (seeks == 1) {
            // How often the wait is logged depends on timing, so only a minimum is checked.
            QVERIFY(logCount(QStringLiteral("[dlna] waiting to seek: TRANSITIONING")) >= 1);
        } else {
            QCOMPARE(logCount(QStringLiteral("seek did not land (at ")), 35);
        }
    }

    // Three rows spoil the second TV and one the relay. A status above 0 is the HTTP answer to
    // failingAction, while 0 with an action delays that answer instead. The relay row names no
    // action, since its failure needs no help from the TV.
    void failedCastsLeaveThePreviousRenderer_data()
    {
        QTest::addColumn<QString>("failingAction");
        QTest::addColumn<int>("status"); // 0: answers after the time-out
        QTest::addColumn<QString>("relayFailure");
        QTest::addColumn<QString>("message"); // empty: a time-out
        QTest::newRow("TV answers 500") << "Play" << 500 << QString() << "TV rejected Play (HTTP 500)";
        QTest::newRow("TV refuses the stream")
            << "SetAVTransportURI" << 714 << QString() << "TV rejected SetAVTransportURI (HTTP 714)";
        QTest::newRow("TV answers too slowly") << "Play" << 0 << QString() << QString();
        QTest::newRow("no relay") << QString() << 0 << "No LAN address found — is Wi-Fi connected?"
                                  << "No LAN address found — is Wi-Fi connected?";
    }
    // Casts to the first TV, lets a cast to the second one fail, and expects the controller to
    // keep the first as its current renderer. The faults are then lifted and the same cast is
    // repeated on the same controller, which shows that the failure left nothing behind that
    // blocks it.
    void failedCastsLeaveThePreviousRenderer()
    {
        QFETCH(QString, failingAction);
        QFETCH(int, status);
        QFETCH(QString, relayFailure);
        QFETCH(QString, message);
        Rig rig;
        FakeDlnaRenderer other(QStringLiteral("Bedroom"));
        const DlnaRenderer bedroom { QStringLiteral("Bedroom"), other.controlUrl() };
        waitForTask(
            rig.controller.cast(rig.renderer(), QStringLiteral("Film"), rig.url("/movie/1.mp4")), castTimeoutMs);

        if (!failingAction.isEmpty() && status > 0) {
            other.statusByAction.insert(failingAction, status);
        } else if (!failingAction.isEmpty()) {
            // Held back for 9 s so that the controller's request gives up first; the cast then has
            // to end in an HttpError of kind timeout.
            other.delayMsByAction.insert(failingAction, 9000);
        }
        rig.relay.failure = relayFailure;
        try {
            waitForTask(rig.controller.cast(bedroom, QStringLiteral("Film"), rig.url("/movie/1.mp4")), castTimeoutMs);
            // QFAIL returns from the test function, so the checks further down are not reached
            // after an unexpected success.
            QFAIL("the cast succeeded");
        } catch (const HttpError& error) {
            // Only the row without a message may end in a transport error; the others must bring
            // the text of the AppException below.
            QVERIFY(message.isEmpty());
            QCOMPARE(error.kind(), HttpError::Kind::timeout);
        } catch (const AppException& error) {
            QCOMPARE(error.message(), message);
        }
        QCOMPARE(rig.controller.currentRenderer(), std::optional<DlnaRenderer>(rig.renderer()));

        // The next request is carried out normally.
        other.statusByAction.clear();
        other.delayMsByAction.clear();
        rig.relay.failure.clear();
        waitForTask(rig.controller.cast(bedroom, QStringLiteral("Film"), rig.url("/movie/1.mp4")), castTimeoutMs);
        QCOMPARE(rig.controller.currentRenderer(), std::optional<DlnaRenderer>(bedroom));
    }

    // At 2950 of 3000 s only 50 s are left, so a stop counts as the end of the film. The third row
    // passes 0 as the second duration, which must not replace the 3000 known from the first cast.
    // At 49 of 50 s the clip is just as near its end, yet it is cast again because it is so short.
    void aStoppedTvIsCastAgain_data()
    {
        QTest::addColumn<double>("firstDuration");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("recasts");
        QTest::newRow("midway: three times at most") << 3000.0 << 3000.0 << 1000.0 << 3;
        QTest::newRow("near the end: finished") << 3000.0 << 3000.0 << 2950.0 << 0;
        QTest::newRow("duration kept from the cast before") << 3000.0 << 0.0 << 2950.0 << 0;
        QTest::newRow("short clip never counts as finished") << 50.0 << 50.0 << 49.0 << 3;
    }
    // Casts twice, the first time only to make a duration known, then stops the TV and counts
    // further SetAVTransportURI requests against the number taken just before.
    void aStoppedTvIsCastAgain()
    {
        QFETCH(double, firstDuration);
        QFETCH(double, duration);
        QFETCH(double, position);
        QFETCH(int, recasts);
        Rig rig;
        waitForTask(
            rig.controller.cast(rig.renderer(), QStringLiteral("Film"), rig.url("/movie/1.mp4"), 0, firstDuration),
            castTimeoutMs);
        waitForTask(
            rig.controller.cast(rig.renderer(), QStringLiteral("Film"), rig.url("/movie/1.mp4"), position, duration),
            castTimeoutMs);
        // The resume seek has moved the fake TV to the start position, so the polls that follow
        // read that position back.
        QCOMPARE(rig.tv.positionSeconds, qint64(position));
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller.lastPositionSeconds(), position, 10000);

        // The TV drops the stream and cannot take it again.
        rig.tv.stateAfterPlay = QStringLiteral("STOPPED");
        rig.tv.state = QStringLiteral("STOPPED");
        const int casts = rig.tv.count(QStringLiteral("SetAVTransportURI"));
        if (recasts > 0) {
            // The log line of the last permitted attempt is awaited first, so the quiet period
            // below begins after it and can only reveal a try too many.
            QTRY_COMPARE_WITH_TIMEOUT(
                logCount(QStringLiteral("[dlna] smart-fix: TV STOPPED at %1s — auto re-cast (attempt %2)")
                             .arg(qint64(position))
                             .arg(recasts)),
                1, 20000);
        }
        // Several more polls pass without another try.
        QTest::qWait(int(6 * 8000 / timeFactor));
        QCOMPARE(rig.tv.count(QStringLiteral("SetAVTransportURI")) - casts, recasts);
        if (recasts == 0) {
            return;
        }
        // A poll that sees it playing again allows three more.
        rig.tv.stateAfterPlay = QStringLiteral("PLAYING");
        rig.tv.state = QStringLiteral("PLAYING");
        const int asked = rig.tv.count(QStringLiteral("GetPositionInfo"));
        // More than two new position requests means at least three, so the PLAYING state has
        // certainly been polled before the TV is stopped again.
        QTRY_VERIFY_WITH_TIMEOUT(rig.tv.count(QStringLiteral("GetPositionInfo")) > asked + 2, 10000);
        rig.tv.state = QStringLiteral("STOPPED");
        // The number of tries has started over: 3 + 1 = 4 in all. Play now leads to PLAYING again,
        // so the TV recovers after this one and the count stays there.
        QTRY_COMPARE_WITH_TIMEOUT(rig.tv.count(QStringLiteral("SetAVTransportURI")) - casts, recasts + 1, 20000);
    }

    // A transport stream is positioned by the byte at which the relay starts serving it, not by a
    // Seek. The synthetic stream is linear, 1.5 GB over 3000 s or 500,000 bytes per second, so the
    // expected offset for a time is easy to work out.
    void transportStreamsStartAtTheByteOfTheirTime()
    {
        Rig rig;
        const qint64 total = 1'500'000'000;
        SyntheticTransportStream stream(
            total, [total](qint64 offset) { return double(offset) / double(total) * 3000.0; });
        stream.serve(rig.provider, QStringLiteral("/movie/1.ts"));
        rig.relay.length = total;
        const QString url = rig.url("/movie/1.ts");

        waitForTask(rig.controller.cast(rig.renderer(), QStringLiteral("Film"), url, 1800, 3000), castTimeoutMs);

        QCOMPARE(rig.relay.exposed.size(), 1);
        // The second value of an exposed entry is the byte offset. For 1800 s it should lie near
        // 900,000,000.
        const qint64 shift = rig.relay.exposed.first().second;
        // Transport stream packets are 188 bytes long, and starting inside one would leave the
        // player without a sync byte. The nearest boundary below 900,000,000 is 899,999,992.
        QCOMPARE(shift % 188, 0);
        // Three seconds of tolerance are 1.5 million bytes either way, since the offset is found
        // by calibration.
        QVERIFY2(std::abs(double(shift) / double(total) * 3000.0 - 1800.0) <= 3, qPrintable(QString::number(shift)));
        QCOMPARE(
            logCount(QStringLiteral("[dlna] TS byte-shift seek (calibrated): 1800s → %1MB").arg(shift / 1048576)), 1);
        // The stream itself starts at the position: no resume seek.
        QCOMPARE(rig.tv.count(QStringLiteral("Seek")), 0);

        // Positions read back count from the shift base.
        rig.tv.positionSeconds = 300;
        // The TV counts from the start of the shifted stream: 1800 + 300 = 2100 s of the film.
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller.lastPositionSeconds(), 2100.0, 10000);

        // A seek casts again from the new position instead of sending Seek.
        waitForTask(rig.controller.seek(2400.7), castTimeoutMs);
        QCOMPARE(logCount(QStringLiteral("[dlna] TS seek via re-cast to 2400s")), 1);
        QCOMPARE(rig.tv.count(QStringLiteral("SetAVTransportURI")), 2);
        QCOMPARE(rig.tv.count(QStringLiteral("Seek")), 0);
        QCOMPARE(rig.relay.exposed.size(), 2);
        QVERIFY(rig.relay.exposed.last().second > shift);

        // Near the start there is nothing to calibrate: the stream plays from its first byte.
        waitForTask(rig.controller.cast(rig.renderer(), QStringLiteral("Film"), url, 8, 3000), castTimeoutMs);
        QCOMPARE(rig.relay.exposed.last().second, 0);
    }

    // Starts a second cast while the first still waits for its TV. The first must end with
    // DlnaCastSuperseded and must not touch the state set by the second.
    void aNewerCastReplacesOneInProgress()
    {
        Rig rig;
        FakeDlnaRenderer slow(QStringLiteral("Slow TV"));
        slow.delayMsByAction.insert(QStringLiteral("SetAVTransportURI"), 1500);
        const DlnaRenderer slowTv { QStringLiteral("Slow TV"), slow.controlUrl() };

        QCoro::Task<> older = rig.controller.cast(slowTv, QStringLiteral("Older"), rig.url("/movie/1.mp4"));
        // Waits until the slow TV has the request, so the older cast is surely under way and held
        // up by the 1.5 s delay when the newer one starts.
        QTRY_COMPARE(slow.count(QStringLiteral("SetAVTransportURI")), 1);
        QCoro::Task<> newer = rig.controller.cast(rig.renderer(), QStringLiteral("Newer"), rig.url("/movie/2.mp4"));
        // The newer task is awaited first, to show that it does not depend on the caller
        // collecting the older one. A Task can only be moved, hence std::move.
        waitForTask(std::move(newer), castTimeoutMs);
        try {
            waitForTask(std::move(older), castTimeoutMs);
            QFAIL("the replaced cast reported success");
        } catch (const DlnaCastSuperseded&) {
        }

        QCOMPARE(rig.controller.currentRenderer(), std::optional<DlnaRenderer>(rig.renderer()));
        // The older cast stopped after its delayed answer: going on to Play would have started the
        // film on the wrong TV.
        QCOMPARE(slow.count(QStringLiteral("Play")), 0);
        QCOMPARE(rig.tv.currentUri(), rig.url("/movie/2.mp4"));
        QCOMPARE(logCount(QStringLiteral("casting \"Older\"")), 0);
        QCOMPARE(logCount(QStringLiteral("casting \"Newer\" to Living Room TV")), 1);
    }
};

// Runs on a QCoreApplication, which supplies the event loop for network and timers without needing
// a display. The moc include follows because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDlnaController)
#include "tst_DlnaController.moc"
