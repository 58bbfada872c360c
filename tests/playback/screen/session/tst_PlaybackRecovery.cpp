/*
 * Checks how a playback session reacts to player errors: the ladder of up to five reopen attempts,
 * the account question that can cut it short, the final message, and the seek to a resume
 * position. Tests report errors through the fixture's fake player, move the fixture's clock
 * through the expected waits and compare the recorded opens, the session's status and the state of
 * its recovery. The helpers step through the ladder one failure at a time, and each new failure
 * has to follow the open of the attempt before it.
 */
#include "core/i18n/Translations.h"
#include "core/log/AppLog.h"
#include "playback/screen/session/PlaybackRecovery.h"
#include "support/PlayerStateFixture.h"

#include <QTest>

using namespace std::chrono_literals;

// Test data travels in QVariant, so the optional types used as columns must be registered, and
// that has to happen outside any namespace.
Q_DECLARE_METATYPE(std::optional<AccountInfo>)
Q_DECLARE_METATYPE(std::optional<std::chrono::milliseconds>)

namespace {

// The maximum fills both places marked %2. For account(3, 2) the text begins with "(3/2)" and goes
// on to allow "only 2 stream(s)".
QString connectionLimitText(int active, int maximum)
{
    return QStringLiteral(
        "Connection limit reached (%1/%2).\n\nThis playlist allows only %2 stream(s) at a time \u2014 "
        "across every device. Stop playback on your other device (or wait a few seconds for the "
        "last stream to close) and try again.")
        .arg(active)
        .arg(maximum);
}

// Compared as a whole, blank line included, so a change of wording in the player's message has to
// be made here too.
const QString providerRefused = QStringLiteral(
    "Your provider refused this stream.\n\nThe account works, but the stream is blocked for your connection \u2014 "
    "usually an IP or region block. Try turning on a VPN, switching networks, or contact your IPTV provider.");

// Sets just the two counts the limit check is tested with; the other fields keep their defaults.
AccountInfo account(qint64 active, qint64 maximum)
{
    AccountInfo info;
    info.activeConnections = active;
    info.maxConnections = maximum;
    return info;
}

// Reports one failure and moves the clock through the wait of the attempt it starts, checking that nothing opens
// before the wait is over.
void failAndWaitForAttempt(PlayerStateFixture& fixture, const QString& text, std::chrono::milliseconds wait)
{
    // Counted before the error is reported, so the helper works at any point of a run and not just
    // after the first open.
    const int before = int(fixture.opens().size());
    fixture.fake->reportError(text);
    // With no wait the clock is left alone, so the attempt has to come without any time passing.
    if (wait > 0ms) {
        // Stops 1 ms short to show that the attempt is not early: a 1 s wait is checked at 999 ms
        // and again at 1000 ms.
        fixture.clock.advance(wait - 1ms);
        QCOMPARE(fixture.opens().size(), before);
        fixture.clock.advance(1ms);
    }
    // Polls in real time while events are processed, because the open need not have happened by
    // the time the clock call returns.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.opens().size(), before + 1, 5000);
}

// Runs the whole ladder with a failure text that never asks the account.
void exhaustLadder(PlayerStateFixture& fixture)
{
    // The second and fourth attempts follow at once; the others wait 1, 2 and 3 s. The next
    // failure after these five is the sixth and ends the run.
    const QList<std::chrono::milliseconds> waits { 1s, 0ms, 2s, 0ms, 3s };
    for (const auto wait : waits)
        failAndWaitForAttempt(fixture, QStringLiteral("timeout"), wait);
}

} // namespace

