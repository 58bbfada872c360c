/*
 * Checks when a playback session saves watch history, marks an item completed, steps through its
 * queue and schedules a resume reminder. Each test starts a PlaybackSession on the services of a
 * PlayerStateFixture, waits for the first open, and then feeds the reports of the fake player by
 * hand. Results are read back from the stored history, the list of opens and the recorded
 * notifications, not only from the session. Delays run on the fixture's clock, so a test passes 24
 * hours with a call or two to advance.
 */
#include "core/log/AppLog.h"
#include "playback/screen/session/PlaybackProgress.h"
#include "support/PlayerStateFixture.h"
#include "support/TaskWait.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The stored position of url, or none when the history has no entry for it.
std::optional<qint64> storedPosition(const PlayerStateFixture& fixture, const QString& url)
{
    // Reads the history afresh on each call, so a test sees what is stored at that moment. The
    // address has to match exactly.
    for (const WatchHistoryEntry& entry : fixture.history.loadAll()) {
        if (entry.url == url)
            return entry.positionMs;
    }
    // None and a stored 0 stay distinct, which lets a test tell "never written" from "written at
    // the start".
    return std::nullopt;
}

// False also stands for an item with no entry at all, so a false result does not show that
// anything was saved.
bool storedCompleted(const PlayerStateFixture& fixture, const QString& url)
{
    for (const WatchHistoryEntry& entry : fixture.history.loadAll()) {
        if (entry.url == url)
            return entry.completed;
    }
    return false;
}

// Has to equal the address movieArgs() uses by default, because the lookups above compare whole
// strings.
const QString movieUrl = QStringLiteral("http://host/movie/u/p/1234.mp4");

// Builds a three-episode queue of one series. The address handed to movieArgs() stays that of the
// first episode whatever startIndex is, so tests take the expected address from args.queue and not
// from args.url.
PlayerScreenArgs episodes(int startIndex = 0)
{
    PlayerScreenArgs args = movieArgs(QStringLiteral("http://h/series/u/p/11.mkv"));
    args.queue = QList<PlayQueueItem> {
        { "Show - S01E01", "http://h/series/u/p/11.mkv", "http://h/i/1.png", 5 },
        { "Show - S01E02", "http://h/series/u/p/12.mkv", "", 5 },
        { "Show - S01E03", "http://h/series/u/p/13.mkv", "", 5 },
    };
    args.startIndex = startIndex;
    args.seriesId = 5;
    return args;
}

} // namespace

