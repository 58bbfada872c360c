/*
 * Checks what a PlaybackSession does when playback gets stuck: showing the loading indicator,
 * reconnecting after a time limit, giving up after too many reconnects, enlarging the buffer once
 * on a slow link, and noticing a clock that stands still while the player claims to play. A fake
 * player reports buffering, playing and position, and a manual clock moves the timers. Reconnects
 * run as tasks on the event loop, so the tests wait for them with QTRY macros after advancing the
 * clock.
 */
#include "core/log/AppLog.h"
#include "playback/screen/session/BufferingWatchdogs.h"
#include "playback/screen/session/PlaybackRecovery.h"
#include "support/PlayerStateFixture.h"
#include "support/TaskWait.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

QStringList linesStartingWith(const QString& start)
{
    QStringList lines;
    for (const QString& line : PlayerStateFixture::playerLog()) {
        if (line.startsWith(start))
            lines << line;
    }
    return lines;
}

// One stall: the player buffers long after the position last moved, then plays on.
void stall(PlayerStateFixture& fixture)
{
    // No time passes between the two reports, because a stall is counted when buffering begins.
    // The caller must have advanced the clock first, or the report falls into the grace period and
    // is not counted.
    fixture.fake->reportBuffering(true);
    fixture.fake->reportBuffering(false);
}

} // namespace

class TestBufferingWatchdogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { AppLog::reset(); }
    void cleanupTestCase() { AppLog::reset(); }

    void theIndicatorWaitsForTheStall_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("sinceMove");
        QTest::addColumn<bool>("shownAtOnce");

        // The two rows lie on either side of the grace period: 1 s after a movement buffering is
        // not yet shown, at 2 s it is.
        QTest::newRow("1 s after the picture moved") << std::chrono::milliseconds(1s) << false;
        QTest::newRow("2 s after") << std::chrono::milliseconds(2s) << true;
    }

    void theIndicatorWaitsForTheStall()
    {
        QFETCH(std::chrono::milliseconds, sinceMove);
        QFETCH(bool, shownAtOnce);

        PlayerStateFixture fixture;
        PlaybackSession session(movieArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        // Sets the moment from which the time since the last movement is measured, and also ends
        // the loading state of the opening.
        fixture.fake->reportPosition(3s);
        QVERIFY(!session.status().loading);

        fixture.clock.advance(sinceMove);
        fixture.fake->reportBuffering(true);
        QCOMPARE(session.status().loading, shownAtOnce);
        QCOMPARE(session.watchdogs().isStallWatchdogArmed(), shownAtOnce);
        QCOMPARE(session.watchdogs().state().bufferingCount, shownAtOnce ? 1 : 0);
        // A stall that goes on is a stall, even when it began right after the picture moved.
        fixture.clock.advance(1200ms);
        QVERIFY(session.status().loading);
        QVERIFY(session.watchdogs().isStallWatchdogArmed());
        // One in both rows. In the first the stall is counted only now, 1 s + 1.2 s after the
        // movement; in the second it was counted at once and must not be counted again.
        QCOMPARE(session.watchdogs().state().bufferingCount, 1);
        // Playing again hides it and disarms the watchdog.
        fixture.fake->reportBuffering(false);
        fixture.fake->reportPlaying(true);
        // Begins with no time passed since playing was reported, so the grace period applies
        // afresh even though no new position came in.
        fixture.fake->reportBuffering(true);
        QVERIFY(!session.status().loading);
        QVERIFY(!session.watchdogs().isStallWatchdogArmed());
    }

    void theStallWatchdogReconnects_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<std::chrono::milliseconds>("stuckAt");
        QTest::addColumn<std::chrono::milliseconds>("timeout");
        QTest::addColumn<qint64>("resumeAt");

        // Live has nothing to resume, so its position is 0 even when stuck at 300 s.
        QTest::newRow("live after 12 s") << true << std::chrono::milliseconds(300s) << std::chrono::milliseconds(12s)
                                         << qint64(0);
        QTest::newRow("a movie after 25 s, where it stood")
            << false << std::chrono::milliseconds(300s) << std::chrono::milliseconds(25s) << qint64(300'000);
        // Stuck at 1.5 s, too close to the start to be worth a seek, so the resume position is 0.
        QTest::newRow("a movie near its start, from the start")
            << false << std::chrono::milliseconds(1500) << std::chrono::milliseconds(25s) << qint64(0);
    }

    void theStallWatchdogReconnects()
    {
        QFETCH(bool, live);
        QFETCH(std::chrono::milliseconds, stuckAt);
        QFETCH(std::chrono::milliseconds, timeout);
        QFETCH(qint64, resumeAt);

        PlayerStateFixture fixture;
        PlayerScreenArgs args = live ? liveArgs() : movieArgs();
        PlaybackSession session(args, fixture.services());
        session.start();
        fixture.waitForOpens(1);
        fixture.fake->reportPosition(stuckAt);
        // Gets past the grace period, so that the watchdog is armed as soon as buffering is
        // reported and the timeout counts from there.
        fixture.clock.advance(2s);
        fixture.fake->reportBuffering(true);
        QVERIFY(session.watchdogs().isStallWatchdogArmed());

        // Stops 1 ms short of the limit and then takes the last step, which pins the timeout to
        // the millisecond.
        fixture.clock.advance(timeout - 1ms);
        QCOMPARE(fixture.opens().size(), 1);
        fixture.clock.advance(1ms);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.opens().size(), 2, 5000);
        // A reconnect is recorded as "reopen" and not as the "open" of a new item.
        QCOMPARE(fixture.opens().last(), QStringLiteral("reopen ") + args.url);
        // The next-to-last command: the old stream is stopped before the new one is opened.
        QCOMPARE(fixture.fake->commands.at(fixture.fake->commands.size() - 2), QStringLiteral("stop"));
        QCOMPARE(linesStartingWith("stall watchdog"),
            QStringList { QStringLiteral("stall watchdog: reconnect #1 (%1)").arg(live ? "live" : "vod") });
        QCOMPARE(session.recovery().state().resumePositionMs, resumeAt);
        // The reconnect only notes where to go on. The seek itself waits until the new stream
        // plays, as checked at the end.
        QCOMPARE(session.recovery().state().resumeDone, false);
        // Still buffering: armed again.
        QVERIFY(session.watchdogs().isStallWatchdogArmed());

        // The reconnected movie resumes where it stood once it plays.
        fixture.fake->reportDuration(100min);
        // Playing sets off the pending seek, "seek 300000" for the movie stuck at 300 s. With a
        // resume position of 0 no seek is sent at all.
        fixture.fake->reportPlaying(true);
        QCOMPARE(fixture.fake->commands.filter("seek"),
            resumeAt > 0 ? QStringList { QStringLiteral("seek %1").arg(resumeAt) } : QStringList {});
    }

    void aStallThatMovedOnIsLeftAlone()
    {
        PlayerStateFixture fixture;
        PlaybackSession session(liveArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        fixture.clock.advance(2s);
        fixture.fake->reportBuffering(true);
        QVERIFY(session.watchdogs().isStallWatchdogArmed());
        // The player got its data back before the watchdog fired.
        fixture.fake->reportBuffering(false);
        // As long as the live limit, so a watchdog left armed would have reconnected by now.
        fixture.clock.advance(12s);
        QCOMPARE(fixture.opens().size(), 1);
    }

    void thirtyReconnectsEndTheItem()
    {
        PlayerStateFixture fixture;
        PlaybackSession session(liveArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        fixture.clock.advance(2s);
        // Never reported as over, so the watchdog arms itself again after each reconnect.
        fixture.fake->reportBuffering(true);
        for (int reconnect = 1; reconnect <= 30; ++reconnect) {
            fixture.clock.advance(12s);
            // The reopen has to be complete before the clock moves on, or the next 12 s would not
            // count for a new stall. One open at the start plus one per round gives 31 at the end.
            QTRY_COMPARE_WITH_TIMEOUT(fixture.opens().size(), 1 + reconnect, 5000);
        }
        QVERIFY(!session.status().hasError);
        // The limit is passed in the 31st round: an error takes the place of another reconnect,
        // and the number of opens stays at 31.
        fixture.clock.advance(12s);
        QTRY_VERIFY_WITH_TIMEOUT(session.status().hasError, 5000);
        QCOMPARE(
            session.status().errorMessage, QStringLiteral("Stream stopped responding.\n\nTap retry to reconnect."));
        QVERIFY(!session.status().loading);
        QCOMPARE(fixture.opens().size(), 31);
        QCOMPARE(linesStartingWith("stall watchdog").last(), QStringLiteral("stall watchdog: reconnect #30 (live)"));

        // A new item counts afresh.
        waitForTask(session.playItem(session.currentItem().url));
        // The count belongs to the item, so opening even the same address as a new item sets it
        // back to 0.
        QCOMPARE(session.watchdogs().state().stallReconnects, 0);
    }

    void theThirdStallWithinTwoMinutesBoostsOnce_data()
    {
        QTest::addColumn<QList<int>>("stallSeconds");
        QTest::addColumn<bool>("boosted");

        // The third stall comes 100 s after the first, inside the window. In the last row it comes
        // after 130 s, when only the stalls at 65 s and 130 s still count.
        QTest::newRow("three within 120 s") << QList<int> { 0, 50, 100 } << true;
        QTest::newRow("four: one boost") << QList<int> { 0, 10, 20, 30 } << true;
        QTest::newRow("three over 130 s") << QList<int> { 0, 65, 130 } << false;
    }

    void theThirdStallWithinTwoMinutesBoostsOnce()
    {
        QFETCH(QList<int>, stallSeconds);
        QFETCH(bool, boosted);

        PlayerStateFixture fixture;
        PlaybackSession session(liveArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        // Gets past the grace period; otherwise the stall at second 0 would not be counted.
        fixture.clock.advance(5s);
        int at = 0;
        for (int second : stallSeconds) {
            // The table holds times from the first stall, so the clock moves by the difference: 0,
            // 50, 100 becomes steps of 0, 50 and 50 s.
            fixture.clock.advance(std::chrono::seconds(second - at));
            at = second;
            stall(fixture);
        }
        const QStringList boost { "cache-secs=600", "demuxer-readahead-secs=180", "cache-pause-wait=4",
            "cache-pause-initial=yes" };
        QStringList written;
        for (const QString& command : std::as_const(fixture.fake->commands)) {
            // Property writes are recorded as name=value. Those for the audio output are left out,
            // as they do not belong to the boost.
            if (command.contains('=') && !command.startsWith("ao="))
                written << command;
        }
        // Compares the complete list, so a second boost at the fourth stall would show up as
        // repeated entries.
        QCOMPARE(written, boosted ? boost : QStringList {});
        QCOMPARE(linesStartingWith("slow link").size(), boosted ? 1 : 0);
        QCOMPARE(session.watchdogs().state().bufferBoosted, boosted);
    }

    void aFrozenClockReloadsAudioThenReconnects()
    {
        PlayerStateFixture fixture;
        PlaybackSession session(liveArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        fixture.fake->reportPosition(10s);
        fixture.fake->reportPlaying(true);

        // The first check takes the position as its reference; the clock is stuck from there on.
        fixture.clock.advance(2s);
        // Counted from the start, the reference is taken at 2 s. At 6 s the clock has been stuck
        // for 4 s, which is not enough; at 8 s it has been stuck for 6 s and the first stage
        // begins.
        fixture.clock.advance(4s);
        QCOMPARE(session.watchdogs().state().freezeStage, 0);
        fixture.clock.advance(2s);
        QCOMPARE(session.watchdogs().state().freezeStage, 1);
        QCOMPARE(linesStartingWith("freeze"),
            QStringList {
                QString::fromUtf8("freeze detected: playing but clock stuck 6s \u2014 reloading audio output") });
        // The reload goes through the audio recovery, which therefore logs its own line although
        // no audio error was reported.
        QVERIFY(linesStartingWith("HDMI audio device failed").size() == 1);

        // 14 s stuck, still the first stage. The next 2 s make it 16 s and bring the reconnect.
        fixture.clock.advance(8s);
        QCOMPARE(session.watchdogs().state().freezeStage, 1);
        QCOMPARE(fixture.opens().size(), 1);
        fixture.clock.advance(2s);
        QCOMPARE(session.watchdogs().state().freezeStage, 2);
        QCOMPARE(linesStartingWith("freeze").last(), QString::fromUtf8("freeze persists \u2014 reconnecting stream"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.opens().size(), 2, 5000);
        QCOMPARE(fixture.opens().last(), QStringLiteral("reopen http://host/live/u/p/77.ts"));

        // Stuck for 35 s and more, the count starts over; the audio output is reloaded again 6 s later.
        fixture.clock.advance(20s);
        QCOMPARE(session.watchdogs().state().freezeStage, 0);
        fixture.clock.advance(6s);
        QCOMPARE(session.watchdogs().state().freezeStage, 1);
        QCOMPARE(linesStartingWith("freeze detected").size(), 2);

        // A clock that moves resets it.
        fixture.fake->reportPosition(10'400ms);
        fixture.clock.advance(2s);
        QCOMPARE(session.watchdogs().state().freezeStage, 0);
        // Paused is not frozen.
        fixture.fake->reportPlaying(false);
        // Far longer than the 6 s that start the first stage while playing.
        fixture.clock.advance(20s);
        QCOMPARE(session.watchdogs().state().freezeStage, 0);
    }
};

QTEST_GUILESS_MAIN(TestBufferingWatchdogs)
#include "tst_BufferingWatchdogs.moc"
