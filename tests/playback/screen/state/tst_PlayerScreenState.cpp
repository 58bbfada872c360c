/*
 * Checks PlayerScreenState and the session inside it against a fake player, a hand-driven clock
 * and recording hooks. A test sets preferences or hooks first, builds the state, calls onStart and
 * waits for the open to reach the fake. It then plays the part of the player by reporting
 * positions, errors or buffering, and moves the clock to let timers fire. Results are read from
 * the state, from the fake's command list and from the hooks' call list. Commands may arrive
 * through the event loop, which is why many checks wait while others compare at once.
 */
#include "core/log/AppLog.h"
#include "platform/process/ScreenSaverInhibitor.h"
#include "playback/screen/session/AudioOutputRecovery.h"
#include "playback/screen/session/BufferingWatchdogs.h"
#include "playback/screen/session/PlaybackRecovery.h"
#include "support/PlayerStateFixture.h"
#include "support/TaskWait.h"

#include <QCoroTask>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

// Lets the optional stream id pass through addColumn and QFETCH. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

using Fixture = PlayerStateFixture;

// Records whether the display is held awake, call by call.
class RecordingScreenSaver : public ScreenSaverInhibitor
{
public:
    // Keeps repeats as well, so a second inhibit without an uninhibit between them would fail the
    // comparison.
    QStringList calls;
    void inhibit(const QString&) override { calls << QStringLiteral("inhibit"); }
    void uninhibit() override { calls << QStringLiteral("uninhibit"); }
};

// Waits until the started item's open went through the (fake) player.
void waitForOpen(Fixture& fixture, int count = 1)
{
    // The count is a running total since the fixture was made, not the opens since the last wait.
    fixture.waitForOpens(count);
}

} // namespace