// Qt Test pairs each function with the _data function of the same name, so the two have to be
// renamed together. In each test the fixture is declared before the session that uses its
// services, which means the session is destroyed first.
class TestPlaybackProgress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every data row as well, so one case starts without the log lines of the last.
    void init() { AppLog::reset(); }
    void cleanupTestCase() { AppLog::reset(); }

    void thePositionIsSavedEveryTenSecondsOfPlayback_data()
    {
        QTest::addColumn<QList<qint64>>("reports"); // positions reported in turn, in ms
        QTest::addColumn<QList<qint64>>("stored"); // the stored position after each report (-1: none)

        // 9'999 is still under the first 10 s and stores nothing. 10'000 is saved, 19'999 is only
        // 9'999 ms further on and leaves it alone, and 20'000 completes the next ten seconds.
        QTest::newRow("not under 10 s, then every 10 s") << QList<qint64> { 5'000, 9'999, 10'000, 15'000, 19'999,
            20'000 } << QList<qint64> { -1, -1, 10'000, 10'000, 10'000, 20'000 };
        // The jump from 60'000 to 30'000 leaves 60'000 stored. The following report, 30'500, is
        // saved although it is just 500 ms on, and 31'000 then falls inside the new ten-second
        // span counted from 30'500.
        QTest::newRow("back 30 s and on: saved on the next report")
            << QList<qint64> { 60'000, 30'000, 30'500, 31'000 } << QList<qint64> { 60'000, 60'000, 30'500, 30'500 };
    }

    void thePositionIsSavedEveryTenSecondsOfPlayback()
    {
        QFETCH(QList<qint64>, reports);
        QFETCH(QList<qint64>, stored);

        PlayerStateFixture fixture;
        PlaybackSession session(movieArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        fixture.fake->reportDuration(100min);
        for (int i = 0; i < reports.size(); ++i) {
            fixture.fake->reportPosition(std::chrono::milliseconds(reports.at(i)));
            // Turns the -1 of the table into "no entry", the form storedPosition() returns.
            const std::optional<qint64> expected
                = stored.at(i) < 0 ? std::nullopt : std::optional<qint64>(stored.at(i));
            QCOMPARE(storedPosition(fixture, movieUrl), expected);
        }
        // Both rows end with something stored, so first() has an entry to return. The 100 minutes
        // reported above must come back as 6'000'000 ms.
        const WatchHistoryEntry entry = fixture.history.loadAll().first();
        QCOMPARE(entry.title, QStringLiteral("The Movie"));
        QCOMPARE(entry.type, QStringLiteral("media"));
        QCOMPARE(entry.durationMs, qint64(6'000'000));
    }

    // Every value here is less than 10 s past the last save, so the ten-second rule cannot explain
    // the writes: 14'000 is stored by the pause and 16'000 by the app being hidden.
    void pausingAndLeavingTheForegroundSave()
    {
        PlayerStateFixture fixture;
        PlaybackSession session(movieArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        fixture.fake->reportPlaying(true);
        fixture.fake->reportPosition(10'000ms);
        fixture.fake->reportPosition(14'000ms);
        QCOMPARE(storedPosition(fixture, movieUrl), qint64(10'000));
        fixture.fake->reportPlaying(false);
        QCOMPARE(storedPosition(fixture, movieUrl), qint64(14'000));

        fixture.fake->reportPlaying(true);
        fixture.fake->reportPosition(16'000ms);
        // Becoming active is a lifecycle change too, but it must not save; the stored position
        // stays at 14'000 until the app is hidden.
        session.onLifecycleChange(Qt::ApplicationActive);
        QCOMPARE(storedPosition(fixture, movieUrl), qint64(14'000));
        session.onLifecycleChange(Qt::ApplicationHidden);
        QCOMPARE(storedPosition(fixture, movieUrl), qint64(16'000));
    }

    // Goes through the events that save a movie, a position past 10 s, a pause and leaving the
    // foreground, and expects an empty history after them. The single entry appears with the exit.
    void aLiveChannelIsWrittenOnlyWhenTheScreenCloses()
    {
        PlayerStateFixture fixture;
        PlaybackSession session(liveArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        fixture.fake->reportPlaying(true);
        fixture.fake->reportDuration(40s);
        fixture.fake->reportPosition(30s);
        fixture.fake->reportPlaying(false);
        session.onLifecycleChange(Qt::ApplicationSuspended);
        QVERIFY(fixture.history.loadAll().isEmpty());

        // Leaving a live channel never schedules a reminder, whatever length the player reported.
        auto exiting = session.exitPlayer();
        // The fixture's clock moves first, so that a wait of up to 100 ms inside the exit is
        // already over when the test blocks on the task.
        fixture.clock.advance(100ms);
        waitForTask(std::move(exiting));
        session.dispose();
        QCOMPARE(storedPosition(fixture, QStringLiteral("http://host/live/u/p/77.ts")), qint64(30'000));
        // A movie left part way shows its reminder after 24 h, so 25 h is long enough for one to
        // have appeared.
        fixture.clock.advance(25h);
        QVERIFY(fixture.notificationRecord.shown.isEmpty());
    }

    // A 45-minute episode lasts 2700 s. An end reported at 2695 s, 5 s early, completes it; one at
    // 2687 s, 13 s early, neither completes it nor moves the queue.
    void theEndMarksWatchedAndPlaysTheNextItem_data()
    {
        QTest::addColumn<int>("startIndex");
        QTest::addColumn<bool>("autoplay");
        QTest::addColumn<std::chrono::milliseconds>("endsAt"); // of a 45-minute episode
        QTest::addColumn<bool>("completed");
        QTest::addColumn<int>("playingIndex");

        QTest::newRow("autoplay plays the next") << 0 << true << std::chrono::milliseconds(2695s) << true << 1;
        QTest::newRow("the last episode stops") << 2 << true << std::chrono::milliseconds(2695s) << true << 2;
        QTest::newRow("autoplay off stops") << 0 << false << std::chrono::milliseconds(2695s) << true << 0;
        QTest::newRow("an end 13 s early is no completion")
            << 0 << true << std::chrono::milliseconds(2687s) << false << 0;
    }

    void theEndMarksWatchedAndPlaysTheNextItem()
    {
        QFETCH(int, startIndex);
        QFETCH(bool, autoplay);
        QFETCH(std::chrono::milliseconds, endsAt);
        QFETCH(bool, completed);
        QFETCH(int, playingIndex);

        PlayerStateFixture fixture;
        // Set before the session exists, so the choice is in place whenever the session reads it.
        fixture.preferences.setBool("autoplay_next_episode", autoplay);
        PlayerScreenArgs args = episodes(startIndex);
        PlaybackSession session(args, fixture.services());
        session.start();
        fixture.waitForOpens(1);
        const QString url = args.queue->at(startIndex).url;
        fixture.fake->reportDuration(45min);
        fixture.fake->reportPosition(endsAt);
        // The player says the same in every row. Whether it counts as a real end depends on the
        // position reported just before, so the order of these reports matters.
        fixture.fake->reportCompleted();

        QCOMPARE(storedCompleted(fixture, url), completed);
        QCOMPARE(session.queueIndex(), playingIndex);
        // A move to the next episode is complete only once its address has been opened. Where the
        // index stays, the single open shows that the same item was not started over either.
        if (playingIndex != startIndex) {
            fixture.waitForOpens(2);
            QCOMPARE(fixture.opens().last(), "open " + args.queue->at(playingIndex).url);
        } else {
            QCOMPARE(fixture.opens().size(), 1);
        }
    }

    void nextAndPreviousStepThroughTheQueue()
    {
        PlayerStateFixture fixture;
        PlayerScreenArgs args = episodes(0);
        PlaybackSession session(args, fixture.services());
        session.start();
        fixture.waitForOpens(1);

        // At the first item there is nothing before it, so the index stays and no open is added to
        // the count checked at the end.
        session.playPrevious();
        QCOMPARE(session.queueIndex(), 0);

        // Next at 93 % marks the episode watched and saves it; a second next within 2 s does nothing.
        fixture.fake->reportDuration(100s);
        fixture.fake->reportPosition(93s);
        session.playNext();
        session.playNext();
        // Index 1 and not 2 shows that the second call was ignored.
        QCOMPARE(session.queueIndex(), 1);
        QVERIFY(storedCompleted(fixture, args.queue->at(0).url));
        QCOMPARE(storedPosition(fixture, args.queue->at(0).url), qint64(93'000));
        // Ends the 2 s lock, without which the playNext() below would be ignored as well.
        fixture.clock.advance(2s);
        // The new item starts from nothing of the old one's.
        QCOMPARE(session.position(), 0ms);
        fixture.fake->reportPosition(50s);
        session.playNext();
        QCOMPARE(session.queueIndex(), 2);
        QVERIFY(!storedCompleted(fixture, args.queue->at(1).url));
        session.playNext();
        QCOMPARE(session.queueIndex(), 2);

        // Previous is never locked and marks nothing.
        fixture.fake->reportPosition(95s);
        // Two calls with no clock movement between them both count, taking the index from 2 to 0.
        session.playPrevious();
        session.playPrevious();
        QCOMPARE(session.queueIndex(), 0);
        QVERIFY(!storedCompleted(fixture, args.queue->at(2).url));
        // Five opens are the start, two steps forward and two back. The calls that did not move
        // the index add none.
        fixture.waitForOpens(5);
        QCOMPARE(fixture.opens().last(), QStringLiteral("open ") + args.queue->at(0).url);
    }

    // The player goes on reporting the item left until it begins loading the new one; those late reports are
    // never saved under the new item, whichever way the queue stepped.
    void aLateReportOfTheItemLeftStaysWithIt_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("newIndex");

        // Playback starts at index 1, so next leads to 2 and previous to 0; the direct choice also
        // picks 0.
        QTest::newRow("next") << QStringLiteral("next") << 2;
        QTest::newRow("previous") << QStringLiteral("previous") << 0;
        QTest::newRow("an Episodes choice") << QStringLiteral("episode") << 0;
    }

    void aLateReportOfTheItemLeftStaysWithIt()
    {
        QFETCH(QString, step);
        QFETCH(int, newIndex);

        PlayerStateFixture fixture;
        const PlayerScreenArgs args = episodes(1);
        PlaybackSession session(args, fixture.services());
        session.start();
        fixture.waitForOpens(1);
        fixture.fake->reportDuration(40min);
        fixture.fake->reportPosition(20min);
        QCOMPARE(storedPosition(fixture, args.queue->at(1).url), qint64(20 * 60'000));

        // Keeps the new item from beginning to load until startLoad(). It has to be set before the
        // step, or the late reports below would count as the new item's own.
        fixture.fake->holdLoads = true;
        if (step == QLatin1String("next"))
            session.playNext();
        else if (step == QLatin1String("previous"))
            session.playPrevious();
        else
            session.playQueueIndex(newIndex);
        QCOMPARE(session.queueIndex(), newIndex);
        fixture.waitForOpens(2);
        // Reports of the item left, after the step.
        fixture.fake->reportPosition(20min + 30s);
        fixture.fake->reportDuration(41min);
        fixture.fake->reportCompleted();
        // 20 min 30 s is far beyond the 10 s that trigger a save, so crediting it to the new item
        // would have left an entry here.
        QCOMPARE(storedPosition(fixture, args.queue->at(newIndex).url), std::nullopt);
        QCOMPARE(session.position(), 0ms);
        QCOMPARE(session.duration(), 0ms);
        QVERIFY(!storedCompleted(fixture, args.queue->at(newIndex).url));
        QCOMPARE(fixture.opens().size(), 2);

        // Once the new item loads, its own reports count.
        fixture.fake->startLoad();
        // From here on the fake player's reports belong to the new item. 15 s is past the first 10
        // s and is therefore saved.
        fixture.fake->reportDuration(30min);
        fixture.fake->reportPosition(15s);
        QCOMPARE(storedPosition(fixture, args.queue->at(newIndex).url), qint64(15'000));
        const QList<WatchHistoryEntry> entries = fixture.history.loadAll();
        // The length must be the new item's 30 minutes, not the 40 or 41 reported for the item
        // left. The position check above has already shown that the entry exists.
        for (const WatchHistoryEntry& entry : entries) {
            if (entry.url == args.queue->at(newIndex).url)
                QCOMPARE(entry.durationMs, qint64(30 * 60'000));
        }
    }

    void leavingPartWaySchedulesAReminder_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("leftAt"); // of a 100-minute movie
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QString>("body"); // empty: no reminder

        QTest::newRow("at 9 s: nothing") << std::chrono::milliseconds(9s) << false << QString();
        // 99 min 50 s are left, which the text gives as 100 min, so the remaining time is not cut
        // down to whole minutes.
        QTest::newRow("at 10 s") << std::chrono::milliseconds(10s) << true << "The Movie - 100 min remaining";
        QTest::newRow("half way") << std::chrono::milliseconds(50min) << true << "The Movie - 50 min remaining";
        // The position is still saved at 95 of 100 minutes; only the reminder is dropped.
        QTest::newRow("at 95 %: no reminder") << std::chrono::milliseconds(95min) << true << QString();
    }

    void leavingPartWaySchedulesAReminder()
    {
        QFETCH(std::chrono::milliseconds, leftAt);
        QFETCH(bool, entry);
        QFETCH(QString, body);

        PlayerStateFixture fixture;
        PlaybackSession session(movieArgs(), fixture.services());
        // Has to be connected before the exit, since a spy records only signals sent after its
        // creation.
        QSignalSpy close(&session, &PlaybackSession::closeRequested);
        session.start();
        fixture.waitForOpens(1);
        fixture.fake->reportDuration(100min);
        fixture.fake->reportPosition(leftAt);
        auto exiting = session.exitPlayer();
        fixture.clock.advance(100ms);
        waitForTask(std::move(exiting));
        QCOMPARE(close.size(), 1);
        session.dispose();
        QCOMPARE(storedPosition(fixture, movieUrl).has_value(), entry);

        // Stops one second short of 24 h and then adds that second, which pins the reminder to the
        // full day from both sides.
        fixture.clock.advance(24h - 1s);
        QVERIFY(fixture.notificationRecord.shown.isEmpty());
        fixture.clock.advance(1s);
        if (body.isEmpty()) {
            QVERIFY(fixture.notificationRecord.shown.isEmpty());
            return;
        }
        QCOMPARE(fixture.notificationRecord.shown.size(), 1);
        const LocalNotification shown = fixture.notificationRecord.shown.first();
        QCOMPARE(shown.title, QStringLiteral("Continue Watching"));
        QCOMPARE(shown.body, body);
        QCOMPARE(shown.channelId, QStringLiteral("resume_reminders"));
        QCOMPARE(shown.channelName, QStringLiteral("Resume Watching"));
        // The id follows from the title and the base 50'000, and has to stay within the 100'000
        // values from that base on.
        QCOMPARE(shown.id, NotificationService::reminderId(QStringLiteral("The Movie"), 50'000));
        QVERIFY(shown.id >= 50'000 && shown.id < 150'000);
    }
};

// Runs on a QCoreApplication, which gives the tests an event loop without a display. The include
// of the .moc file is needed because a Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestPlaybackProgress)
#include "tst_PlaybackProgress.moc"