// Each test declares its fixture before the session that borrows its services and clock, so that
// the session is destroyed first.
class TestPlaybackRecovery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { AppLog::reset(); }
    void cleanupTestCase() { AppLog::reset(); }

    // Each list holds the address expected for attempts one to five. Live streams swap the
    // extension on the second attempt, episodes and movies on the fourth, and every other attempt
    // goes back to the original address.
    void theLadderWaitsAndTriesItsVariants_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("attempts");

        QTest::newRow("live .ts tries .m3u8 second")
            << "http://h/live/u/p/9.ts"
            << QStringList { "http://h/live/u/p/9.ts", "http://h/live/u/p/9.m3u8", "http://h/live/u/p/9.ts",
                   "http://h/live/u/p/9.ts", "http://h/live/u/p/9.ts" };
        QTest::newRow("live .m3u8 tries .ts second")
            << "http://h/live/u/p/9.m3u8"
            << QStringList { "http://h/live/u/p/9.m3u8", "http://h/live/u/p/9.ts", "http://h/live/u/p/9.m3u8",
                   "http://h/live/u/p/9.m3u8", "http://h/live/u/p/9.m3u8" };
        QTest::newRow("an episode tries .mkv fourth")
            << "http://h/series/u/p/12.mp4"
            << QStringList { "http://h/series/u/p/12.mp4", "http://h/series/u/p/12.mp4", "http://h/series/u/p/12.mp4",
                   "http://h/series/u/p/12.mkv", "http://h/series/u/p/12.mp4" };
        QTest::newRow("a movie tries .mp4 fourth")
            << "http://h/movie/u/p/5.mkv"
            << QStringList { "http://h/movie/u/p/5.mkv", "http://h/movie/u/p/5.mkv", "http://h/movie/u/p/5.mkv",
                   "http://h/movie/u/p/5.mp4", "http://h/movie/u/p/5.mkv" };
        // Neither the path nor the ending fits one of the patterns above, so all five attempts
        // repeat the address, query included.
        QTest::newRow("any other address stays as it is")
            << "http://h/play/stream.php?id=4"
            << QStringList { "http://h/play/stream.php?id=4", "http://h/play/stream.php?id=4",
                   "http://h/play/stream.php?id=4", "http://h/play/stream.php?id=4", "http://h/play/stream.php?id=4" };
    }

    void theLadderWaitsAndTriesItsVariants()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, attempts);

        PlayerStateFixture fixture;
        PlaybackSession session(movieArgs(url), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        const QList<std::chrono::milliseconds> waits { 1s, 0ms, 2s, 0ms, 3s };
        // n is the attempt number, counted from 1, while both lists start at 0: the failure for n
        // = 2 uses the 0 ms wait and the second address.
        for (int n = 1; n <= 5; ++n) {
            failAndWaitForAttempt(fixture, QStringLiteral("Failed to open. (HTTP error 404)"), waits.at(n - 1));
            // The fixture records a ladder attempt as "reopen" and a fresh start as "open", which
            // is how the tests tell them apart.
            QCOMPARE(fixture.opens().last(), QStringLiteral("reopen ") + attempts.at(n - 1));
            QCOMPARE(session.recovery().state().attempts, n);
            QVERIFY(session.status().loading);
        }
        // The ladder reopens without stopping first: one stop, the one before the item's first open.
        QCOMPARE(fixture.fake->commands.count(QStringLiteral("stop")), 1);
        // The five reopens add no further play line to the log.
        QCOMPARE(AppLog::logLines().filter("[player] play ").size(), 1);

        // The sixth failure finds no attempt left, so the error is shown in place of another wait.
        fixture.fake->reportError(QStringLiteral("Failed to open. (HTTP error 404)"));
        QTRY_VERIFY_WITH_TIMEOUT(session.status().hasError, 5000);
        QVERIFY(!session.status().loading);
        QCOMPARE(session.status().errorMessage, providerRefused);
        fixture.clock.advance(10s);
        // One first open and five attempts make six. Another 10 s, more than the longest wait of
        // the ladder, adds none.
        QCOMPARE(fixture.opens().size(), 6);
        QVERIFY(PlayerStateFixture::playerLog().contains(
            QStringLiteral("playback error (attempt 6): Failed to open. (HTTP error 404)")));
    }

    void theConnectionLimitIsCheckedOnTheFirstFailure_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("withClient");
        QTest::addColumn<std::optional<AccountInfo>>("answer");
        QTest::addColumn<std::optional<std::chrono::milliseconds>>("answerDelay");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("message"); // empty: the ladder goes on
        // Time from the first failure to the first reopen. Rows that expect a message do not use
        // it and give 0 ms.
        QTest::addColumn<std::chrono::milliseconds>("firstAttemptAfter");

        using Delay = std::optional<std::chrono::milliseconds>;
        // Typed as the optional and not as AccountInfo because Qt Test requires a value to have
        // exactly the type of its column.
        const std::optional<AccountInfo> full = account(2, 2);
        // A full account is enough to stop, even though the error text itself does not mention a
        // limit.
        QTest::newRow("2 of 2 in use: the limit, no retry")
            << "Failed to open. (HTTP error 503)" << true << full << Delay() << 1 << connectionLimitText(2, 2) << 0ms;
        QTest::newRow("3 of 2 in use") << "Failed to recognize file format." << true
                                       << std::optional<AccountInfo>(account(3, 2)) << Delay() << 1
                                       << connectionLimitText(3, 2) << 0ms;
        QTest::newRow("1 of 2 in use: the ladder")
            << "Failed to open." << true << std::optional<AccountInfo>(account(1, 2)) << Delay() << 1 << QString()
            << std::chrono::milliseconds(1s);
        // The scripted answer is a full account, but without a client nobody can be asked: no
        // question is counted and the ladder starts after 1 s.
        QTest::newRow("server busy, no client: the ladder")
            << "server busy (503)" << false << full << Delay() << 0 << QString() << std::chrono::milliseconds(1s);
        // A maximum of 0 means no limit is known, so four active connections do not count as too
        // many.
        QTest::newRow("no limit given") << "Failed to open." << true << std::optional<AccountInfo>(account(4, 0))
                                        << Delay() << 1 << QString() << std::chrono::milliseconds(1s);
        // An empty optional stands for a failed request. Not knowing the account must not block
        // the retries.
        QTest::newRow("the account request fails") << "Failed to open." << true << std::optional<AccountInfo>()
                                                   << Delay() << 1 << QString() << std::chrono::milliseconds(1s);
        // The account is given up after 6 s; the ladder's 1 s wait follows.
        QTest::newRow("the account answers after 7 s")
            << "Failed to open." << true << full << Delay(7s) << 1 << QString() << std::chrono::milliseconds(7s);
        // The account is full here as well, yet the text "timeout" does not lead to a question, so
        // the ladder runs.
        QTest::newRow("a failure that is no busy account asks nothing")
            << "timeout" << true << full << Delay() << 0 << QString() << std::chrono::milliseconds(1s);
    }

    void theConnectionLimitIsCheckedOnTheFirstFailure()
    {
        QFETCH(QString, error);
        QFETCH(bool, withClient);
        QFETCH(std::optional<AccountInfo>, answer);
        QFETCH(std::optional<std::chrono::milliseconds>, answerDelay);
        QFETCH(int, questions);
        QFETCH(QString, message);
        QFETCH(std::chrono::milliseconds, firstAttemptAfter);

        PlayerStateFixture fixture;
        auto client = std::make_shared<ScriptedAccountClient>();
        client->account = answer;
        client->accountDelay = answerDelay;
        // The delayed answer is timed on the same clock as the session, so the 7 s answer arrives
        // only as the test moves that clock.
        client->clock = &fixture.clock;
        PlayerScreenArgs args = liveArgs();
        if (withClient)
            args.client = client;
        PlaybackSession session(args, fixture.services());
        session.start();
        fixture.waitForOpens(1);

        fixture.fake->reportError(error);
        // A message in the row means the limit was found and the run stops; an empty one means the
        // ladder has to go on.
        if (!message.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(session.status().hasError, 5000);
            QCOMPARE(session.status().errorMessage, message);
            QVERIFY(!session.status().loading);
            // Far longer than any first wait in the table. A single open and an attempt count of 0
            // show that the ladder never began.
            fixture.clock.advance(30s);
            QCOMPARE(fixture.opens().size(), 1);
            QCOMPARE(session.recovery().state().attempts, 0);
        } else {
            // For the slow account this stops at 6.999 s, after the 6 s limit on the answer but 1
            // ms before the ladder's own wait ends.
            fixture.clock.advance(firstAttemptAfter - 1ms);
            QCOMPARE(fixture.opens().size(), 1);
            fixture.clock.advance(1ms);
            QTRY_COMPARE_WITH_TIMEOUT(fixture.opens().size(), 2, 5000);
            QVERIFY(!session.status().hasError);
            // Only the first failure of a run asks.
            failAndWaitForAttempt(fixture, error, 0ms);
        }
        // Checked after the second failure of the ladder rows, so a repeated question would show
        // up as 2.
        QCOMPARE(client->accountQuestions, questions);
    }

    // Refusal codes, a plain failed open and geo wording lead to the provider message; other texts
    // are shown as they are after "Playback failed." In the last row 14037 contains the digits
    // 403, but as part of an address they must not be taken for a refusal.
    void theFinalMessageFollowsTheLastError_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");

        QTest::newRow("403 in the text") << "server answered 403" << providerRefused;
        QTest::newRow("456 from the player") << "Failed to open. (HTTP error 456)" << providerRefused;
        QTest::newRow("a failed open") << "Failed to open." << providerRefused;
        QTest::newRow("a geo block") << "geo restricted" << providerRefused;
        QTest::newRow("anything else") << "timeout"
                                       << "Playback failed.\n\ntimeout";
        QTest::newRow("an unknown format") << "Failed to recognize file format."
                                           << "Playback failed.\n\nFailed to recognize file format.";
        // The numbers and words of an address do not count, and the address is shown without its credentials.
        QTest::newRow("an id in the address") << "No stream at http://h/live/alice/pw/14037.ts"
                                              << "Playback failed.\n\nNo stream at http://h/live/***/***/14037.ts";
    }

    void theFinalMessageFollowsTheLastError()
    {
        QFETCH(QString, error);
        QFETCH(QString, message);

        PlayerStateFixture fixture;
        PlaybackSession session(liveArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        // Uses up the five attempts with "timeout", a text that has a different final message from
        // most rows. The message checked below can therefore only come from the sixth error.
        exhaustLadder(fixture);
        QVERIFY(!session.status().hasError);
        fixture.fake->reportError(error);
        QTRY_VERIFY_WITH_TIMEOUT(session.status().hasError, 5000);
        QCOMPARE(session.status().errorMessage, message);
    }

    void playingAgainStartsANewRun()
    {
        PlayerStateFixture fixture;
        PlaybackSession session(liveArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        failAndWaitForAttempt(fixture, QStringLiteral("timeout"), 1s);
        failAndWaitForAttempt(fixture, QStringLiteral("timeout"), 0ms);
        QCOMPARE(session.recovery().state().attempts, 2);
        // Playing without the indicator ends the run; the next failure waits 1 s again.
        fixture.fake->reportPlaying(true);
        fixture.fake->reportBuffering(true);
        fixture.fake->reportBuffering(false);
        // Playing alone is not the condition tested here: the count is read after buffering has
        // ended as well, and both attempts are forgotten.
        QCOMPARE(session.recovery().state().attempts, 0);
        fixture.fake->reportPlaying(false);
        // Had the count stayed at 2, this would be the third attempt with a wait of 2 s. The 1 s
        // wait and the original .ts address show the first step of a new run.
        failAndWaitForAttempt(fixture, QStringLiteral("timeout"), 1s);
        QCOMPARE(fixture.opens().last(), QStringLiteral("reopen http://host/live/u/p/77.ts"));

        // Retry from the error panel starts the item over.
        const int before = int(fixture.opens().size());
        // Called with one attempt on the count, so the 0 below comes from the retry itself. The
        // item is then opened anew and not reopened.
        session.retryPlayback();
        QCOMPARE(session.recovery().state().attempts, 0);
        fixture.waitForOpens(before + 1);
        QCOMPARE(fixture.opens().last(), QStringLiteral("open http://host/live/u/p/77.ts"));
    }

    // The target is 90'000 ms. 88'001 counts as arrived and 87'999 does not, so landing up to
    // about 2 s short is accepted. After a third seek the session gives up, wherever the player
    // is.
    void theResumeSeekTriesThreeTimes_data()
    {
        QTest::addColumn<qint64>("resumeMs");
        QTest::addColumn<QList<qint64>>("positionsAfterSeeks"); // what the player reports after each seek
        QTest::addColumn<int>("seeks");

        QTest::newRow("there after the first seek") << qint64(90'000) << QList<qint64> { 88'500 } << 1;
        QTest::newRow("there after the second") << qint64(90'000) << QList<qint64> { 0, 88'001 } << 2;
        QTest::newRow("never there: three seeks") << qint64(90'000) << QList<qint64> { 0, 1'000, 87'999 } << 3;
        QTest::newRow("no resume position") << qint64(0) << QList<qint64> {} << 0;
    }

    void theResumeSeekTriesThreeTimes()
    {
        QFETCH(qint64, resumeMs);
        QFETCH(QList<qint64>, positionsAfterSeeks);
        QFETCH(int, seeks);

        PlayerStateFixture fixture;
        PlayerScreenArgs args = movieArgs();
        args.resumePositionMs = resumeMs;
        PlaybackSession session(args, fixture.services());
        session.start();
        fixture.waitForOpens(1);

        // Not before the length is known.
        fixture.fake->reportPlaying(true);
        QVERIFY(fixture.fake->commands.filter("seek").isEmpty());
        // A length of 900 ms does not count as known yet, so the seek still has to hold back.
        fixture.fake->reportDuration(900ms);
        QVERIFY(fixture.fake->commands.filter("seek").isEmpty());
        fixture.fake->reportDuration(100min);
        // Each position is reported before the 500 ms pass, so it is in place when the session
        // looks whether the seek worked. With 0 and then 88'001 the first look leads to a second
        // seek and the next one ends it.
        for (qint64 position : positionsAfterSeeks) {
            fixture.fake->reportPosition(std::chrono::milliseconds(position));
            fixture.clock.advance(500ms);
        }
        // Leaves time for a fourth seek, or one after success, to show itself before the count is
        // taken.
        fixture.clock.advance(5s);
        const QStringList seekCommands = fixture.fake->commands.filter("seek");
        QCOMPARE(seekCommands.size(), seeks);
        for (const QString& command : seekCommands)
            QCOMPARE(command, QStringLiteral("seek %1").arg(resumeMs));
        // Done means the tries are over, not that the position was reached: it is also true in the
        // row that never arrives. Without a resume position it stays false.
        QCOMPARE(session.recovery().state().resumeDone, resumeMs > 0);

        // Once per screen: playing again does not seek again.
        fixture.fake->reportPlaying(false);
        fixture.fake->reportPlaying(true);
        fixture.clock.advance(1s);
        QCOMPARE(fixture.fake->commands.filter("seek").size(), seeks);
    }
};

// The recovery tests need an event loop for the polling checks but no window, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestPlaybackRecovery)
#include "tst_PlaybackRecovery.moc"