// Each test declares its Fixture before the state, so the state is destroyed first, while the
// clock, preferences and hooks it works with still exist.
class TestPlayerScreenState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The credentials test counts log lines and searches the whole log, so lines left by an
    // earlier test would spoil it.
    void init() { AppLog::reset(); }
    void cleanupTestCase() { AppLog::reset(); }

    void startsInOrderAndOpensTheStartItem()
    {
        Fixture fixture;
        PlayerScreenState state(movieArgs(), fixture.services());
        // The spy is attached after construction and still sees the signal, because the player is
        // created in onStart and not in the constructor.
        QSignalSpy created(&state, &PlayerScreenState::playerCreated);
        state.onStart();

        QCOMPARE(created.size(), 1);
        // Compared without waiting: the three hooks run inside onStart itself, in this order,
        // before the open reaches the player.
        QCOMPARE(fixture.hooks.calls, QStringList({ "disposeProbe", "installRemote", "watchDownloads" }));
        waitForOpen(fixture);
        // Stopped first, then opened, and nothing else for a plain item at full volume.
        QCOMPARE(fixture.fake->commands, QStringList({ "stop", "open http://host/movie/u/p/1234.mp4" }));
        QVERIFY(state.session().status().loading);
        QVERIFY(!state.session().status().hasError);
        // No queue: a queue of one item made from the screen's own fields.
        QCOMPARE(state.session().queue().size(), 1);
        QCOMPARE(state.currentItem().title, QStringLiteral("The Movie"));
        QVERIFY(!state.isLive());
        QCOMPARE(fixture.clock.activeTimerCount(), 2); // the frozen-clock check and the controls hide timer

        state.dispose();
        // The fixture holds a guarded pointer, which turns null when the state destroys the
        // player.
        QVERIFY(fixture.fake.isNull());
        QCOMPARE(fixture.hooks.calls.last(), QStringLiteral("restoreRemote"));
    }

    void configurationFollowsTheScreensKind_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<qint64>>("liveStreamId");
        // A value of -1 means that nothing is stored, since the test writes the preference only
        // for values above zero.
        QTest::addColumn<qint64>("storedBufferMb");
        // The preference counts MiB and the player option bytes: 64 * 1024 * 1024 = 67108864, and
        // the default of 32 gives 33554432.
        QTest::addColumn<QString>("creationBuffer");
        QTest::addColumn<QString>("hrSeek");

        QTest::newRow("on demand, default buffer")
            << "http://h/movie/u/p/1.mp4" << std::optional<qint64>() << qint64(-1) << "33554432"
            << "yes";
        QTest::newRow("on demand, 64 MiB buffer")
            << "http://h/movie/u/p/1.mp4" << std::optional<qint64>() << qint64(64) << "67108864"
            << "yes";
        // The stored 64 is there to be ignored: a live stream stays at 32 MiB whatever the
        // preference says.
        QTest::newRow("live keeps 32 MiB")
            << "http://h/live/u/p/9.ts" << std::optional<qint64>(9) << qint64(64) << "33554432"
            << "no";
        QTest::newRow("live by its URL alone")
            << "http://h/live/u/p/9.ts" << std::optional<qint64>() << qint64(64) << "33554432"
            << "no";
        // This address has no /live/ part, so the stream id is what turns precise seeking off
        // here.
        QTest::newRow("live by its stream id alone")
            << "http://h/play/9.m3u8" << std::optional<qint64>(9) << qint64(-1) << "33554432"
            << "no";
    }

    void configurationFollowsTheScreensKind()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<qint64>, liveStreamId);
        QFETCH(qint64, storedBufferMb);
        QFETCH(QString, creationBuffer);
        QFETCH(QString, hrSeek);

        Fixture fixture;
        // Skipping the write leaves the key absent, which is how the default buffer size gets
        // tested.
        if (storedBufferMb > 0)
            fixture.preferences.setInt("setting_buffer_size", storedBufferMb);
        PlayerScreenArgs args = movieArgs(url);
        args.liveStreamId = liveStreamId;
        PlayerScreenState state(args, fixture.services());
        state.onStart();

        // The creation buffer comes first; the option profile follows it before libmpv initialises.
        QCOMPARE(fixture.createdWith.first(), (MpvOption { "demuxer-max-bytes", creationBuffer }));
        QCOMPARE(fixture.optionValue("hr-seek"), hrSeek);
        QCOMPARE(fixture.optionValue("ytdl"), QStringLiteral("no"));
        QCOMPARE(fixture.optionValue("user-agent"), PlayerOptions::userAgent());
        // Subtitles: white on a black band, 32 at the medium size.
        QCOMPARE(fixture.optionValue("sub-back-color"), QStringLiteral("#AA000000"));
        QCOMPARE(fixture.optionValue("sub-font-size"), QStringLiteral("32"));
        // Either sign is enough. The rows cover both together, each one alone, and neither.
        QCOMPARE(state.isLive(), liveStreamId.has_value() || url.contains("/live/"));
    }

    void settingsAreReadBeforeThePlayer_data()
    {
        // An invalid QVariant stands for a preference that was not stored, which differs from a
        // stored 0 or false.
        QTest::addColumn<QVariant>("storedVolume");
        QTest::addColumn<QVariant>("settingsAutoplay");
        QTest::addColumn<QVariant>("playerAutoplay");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("lastAudible");
        // Empty where the resulting volume is 100: the player is then sent no volume command at
        // all.
        QTest::addColumn<QStringList>("volumeCommands");
        QTest::addColumn<bool>("autoplay");

        QTest::newRow("defaults") << QVariant() << QVariant() << QVariant() << 100.0 << 100.0 << QStringList() << true;
        QTest::newRow("150 plays at 100")
            << QVariant(150.0) << QVariant() << QVariant() << 100.0 << 100.0 << QStringList() << true;
        // The volume in use and the last audible one part here: 0 is played, yet unmuting has to
        // find something audible, so 100 is kept beside it.
        QTest::newRow("0 plays muted, unmute gives 100")
            << QVariant(0.0) << QVariant() << QVariant() << 0.0 << 100.0 << QStringList({ "volume 0" }) << true;
        QTest::newRow("60 is set on the player")
            << QVariant(60.0) << QVariant() << QVariant() << 60.0 << 60.0 << QStringList({ "volume 60" }) << true;
        // One setting: the player's own switch decides, and without it the default (on) holds.
        QTest::newRow("settings switch off alone")
            << QVariant() << QVariant(false) << QVariant() << 100.0 << 100.0 << QStringList() << true;
        // The two switches are stored with opposite values, so the result shows which of the two
        // keys was read.
        QTest::newRow("player switch off")
            << QVariant() << QVariant(true) << QVariant(false) << 100.0 << 100.0 << QStringList() << false;
    }

    void settingsAreReadBeforeThePlayer()
    {
        QFETCH(QVariant, storedVolume);
        QFETCH(QVariant, settingsAutoplay);
        QFETCH(QVariant, playerAutoplay);
        QFETCH(double, volume);
        QFETCH(double, lastAudible);
        QFETCH(QStringList, volumeCommands);
        QFETCH(bool, autoplay);

        Fixture fixture;
        if (storedVolume.isValid())
            fixture.preferences.setDouble("player_volume", storedVolume.toDouble());
        if (settingsAutoplay.isValid())
            fixture.preferences.setBool("setting_autoplay_next", settingsAutoplay.toBool());
        if (playerAutoplay.isValid())
            fixture.preferences.setBool("autoplay_next_episode", playerAutoplay.toBool());
        fixture.preferences.setInt("setting_skip_duration", 30);

        PlayerScreenState state(movieArgs(), fixture.services());
        state.onStart();
        waitForOpen(fixture);
        // A volume command may come after the open, so the number of commands is awaited first and
        // their text compared below.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.fake->commands.filter("volume").size(), volumeCommands.size(), 5000);

        QCOMPARE(state.session().settings().volume, volume);
        QCOMPARE(state.session().settings().lastAudibleVolume, lastAudible);
        QCOMPARE(fixture.fake->commands.filter("volume"), volumeCommands);
        QCOMPARE(state.session().settings().autoplayNext, autoplay);
        QCOMPARE(state.session().settings().skipSeconds, 30);
    }

    // Covers what belongs to one item and what to the queue: the test dirties the track choice,
    // the retry count and the audio state on the second item, steps back, and expects each of them
    // at its starting value.
    void aQueueStartsAtItsIndexAndPlaysTheNextItemFresh()
    {
        Fixture fixture;
        PlayerScreenArgs args = movieArgs();
        args.queue = QList<PlayQueueItem> {
            { "Show - Show - S01E01", "http://h/series/u/p/11.mkv", "", 5 },
            { "Show - S01E02", "http://h/series/u/p/12.mkv", "", 5 },
        };
        args.startIndex = 1;
        args.seriesId = 5;
        args.resumePositionMs = 42'000;
        PlayerScreenState state(args, fixture.services());
        state.onStart();
        waitForOpen(fixture);
        QCOMPARE(state.session().queueIndex(), 1);
        // The resume position goes with the start item, here index 1, and not with the first entry
        // of the queue.
        QCOMPARE(state.session().recovery().state().resumePositionMs, qint64(42'000));
        QCOMPARE(fixture.fake->commands.last(), QStringLiteral("open http://h/series/u/p/12.mkv"));

        // A track chosen on one item does not follow to the next: the open starts at "auto".
        waitForTask(fixture.fake->setAudioTrack(TrackDescription { "2", std::nullopt, "fre" }));
        QCOMPARE(fixture.fake->currentAudioTrack().id, QStringLiteral("2"));
        // A failure starts the ladder; a forced null output, a stall count and an error shown belong to the item.
        fixture.fake->reportError("timeout");
        // The first retry waits one second on the fake clock. Without this advance the attempt
        // count would still be 0.
        fixture.clock.advance(1s);
        QCOMPARE(state.session().recovery().state().attempts, 1);
        // With "auto" as the only device listed, the audio error on the next line makes the
        // session fall back to the null output.
        fixture.fake->reportAudioDevices({ AudioDevice { "auto", "Autoselect device" } });
        fixture.fake->reportLog("ao/coreaudio", "error", "can't start audio unit");
        QVERIFY(state.session().audioRecovery().state().audioForcedNull);
        state.playPrevious();
        // The third open in all: the start, the retry after the timeout, and this step back.
        waitForOpen(fixture, 3);
        QCOMPARE(fixture.fake->commands.last(), QStringLiteral("open http://h/series/u/p/11.mkv"));
        QCOMPARE(fixture.fake->currentAudioTrack().id, QStringLiteral("auto"));
        QCOMPARE(fixture.fake->currentSubtitleTrack().id, QStringLiteral("auto"));
        QVERIFY(state.session().status().loading);
        QVERIFY(!state.session().status().hasError);
        QVERIFY(state.session().status().errorMessage.isEmpty());
        QCOMPARE(state.session().watchdogs().state().stallReconnects, 0);
        QVERIFY(!state.session().audioRecovery().state().audioForcedNull);
        // Next and previous clear the retry count; opening an item again does not.
        QCOMPARE(state.session().recovery().state().attempts, 0);
        fixture.fake->reportError("timeout");
        fixture.clock.advance(1s);
        // Opens the current item again directly, without a queue step, so the one attempt counted
        // just before has to remain. Clearing it here would let a failing item retry without end.
        waitForTask(state.session().playItem(state.currentItem().url));
        QCOMPARE(state.session().recovery().state().attempts, 1);
    }

    // A dismissed up-next card stays away for its item only until next or previous steps the queue: back on the
    // same item, the card comes again.
    void aDismissedUpNextCardComesBackAfterAQueueStep()
    {
        Fixture fixture;
        PlayerScreenArgs args = movieArgs();
        args.queue = QList<PlayQueueItem> {
            { "Show - S01E01", "http://h/series/u/p/11.mkv", "", 5 },
            { "Show - S01E02", "http://h/series/u/p/12.mkv", "", 5 },
            { "Show - S01E03", "http://h/series/u/p/13.mkv", "", 5 },
        };
        args.startIndex = 1;
        PlayerScreenState state(args, fixture.services());
        state.onStart();
        waitForOpen(fixture);
        // Each item is a little longer, so that the player reports a new length and position for it.
        auto nearTheEnd = [&](std::chrono::minutes length) {
            // Begins a new load, then places the position 30 seconds before the end: a length of
            // 30 minutes gives 29:30.
            fixture.fake->startLoad();
            fixture.fake->reportDuration(length);
            fixture.fake->reportPosition(length - 30s);
        };
        nearTheEnd(30min);
        // Due with 30 seconds left and a further item in the queue. The dismissal below has to
        // switch it off without any new report from the player.
        QVERIFY(state.isUpNextDue());
        state.dismissUpNext();
        QVERIFY(!state.isUpNextDue());

        state.playPrevious();
        nearTheEnd(31min);
        // The first item shows the card although the dismissal was made on the second: a dismissal
        // does not spread to other items.
        QCOMPARE(state.session().queueIndex(), 0);
        QVERIFY(state.isUpNextDue());
        state.playNext();
        nearTheEnd(32min);
        // Back on the item whose card was dismissed. The index is checked so that the card seen
        // next is known to belong to it.
        QCOMPARE(state.session().queueIndex(), 1);
        QVERIFY(state.isUpNextDue());
    }

    void playItemLogsTheAddressWithoutCredentials()
    {
        Fixture fixture;
        // The account name and password are the two path segments after /live/, and each is
        // replaced by *** in the log line.
        PlayerScreenArgs args = movieArgs("http://host/live/alice/s3cret/77.ts");
        args.title = "News";
        args.liveStreamId = 77;
        PlayerScreenState state(args, fixture.services());
        state.onStart();
        waitForOpen(fixture);
        // The channel is stored some time after the open, so the address is awaited; the name is
        // then compared directly.
        QTRY_COMPARE_WITH_TIMEOUT(
            fixture.preferences.getString("last_live_channel_url"), std::optional<QString>(args.url), 5000);
        QCOMPARE(fixture.preferences.getString("last_live_channel_name"), std::optional<QString>("News"));

        const QStringList lines = AppLog::logLines().filter("[player] play ");
        // One open gives one play line, which also makes first() below valid.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(QStringLiteral("play \"News\" url=http://host/live/***/***/77.ts")),
            qPrintable(lines.first()));
        // Searches the whole log and not just the play line, so any other message that carries the
        // address would fail here too.
        QVERIFY(!AppLog::memoryText().contains("s3cret"));
        QVERIFY(!AppLog::memoryText().contains("alice"));
    }

    // The address stored beforehand belongs to another channel, so a write made for the movie
    // would show as a changed value.
    void anOnDemandItemLeavesTheLastChannel()
    {
        Fixture fixture;
        fixture.preferences.setString("last_live_channel_url", "http://h/live/u/p/1.ts");
        PlayerScreenState state(movieArgs(), fixture.services());
        state.onStart();
        waitForOpen(fixture);
        // Nothing signals that a write did not happen. Running a complete playItem to its end
        // gives a wrong write the chance to appear before the comparison.
        waitForTask(state.session().playItem(state.currentItem().url));
        QCOMPARE(
            fixture.preferences.getString("last_live_channel_url"), std::optional<QString>("http://h/live/u/p/1.ts"));
    }

    void whileCastingTheItemGoesToTheReceiverAndTheLocalPlayerIsMuted()
    {
        Fixture fixture;
        // Set before onStart, because the open of the start item already has to find the cast
        // session.
        fixture.hooks.casting = true;
        PlayerScreenArgs args = movieArgs("http://h/series/u/p/12.mkv");
        args.title = "Show - Show - S01E02";
        PlayerScreenState state(args, fixture.services());
        state.onStart();
        waitForOpen(fixture);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.hooks.calls.filter("recast").size(), 1, 5000);
        // The hook receives the item's title, its address, a display title in quotes and the kind.
        // The display title drops the repeated show name: "Show - Show - S01E02" becomes "Show -
        // S01E02".
        QCOMPARE(fixture.hooks.calls.filter("recast").first(),
            QStringLiteral("recast Show - Show - S01E02 http://h/series/u/p/12.mkv \"Show - S01E02\" vod"));
        // The item is still opened locally; muting comes after the open, so it is the last
        // command.
        QCOMPARE(fixture.fake->commands.last(), QStringLiteral("volume 0"));
    }

    void aRefusedSchemeNeverReachesThePlayer()
    {
        Fixture fixture;
        // The scheme is refused by the session before any command is made, so the fake cannot be
        // what reports the failure.
        PlayerScreenState state(movieArgs("fd://3"), fixture.services());
        state.onStart();
        // Reported as a failed load: the ladder tries again, and every attempt is refused before the player.
        for (int attempt = 0; attempt < 5 && !state.session().status().hasError; ++attempt)
            fixture.clock.advance(3s);
        // Up to five steps of three seconds have passed on the fake clock. What remains may still
        // need the event loop, hence the real wait.
        QTRY_VERIFY_WITH_TIMEOUT(state.session().status().hasError, 5000);
        QCOMPARE(
            state.session().status().errorMessage, QStringLiteral("Playback failed.\n\nUnsupported stream address."));
        QVERIFY(!state.session().status().loading);
        // The stop commands may be there; what counts is that no attempt got as far as an open.
        QVERIFY(fixture.fake->commands.filter("open").isEmpty());
    }

    void loadingFollowsWhatThePlayerReports()
    {
        Fixture fixture;
        PlayerScreenState state(movieArgs(), fixture.services());
        QSignalSpy changed(&state, &PlayerScreenState::changed);
        state.onStart();
        waitForOpen(fixture);
        QVERIFY(state.session().status().loading);

        // The position moving on ends the loading.
        fixture.fake->reportPosition(400ms);
        QVERIFY(!state.session().status().loading);
        // The advance is stamped with the fake clock. This time decides whether the buffering
        // reports below are shown or held back.
        QCOMPARE(state.session().watchdogs().state().lastPositionAdvanceMs, fixture.clock.nowMs());

        // A buffering report right after the picture moved shows nothing; later it does.
        fixture.fake->reportBuffering(true);
        QVERIFY(!state.session().status().loading);
        fixture.fake->reportBuffering(false);
        // Takes the clock past the short time after a position advance in which buffering stays
        // hidden, so the same report now counts.
        fixture.clock.advance(1500ms);
        fixture.fake->reportBuffering(true);
        QVERIFY(state.session().status().loading);
        // A playing report ends the loading even though no "buffering false" came before it.
        fixture.fake->reportPlaying(true);
        QVERIFY(!state.session().status().loading);
        QVERIFY(state.session().status().playing);

        // A failed load starts the retry ladder: a second later the item opens again, loading.
        fixture.fake->reportError("Failed to open stream.");
        // A first failure is kept from the user: the error appears only once the ladder has run
        // out.
        QVERIFY(!state.session().status().hasError);
        fixture.clock.advance(1s);
        QVERIFY(state.session().status().loading);
        // At least one signal for each turn of the loading flag since the open: off with the
        // position, on with the buffering, off with playing, on with the retry.
        QVERIFY(changed.size() >= 4);

        // Nothing reported after the screen closed reaches it.
        QPointer<FakePlayerBackend> fake = fixture.fake;
        // Taken just before dispose, so that even a single change signalled while closing shows in
        // the comparison.
        const int rebuilds = int(changed.size());
        state.dispose();
        QVERIFY(fake.isNull());
        QCOMPARE(changed.size(), rebuilds);
    }

    void nowNextIsAskedOnceForALiveChannelWithAClient()
    {
        Fixture fixture;
        auto client = std::make_shared<ScriptedAccountClient>();
        EpgProgram now;
        now.title = "Morning";
        client->programs = { now };
        PlayerScreenArgs args = movieArgs("http://h/live/u/p/9.ts");
        // The channel needs both the stream id, which the guide is asked for, and a client to ask.
        args.liveStreamId = 9;
        args.client = client;
        PlayerScreenState state(args, fixture.services());
        state.onStart();
        QTRY_COMPARE_WITH_TIMEOUT(state.nowNext().programs.size(), 1, 5000);
        QCOMPARE(state.nowNext().programs.first().title, QStringLiteral("Morning"));
        // A second request after the first has loaded. It completes without asking the client
        // again, so the list below still has one entry.
        waitForTask(state.loadNowNext());
        QCOMPARE(client->guideQuestions, QStringList({ "9/2" }));
        QVERIFY(state.nowNext().loaded);
    }

    // The enqueue of a recording first checks the connection; a press of the saving control meanwhile is the
    // press that pauses the recording, and takes effect once the recording exists.
    void aSavePressDuringTheEnqueueIsKept_data()
    {
        // Counts only the presses made while the first enqueue is pending; the press that starts
        // the recording is not included.
        QTest::addColumn<int>("pressesDuringEnqueue");
        QTest::addColumn<QStringList>("downloadCalls");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<bool>("paused");

        const QString url = movieArgs().url;
        QTest::newRow("none: it records") << 0 << QStringList { "enqueue " + url } << true << false;
        // The pause comes after the enqueue in the list: before that there is no recording it
        // could act on.
        QTest::newRow("one: paused once queued")
            << 1 << QStringList { "enqueue " + url, "pause " + url } << false << true;
        QTest::newRow("two: the second takes the first back") << 2 << QStringList { "enqueue " + url } << true << false;
    }

    void aSavePressDuringTheEnqueueIsKept()
    {
        QFETCH(int, pressesDuringEnqueue);
        QFETCH(QStringList, downloadCalls);
        QFETCH(bool, downloading);
        QFETCH(bool, paused);

        Fixture fixture;
        fixture.hooks.disclaimerShown = true;
        fixture.hooks.acceptEnqueue = true;
        // The hook's delay runs on the fixture's clock, so the enqueue stays pending until the
        // test advances it by the same three seconds.
        fixture.hooks.clock = &fixture.clock;
        fixture.hooks.enqueueDelay = 3s;
        PlayerScreenState state(movieArgs(), fixture.services());
        state.onStart();
        waitForOpen(fixture);

        // Kept and not awaited: waiting here would block, as the clock only moves further down.
        // The state shows downloading at once, before the hook has answered.
        auto first = state.recordCurrentStream();
        QVERIFY(state.offline().downloading);
        for (int i = 0; i < pressesDuringEnqueue; ++i)
            waitForTask(state.recordCurrentStream());
        // Each press turns the wish over, so an odd number leaves it paused: one press gives true,
        // two give false again.
        QCOMPARE(state.offline().downloadPaused, pressesDuringEnqueue % 2 == 1);
        fixture.clock.advance(3s);
        waitForTask(std::move(first));

        // The hooks also record calls such as installRemote, so only enqueue and pause are kept,
        // in the order they came.
        QStringList calls;
        for (const QString& call : std::as_const(fixture.hooks.calls)) {
            if (call.startsWith(QLatin1String("enqueue ")) || call.startsWith(QLatin1String("pause ")))
                calls << call;
        }
        QCOMPARE(calls, downloadCalls);
        QCOMPARE(state.offline().downloading, downloading);
        QCOMPARE(state.offline().downloadPaused, paused);
    }

    // The display stays awake exactly while the player plays with its window in the foreground; going to the
    // background pauses the player, and coming back does not resume it.
    void theDisplayStaysAwakeWhilePlayingInTheForeground()
    {
        Fixture fixture;
        // Declared before the state, which still calls uninhibit when it is disposed.
        RecordingScreenSaver screenSaver;
        PlayerServices services = fixture.services();
        services.screenSaver = &screenSaver;
        PlayerScreenState state(movieArgs(), services);
        state.onStart();
        waitForOpen(fixture);
        // Opening an item is not enough to hold the display awake; that waits for the player to
        // report playing.
        QVERIFY(screenSaver.calls.isEmpty());

        fixture.fake->reportPlaying(true);
        QCOMPARE(screenSaver.calls, QStringList({ "inhibit" }));
        fixture.fake->reportPlaying(false);
        fixture.fake->reportPlaying(true);
        QCOMPARE(screenSaver.calls, QStringList({ "inhibit", "uninhibit", "inhibit" }));

        fixture.fake->reportDuration(100min);
        fixture.fake->reportPosition(5min);
        fixture.fake->reportPosition(5min + 3s); // not yet saved: under 10 s from the last save
        // Releases the display and saves the position at once, without waiting for the ten-second
        // step. The pause goes through the event loop and is awaited.
        state.session().setInBackground(true);
        QCOMPARE(screenSaver.calls.last(), QStringLiteral("uninhibit"));
        QTRY_COMPARE(fixture.fake->commands.last(), QStringLiteral("pause"));
        // The position from the last report, 5 * 60000 + 3000 = 303000 ms, and not the 300000 of
        // the earlier save.
        QCOMPARE(fixture.history.loadAll().value(0).positionMs, qint64(5 * 60'000 + 3'000));
        fixture.fake->reportPlaying(false);
        // Counted before the return to the foreground: an equal count afterwards shows that no
        // play command was sent.
        const int commands = fixture.fake->commands.size();
        state.session().setInBackground(false);
        QCOMPARE(fixture.fake->commands.size(), commands);
        QCOMPARE(screenSaver.calls, QStringList({ "inhibit", "uninhibit", "inhibit", "uninhibit" }));

        fixture.fake->reportPlaying(true);
        // Closed while playing, so the hold taken by the last report has to be released by dispose
        // itself.
        state.dispose();
        QCOMPARE(
            screenSaver.calls, QStringList({ "inhibit", "uninhibit", "inhibit", "uninhibit", "inhibit", "uninhibit" }));
    }

    void exitSavesThenAsksToClose()
    {
        Fixture fixture;
        PlayerScreenState state(movieArgs(), fixture.services());
        QSignalSpy close(&state, &PlayerScreenState::closeRequested);
        state.onStart();
        waitForOpen(fixture);
        // The task is held without waiting because it stays pending until the clock has moved 100
        // ms. The close request must not come before that.
        auto exiting = state.session().exitPlayer();
        QVERIFY(close.isEmpty());
        fixture.clock.advance(100ms);
        QTRY_COMPARE_WITH_TIMEOUT(close.size(), 1, 5000);
        waitForTask(std::move(exiting));
    }
};

// Needs an event loop for the queued work but no window system, so the tests also run without a
// display.
QTEST_GUILESS_MAIN(TestPlayerScreenState)
#include "tst_PlayerScreenState.moc"
