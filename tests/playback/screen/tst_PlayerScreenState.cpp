/*
 * Drives a real PlayerScreenState with a fake player, a hand-moved clock, in-memory preferences
 * and hooks that write down their calls, so that the order of its outside effects can be compared
 * as plain strings. Each test builds a Fixture, hands its services() to the state and calls
 * onStart(). The player is created before onStart() returns, while the opening of the item may
 * finish later on the event loop, hence the waits. Reports sent through the fake then play the
 * part of the real player. The Fixture has to be declared before the state, because the services
 * hold raw pointers into it.
 */
#include "core/log/AppLog.h"
#include "core/sources/PlaylistClient.h"
#include "platform/PreferenceStore.h"
#include "playback/screen/PlayerHooks.h"
#include "playback/screen/PlayerScreenState.h"
#include "support/FakeClock.h"
#include "support/FakePlayerBackend.h"
#include "support/TaskWait.h"

#include <QCoroTask>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

// Lets the optional travel through QVariant as a column of a data table, where an empty one stands
// for "no stream id".
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Records what the player asks of the other subsystems.
class RecordingHooks : public PlayerHooks
{
public:
    // One list for all hooks, in the order of the calls, so a test can check the order between
    // different hooks and not just that each was called.
    QStringList calls;
    // Set by a test before onStart(), since the state asks isCasting() on its own while it opens
    // the item.
    bool casting = false;

    // QCoro tasks start at once and this one never waits, so it is finished when the caller gets
    // it. The first test relies on that: it compares the calls directly after onStart(), without a
    // turn of the event loop.
    QCoro::Task<> disposeLanguageProbePlayer() override
    {
        calls << "disposeProbe";
        co_return;
    }
    void installRemoteCommandHandler(PlayerScreenState&) override { calls << "installRemote"; }
    void restoreDefaultRemoteCommandHandler() override { calls << "restoreRemote"; }
    bool isCasting() const override { return casting; }
    QCoro::Task<> recastCurrentItem(PlayQueueItem item, QString url, QString title, bool live) override
    {
        // The item's own title and the separate title argument are both kept, the second in
        // quotes, because they can differ. One arg() call with all texts also fills the places in
        // a single pass, so a "%1" inside a URL would not be replaced by a later text.
        calls << QStringLiteral("recast %1 %2 \"%3\" %4")
                     .arg(item.title, url, title, QString::fromLatin1(live ? "live" : "vod"));
        co_return;
    }
    QMetaObject::Connection watchDownloadProgress(PlayerScreenState&) override
    {
        // The default connection is not attached to anything, so no download progress reaches the
        // state in these tests.
        calls << "watchDownloads";
        return {};
    }
};

// A client whose short guide answers from a list, counting the questions.
class GuideClient : public PlaylistClient
{
public:
    GuideClient()
        : PlaylistClient(PlaylistConfig {}, Services {})
    {
    }
    QCoro::Task<EpgProgramList> getShortEpg(qint64 streamId, int limit) override
    {
        // Noted as "stream/limit", so a question for stream 9 with a limit of 2 becomes "9/2". The
        // limit is only recorded; the list is returned whole.
        asked << QStringLiteral("%1/%2").arg(streamId).arg(limit);
        co_return programs;
    }
    QStringList asked;
    EpgProgramList programs;
};

// Owns everything the services point to. The pointers and the lambda's captured this need it to
// stay at its address and to outlive the state, which declaring it first in a test guarantees, as
// locals are destroyed in reverse order.
struct Fixture
{
    PreferenceStore preferences; // in memory
    FakeClock clock;
    RecordingHooks hooks;
    // Null until the state has created its player, and null again once that player is destroyed.
    // The state owns the object; this only watches it, which is how tests see that dispose()
    // really deleted it.
    QPointer<FakePlayerBackend> fake;
    QList<MpvOption> createdWith;

    PlayerScreenState::Services services()
    {
        PlayerScreenState::Services services;
        services.preferences = &preferences;
        services.clock = &clock;
        services.hooks = &hooks;
        services.createBackend = [this](const QList<MpvOption>& options) {
            createdWith = options;
            auto backend = std::make_unique<FakePlayerBackend>();
            // The address is taken before ownership leaves with the return. A second creation
            // would replace both the options and the watched player, so the fixture shows the
            // latest one.
            fake = backend.get();
            return backend;
        };
        return services;
    }

    // Searches to the end of the list instead of stopping at the first match: "hr-seek" given as
    // "yes" and later as "no" yields "no". A name that was not passed yields an empty string, so
    // it fails a comparison with a real value.
    QString optionValue(const QString& name) const
    {
        QString value;
        for (const MpvOption& option : createdWith) {
            if (option.name == name)
                value = option.value; // the last one counts, as libmpv applies them in order
        }
        return value;
    }
};

// Fills in just a title and a URL, so the other fields keep their defaults and a test sets only
// what it is about. The default path contains /movie/ and therefore counts as on demand.
PlayerScreenArgs movieArgs(const QString& url = QStringLiteral("http://host/movie/u/p/1234.mp4"))
{
    PlayerScreenArgs args;
    args.title = QStringLiteral("The Movie");
    args.url = url;
    return args;
}

// Waits until the started item's open went through the (fake) player.
void waitForOpen(Fixture& fixture, int count = 1)
{
    // The pointer is checked first because it is null until the player exists. The blank after
    // "open" ties the match to the command, which is written as "open <url>".
    QTRY_VERIFY_WITH_TIMEOUT(fixture.fake && fixture.fake->commands.filter("open ").size() >= count, 5000);
}

} // namespace

// A slot whose name ends in _data fills the table for the slot without that ending, which then
// runs once per row. Fixtures are local to a test, so preferences, clock and player do not carry
// over; the log is shared by the whole process.
class TestPlayerScreenState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each row. Without it, log lines of earlier tests would
    // upset the test that expects exactly one "play" line.
    void init() { AppLog::reset(); }
    void cleanupTestCase() { AppLog::reset(); }

    void startsInOrderAndOpensTheStartItem()
    {
        Fixture fixture;
        PlayerScreenState state(movieArgs(), fixture.services());
        // The spy has to be connected before onStart(), because the signal is emitted during that
        // call.
        QSignalSpy created(&state, &PlayerScreenState::playerCreated);
        state.onStart();

        // Checked without any wait, so the player and all three hook calls must be done by the
        // time onStart() returns. The language probe's player goes first, before the screen takes
        // over the remote commands.
        QCOMPARE(created.size(), 1);
        QCOMPARE(fixture.hooks.calls, QStringList({ "disposeProbe", "installRemote", "watchDownloads" }));
        waitForOpen(fixture);
        // Stopped first, then opened, and nothing else for a plain item at full volume.
        QCOMPARE(fixture.fake->commands, QStringList({ "stop", "open http://host/movie/u/p/1234.mp4" }));
        // Still loading after the open, as the fake has not yet reported a moving position.
        QVERIFY(state.loading);
        QVERIFY(!state.hasError);
        // No queue: a queue of one item made from the screen's own fields.
        QCOMPARE(state.queue.size(), 1);
        QCOMPARE(state.currentItem().title, QStringLiteral("The Movie"));
        QVERIFY(!state.isLive());
        QVERIFY(state.freezeTimer && state.freezeTimer->isActive());

        // The state is still in scope here, so the vanished player is the work of dispose() and
        // not of the destructor. Handing back the remote commands must be the last hook call.
        state.dispose();
        QVERIFY(fixture.fake.isNull());
        QCOMPARE(fixture.hooks.calls.last(), QStringLiteral("restoreRemote"));
    }

    void configurationFollowsTheScreensKind_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<qint64>>("liveStreamId");
        // In MiB, with -1 meaning that nothing is stored. The expected creation buffer is in
        // bytes: 64 * 1024 * 1024 = 67108864, and the default of 32 MiB gives 33554432.
        QTest::addColumn<qint64>("storedBufferMb");
        QTest::addColumn<QString>("creationBuffer");
        QTest::addColumn<QString>("hrSeek");

        QTest::newRow("on demand, default buffer")
            << "http://h/movie/u/p/1.mp4" << std::optional<qint64>() << qint64(-1) << "33554432"
            << "yes";
        QTest::newRow("on demand, 64 MiB buffer")
            << "http://h/movie/u/p/1.mp4" << std::optional<qint64>() << qint64(64) << "67108864"
            << "yes";
        // The stored 64 is ignored for live: the result stays at 33554432, the same as without a
        // setting.
        QTest::newRow("live keeps 32 MiB")
            << "http://h/live/u/p/9.ts" << std::optional<qint64>(9) << qint64(64) << "33554432"
            << "no";
        QTest::newRow("live by its URL alone")
            << "http://h/live/u/p/9.ts" << std::optional<qint64>() << qint64(64) << "33554432"
            << "no";
        // The path has no /live/ in it, so the stream id must be enough by itself.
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
        // For -1 the key is left out entirely rather than stored as -1, so the state has to fall
        // back on its default.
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
        // Either sign makes the screen live: a stream id, or /live/ in the URL. The two "alone"
        // rows each cover one half of this condition.
        QCOMPARE(state.isLive(), liveStreamId.has_value() || url.contains("/live/"));
    }

    void settingsAreReadBeforeThePlayer_data()
    {
        // The settings are QVariants so that an invalid one can mean "never stored", which differs
        // from a stored 0 or false.
        QTest::addColumn<QVariant>("storedVolume");
        QTest::addColumn<QVariant>("settingsAutoplay");
        QTest::addColumn<QVariant>("playerAutoplay");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("lastAudible");
        QTest::addColumn<QStringList>("volumeCommands");
        QTest::addColumn<bool>("autoplay");

        QTest::newRow("defaults") << QVariant() << QVariant() << QVariant() << 100.0 << 100.0 << QStringList() << true;
        QTest::newRow("150 plays at 100")
            << QVariant(150.0) << QVariant() << QVariant() << 100.0 << 100.0 << QStringList() << true;
        // Zero is a valid stored volume, but it must not become the last audible one, or unmuting
        // would return to silence. Full volume sends no command, so only this row and the one with
        // 60 expect any.
        QTest::newRow("0 plays muted, unmute gives 100")
            << QVariant(0.0) << QVariant() << QVariant() << 0.0 << 100.0 << QStringList({ "volume 0" }) << true;
        QTest::newRow("60 is set on the player")
            << QVariant(60.0) << QVariant() << QVariant() << 60.0 << 60.0 << QStringList({ "volume 60" }) << true;
        // One setting: the player's own switch decides, and without it the default (on) holds.
        QTest::newRow("settings switch off alone")
            << QVariant() << QVariant(false) << QVariant() << 100.0 << 100.0 << QStringList() << true;
        // The settings value is on and the player's is off, so a result of off shows that the
        // first cannot override the second.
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
        // The volume command may come after the open, so waitForOpen() is not enough. For rows
        // that expect none the count matches at once, and the comparison of the texts below still
        // has to find an empty list.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.fake->commands.filter("volume").size(), volumeCommands.size(), 5000);

        QCOMPARE(state.volume, volume);
        QCOMPARE(state.lastAudibleVolume, lastAudible);
        QCOMPARE(fixture.fake->commands.filter("volume"), volumeCommands);
        QCOMPARE(state.autoplayNext, autoplay);
        QCOMPARE(state.skipSeconds, 30);
    }

    void aQueueStartsAtItsIndexAndPlaysTheNextItemFresh()
    {
        Fixture fixture;
        PlayerScreenArgs args = movieArgs();
        args.queue = QList<PlayQueueItem> {
            { "Show - Show - S01E01", "http://h/series/u/p/11.mkv", "", 5 },
            { "Show - S01E02", "http://h/series/u/p/12.mkv", "", 5 },
        };
        // Starting at the second item shows that the index is honoured; index 0 would look the
        // same as a state that ignores it.
        args.startIndex = 1;
        args.seriesId = 5;
        args.resumePositionMs = 42'000;
        PlayerScreenState state(args, fixture.services());
        state.onStart();
        waitForOpen(fixture);
        QCOMPARE(state.queueIndex, 1);
        QCOMPARE(state.resumePositionMs, qint64(42'000));
        QCOMPARE(fixture.fake->commands.last(), QStringLiteral("open http://h/series/u/p/12.mkv"));

        // A track chosen on one item does not follow to the next: the open starts at "auto".
        waitForTask(fixture.fake->setAudioTrack(TrackDescription { "2", std::nullopt, "fre" }));
        QCOMPARE(fixture.fake->currentAudioTrack().id, QStringLiteral("2"));
        // From here to errorMessage the state is filled with leftovers of the old item. playItem()
        // has to clear them, except attempts, which is checked separately at the end.
        fixture.fake->reportPosition(5s);
        state.attempts = 3;
        state.stallReconnects = 4;
        state.audioForcedNull = true;
        state.hasError = true;
        state.errorMessage = "old";
        // currentItem() follows queueIndex, so the index is moved first; playItem() then receives
        // the URL of S01E01.
        state.queueIndex = 0;
        waitForTask(state.playItem(state.currentItem().url));
        QCOMPARE(fixture.fake->commands.last(), QStringLiteral("open http://h/series/u/p/11.mkv"));
        QCOMPARE(fixture.fake->currentAudioTrack().id, QStringLiteral("auto"));
        QCOMPARE(fixture.fake->currentSubtitleTrack().id, QStringLiteral("auto"));
        QVERIFY(state.loading);
        QVERIFY(!state.hasError);
        QVERIFY(state.errorMessage.isEmpty());
        QCOMPARE(state.stallReconnects, 0);
        QVERIFY(!state.audioForcedNull);
        // Next and previous clear the retry count; opening an item does not.
        QCOMPARE(state.attempts, 3);
    }

    void playItemLogsTheAddressWithoutCredentials()
    {
        Fixture fixture;
        // The two path parts between /live/ and the file name are the account's, and they are what
        // the log must mask.
        PlayerScreenArgs args = movieArgs("http://host/live/alice/s3cret/77.ts");
        args.title = "News";
        args.liveStreamId = 77;
        PlayerScreenState state(args, fixture.services());
        state.onStart();
        waitForOpen(fixture);
        // The preference is awaited because it may be written after the open. It holds the
        // complete args.url, unlike the log line checked next.
        QTRY_COMPARE_WITH_TIMEOUT(
            fixture.preferences.getString("last_live_channel_url"), std::optional<QString>(args.url), 5000);
        QCOMPARE(fixture.preferences.getString("last_live_channel_name"), std::optional<QString>("News"));

        const QStringList lines = AppLog::logLines().filter("[player] play ");
        QCOMPARE(lines.size(), 1);
        // Only the end of the line is compared, which leaves open what the log puts in front. Both
        // account parts become ***, while host, kind and file name stay readable.
        QVERIFY2(lines.first().endsWith(QStringLiteral("play \"News\" url=http://host/live/***/***/77.ts")),
            qPrintable(lines.first()));
        QVERIFY(!AppLog::memoryText().contains("s3cret"));
        QVERIFY(!AppLog::memoryText().contains("alice"));
    }

    void anOnDemandItemLeavesTheLastChannel()
    {
        Fixture fixture;
        fixture.preferences.setString("last_live_channel_url", "http://h/live/u/p/1.ts");
        PlayerScreenState state(movieArgs(), fixture.services());
        state.onStart();
        waitForOpen(fixture);
        // Plays the item once more and waits for the whole task, so a write to the preference
        // after the open would have happened before the comparison.
        waitForTask(state.playItem(state.currentItem().url));
        QCOMPARE(
            fixture.preferences.getString("last_live_channel_url"), std::optional<QString>("http://h/live/u/p/1.ts"));
    }

    void whileCastingTheItemGoesToTheReceiverAndTheLocalPlayerIsMuted()
    {
        Fixture fixture;
        fixture.hooks.casting = true;
        PlayerScreenArgs args = movieArgs("http://h/series/u/p/12.mkv");
        args.title = "Show - Show - S01E02";
        PlayerScreenState state(args, fixture.services());
        state.onStart();
        waitForOpen(fixture);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.hooks.calls.filter("recast").size(), 1, 5000);
        // The queue item keeps its raw title, while the title sent along for display has lost the
        // repeated "Show". The local player opens the item as well, and the volume 0 that silences
        // it comes last.
        QCOMPARE(fixture.hooks.calls.filter("recast").first(),
            QStringLiteral("recast Show - Show - S01E02 http://h/series/u/p/12.mkv \"Show - S01E02\" vod"));
        QCOMPARE(fixture.fake->commands.last(), QStringLiteral("volume 0"));
    }

    void aRefusedSchemeNeverReachesThePlayer()
    {
        Fixture fixture;
        PlayerScreenState state(movieArgs("fd://3"), fixture.services());
        state.onStart();
        // waitForOpen() cannot be used, as no open may ever arrive; the error flag is the sign
        // that the start has come to its end. Other commands to the player are not ruled out here,
        // only an open.
        QTRY_VERIFY_WITH_TIMEOUT(state.hasError, 5000);
        QVERIFY(!state.loading);
        QVERIFY(fixture.fake->commands.filter("open").isEmpty());
    }

    void loadingFollowsWhatThePlayerReports()
    {
        Fixture fixture;
        PlayerScreenState state(movieArgs(), fixture.services());
        QSignalSpy changed(&state, &PlayerScreenState::changed);
        state.onStart();
        waitForOpen(fixture);
        QVERIFY(state.loading);

        // The position moving on ends the loading.
        fixture.fake->reportPosition(400ms);
        QVERIFY(!state.loading);
        // The time comes from the fake clock, which has not moved yet, so the buffering report
        // that follows falls 0 ms after the last advance.
        QCOMPARE(state.lastPositionAdvanceMs, fixture.clock.nowMs());

        // A buffering report right after the picture moved shows nothing; later it does.
        fixture.fake->reportBuffering(true);
        QVERIFY(!state.loading);
        // Buffering is switched off first so that the next report is a real change. Two points are
        // fixed by this test: at 0 ms after the picture moved the report is ignored, at 1500 ms it
        // shows.
        fixture.fake->reportBuffering(false);
        fixture.clock.advance(1500ms);
        fixture.fake->reportBuffering(true);
        QVERIFY(state.loading);
        fixture.fake->reportPlaying(true);
        QVERIFY(!state.loading);
        QVERIFY(state.playing);

        // A failed load shows its text; a later start clears it.
        fixture.fake->reportError("Failed to open stream.");
        QVERIFY(state.hasError);
        QCOMPARE(state.errorMessage, QStringLiteral("Failed to open stream."));
        // A lower bound, not an exact count: loading went off, on and off again, and the error
        // makes four.
        QVERIFY(changed.size() >= 4);

        // Nothing reported after the screen closed reaches it.
        QPointer<FakePlayerBackend> fake = fixture.fake;
        // Taken just before dispose(), so the equal count afterwards means that closing announces
        // no change of its own.
        const int rebuilds = int(changed.size());
        state.dispose();
        QVERIFY(fake.isNull());
        QCOMPARE(changed.size(), rebuilds);
    }

    void nowNextIsAskedOnceForALiveChannelWithAClient()
    {
        Fixture fixture;
        auto client = std::make_shared<GuideClient>();
        EpgProgram now;
        now.title = "Morning";
        client->programs = { now };
        PlayerScreenArgs args = movieArgs("http://h/live/u/p/9.ts");
        args.liveStreamId = 9;
        args.client = client;
        PlayerScreenState state(args, fixture.services());
        state.onStart();
        QTRY_COMPARE_WITH_TIMEOUT(state.nowNext.size(), 1, 5000);
        QCOMPARE(state.nowNext.first().title, QStringLiteral("Morning"));
        // The start has already asked once; this second call must end without a new question. The
        // single entry "9/2" covers both calls: stream 9, two programmes.
        waitForTask(state.loadNowNext());
        QCOMPARE(client->asked, QStringList({ "9/2" }));
        QVERIFY(state.nowNextLoaded);
    }

    void exitSavesThenAsksToClose()
    {
        Fixture fixture;
        PlayerScreenState state(movieArgs(), fixture.services());
        QSignalSpy close(&state, &PlayerScreenState::closeRequested);
        state.onStart();
        waitForOpen(fixture);
        // The task is kept rather than awaited so the moment in between can be checked: the
        // request to close must not have gone out when exitPlayer() returns. The clock is then
        // moved by 100 ms before the signal is awaited.
        auto exiting = state.exitPlayer();
        QVERIFY(close.isEmpty());
        fixture.clock.advance(100ms);
        QTRY_COMPARE_WITH_TIMEOUT(close.size(), 1, 5000);
        // Tasks can only be moved, not copied. Waiting for the end here keeps the coroutine from
        // outliving the state and the fixture it works on.
        waitForTask(std::move(exiting));
    }
};

// Gives the tests an application object with an event loop, which the waits need, but no display.
// The moc include below is needed because a class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(TestPlayerScreenState)
#include "tst_PlayerScreenState.moc"
