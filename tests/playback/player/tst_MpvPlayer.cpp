/*
 * Runs a real MpvPlayer on libmpv with null outputs, against local media and a scripted HTTP
 * server, and checks what it reports. Each test makes its own player, hands an address to open()
 * and runs the returned task with waitForTask. Tracks, sizes and the playing state are then
 * polled, because they arrive through the event loop and may lag behind the finished task. Signal
 * spies are connected before the open they observe, so that an early emission is counted too.
 */
#include "platform/AppException.h"
#include "playback/player/MpvPlayer.h"
#include "playback/player/PlayerOptions.h"
#include "playback/tracks/TrackNaming.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"

#include <QCoroTask>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The build supplies the directory as a string literal, which the compiler joins with the file
// name inside QStringLiteral. It has to stay a literal: a variable could not be joined this way.
const QString movie = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");
// Written as UTF-8 bytes, so the expected labels do not depend on the source file's encoding. The
// space after the last escape also ends it; a hex digit there would be read as part of the escape.
const QString middleDot = QString::fromUtf8(" \xC2\xB7 ");

// The additions follow the screen options, and extra comes last, so where a name occurs twice the
// test's own value is the later one.
std::unique_ptr<MpvPlayer> makePlayer(const QList<MpvOption>& extra = {})
{
    // On demand, with a buffer setting of 32 MiB.
    QList<MpvOption> options = PlayerOptions::screenOptions(false, 32);
    // The null outputs need neither a window nor a sound device, yet the null audio output keeps
    // playback at normal speed, which the position checks rely on. Software decoding keeps the
    // result independent of the graphics hardware.
    options << MpvOption { "vo", "null" } << MpvOption { "ao", "null" } << MpvOption { "hwdec", "no" } << extra;
    return std::make_unique<MpvPlayer>(options);
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot ending in _data
// fills the table for the slot of the same name without the ending, which then runs once per row.
class TestMpvPlayer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void playsTheMovieWithNamedTracks()
    {
        auto player = makePlayer();
        waitForTask(player->open(movie));

        // Five entries are three tracks of the file behind two fixed ones, automatic and none.
        // Index 3 is therefore the file's second track, with id 2.
        QTRY_COMPARE_WITH_TIMEOUT(player->tracks().audio.size(), 5, 10000);
        const TrackLists tracks = player->tracks();
        QCOMPARE(tracks.audio.at(0), TrackDescription::automatic());
        QCOMPARE(tracks.audio.at(1), TrackDescription::none());
        QCOMPARE(tracks.audio.at(3), (TrackDescription { "2", "vff", "fre" }));
        // Two tracks would both read "English", so they are numbered in list order. The title
        // "vff" becomes the second half of the French label. Five entries give four labels, so a
        // label's index is not the index of its track.
        QCOMPARE(labelAudioTracks(tracks.audio).labels,
            QStringList({ "Default", "English (1)", "French" + middleDot + "French (France)", "English (2)" }));
        QCOMPARE(tracks.subtitle.size(), 4);
        QCOMPARE(labelSubtitleTracks(tracks.subtitle).labels, QStringList({ "English" + middleDot + "SDH", "French" }));

        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        // Only the width is polled. The height is read straight after it, so the player has to
        // have both by the time it reports the width.
        QTRY_COMPARE_WITH_TIMEOUT(player->videoWidth(), std::optional<int>(320), 10000);
        QCOMPARE(player->videoHeight(), std::optional<int>(240));
        QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 9s, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 300ms, 10000);
        // No track was chosen here: the current track is the one libmpv picked, under its real id,
        // and not the automatic entry.
        QCOMPARE(player->currentAudioTrack().id, QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(!player->audioDevices().isEmpty(), 10000);
        QCOMPARE(player->audioDevices().first().name, QStringLiteral("auto"));
    }

    void pauseIsNotPlaying()
    {
        auto player = makePlayer();
        waitForTask(player->open(movie));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        waitForTask(player->pause());
        // The end of the pause task is not taken as proof that the state has followed, hence the
        // polling after both pause and play.
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 10000);
        waitForTask(player->play());
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
    }

    // A player made paused (one that only reads a stream's tracks) reads them without playing: playing would
    // fetch the stream for nothing.
    void aPlayerMadePausedReadsTracksWithoutPlaying()
    {
        // Given at creation and not through pause(), so there is no moment after the open in which
        // the player could run.
        auto player = makePlayer({ MpvOption { "pause", "yes" } });
        waitForTask(player->open(movie));
        QTRY_COMPARE_WITH_TIMEOUT(player->tracks().audio.size(), 5, 10000);
        // That something does not happen cannot be polled for. The half second gives an unwanted
        // start time to show up as a moved position.
        QTest::qWait(500);
        QVERIFY(!player->isPlaying());
        QVERIFY(player->position() < 100ms);
    }

    void anItemWaitsInFrontOfItsDecodersUntilTheVideoTargetIsReady()
    {
        auto player = makePlayer();
        player->holdVideoUntilTargetReady();
        QSignalSpy started(player.get(), &PlayerBackend::loadStarted);
        // A QCoro task starts running when it is called, so the open is under way although it is
        // not awaited yet. Awaiting it at this point could block, since the target is reported
        // ready only further down.
        QCoro::Task<> opening = player->open(movie);
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);
        // Opened, it waits for the view: no picture size, nothing plays.
        QTest::qWait(400);
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->videoWidth(), std::optional<int>());

        player->videoTargetReady();
        // A task can be moved but not copied.
        waitForTask(std::move(opening));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(player->videoWidth(), std::optional<int>(320), 10000);
        // Once is enough: the next item does not wait.
        waitForTask(player->open(movie));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
    }

    void completesAndKeepsTheLastPosition()
    {
        auto player = makePlayer();
        QSignalSpy completed(player.get(), &PlayerBackend::completed);
        waitForTask(player->open(movie));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        // Jumps close to the end of the roughly ten-second movie, so the test need not play it
        // through. The check below asks for more than 9 s and not 9.5 s, which leaves room for a
        // seek landing a little early.
        waitForTask(player->seek(9500ms));
        QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, 10000);
        QVERIFY(!player->isPlaying());
        // The file is gone, its position is not: the completion check compares it with the length.
        QVERIFY2(player->position() > 9s, qPrintable(QString::number(player->position().count())));
    }

    void aNewItemStartsWithAutomaticTracks()
    {
        auto player = makePlayer();
        waitForTask(player->open(movie));
        QTRY_COMPARE_WITH_TIMEOUT(player->tracks().audio.size(), 5, 10000);
        // Index 3 is the track with id 2, after the two fixed entries. It differs from the
        // automatic pick, id 1, so a lost choice shows.
        waitForTask(player->setAudioTrack(player->tracks().audio.at(3)));
        waitForTask(player->setSubtitleTrack(TrackDescription::none()));
        QTRY_COMPARE_WITH_TIMEOUT(player->currentAudioTrack().id, QStringLiteral("2"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentSubtitleTrack().id, QStringLiteral("no"), 10000);

        // A reconnect to the same item keeps the choice.
        waitForTask(player->open(movie, true));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        // Waits until the reopened file has really played on. Read too early, the id could still
        // be the one from before the reopen.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 200ms, 10000);
        QCOMPARE(player->currentAudioTrack().id, QStringLiteral("2"));

        // The next item does not inherit it.
        waitForTask(player->open(movie));
        QTRY_COMPARE_WITH_TIMEOUT(player->currentAudioTrack().id, QStringLiteral("1"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentSubtitleTrack().id, QStringLiteral("1"), 10000);
    }

    void aRefusedStreamGivesOneErrorWithoutItsAddress()
    {
        ScriptedHttpServer server;
        // Answers whatever path is asked for, so repeated requests meet the same refusal.
        server.setDefaultAnswer(ScriptedAnswer::withStatus(503, "unavailable"));
        auto player = makePlayer();
        QSignalSpy errors(player.get(), &PlayerBackend::errorOccurred);
        // Collected only to explain a failure: the lines are printed if the error text is not the
        // expected one.
        QStringList logLines;
        connect(player.get(), &PlayerBackend::logMessage, this,
            [&logLines](const QString& prefix, const QString& level, const QString& text) {
                logLines << prefix + "/" + level + ": " + text;
            });
        // The path carries the word "secret", which makes an address leaking into the error text
        // easy to detect.
        waitForTask(player->open(server.url("/live/user/secret/1.ts").toString()));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);

        const QString text = errors.at(0).at(0).toString();
        QVERIFY2(
            text.contains("Failed to open") && text.contains("503"), qPrintable(text + "\n" + logLines.join("\n")));
        QCOMPARE(text, QStringLiteral("Failed to open. (HTTP error 503)"));
        QVERIFY2(!text.contains("secret") && !text.contains("127.0.0.1"), qPrintable(text));
        // The number of requests is left open, as the network layer may try more than once. Each
        // of them must still carry the unchanged path and the configured user agent.
        QVERIFY(server.requestCount() > 0);
        for (const auto& request : server.requests()) {
            QCOMPARE(request.path, QStringLiteral("/live/user/secret/1.ts"));
            QCOMPARE(QString::fromUtf8(request.userAgent()), PlayerOptions::userAgent());
        }

        // The player stays usable, and the failure stays one text.
        waitForTask(player->open(movie));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        // Checked after another item has played, so a late second error from the refused stream
        // would be counted here.
        QCOMPARE(errors.size(), 1);
    }

    void playsALiveStreamOverHttpWithItsUserAgent()
    {
        QFile live(QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts"));
        QVERIFY(live.open(QIODevice::ReadOnly));
        ScriptedHttpServer server;
        server.enqueue("/live/u/p/7.ts", ScriptedAnswer { .body = live.readAll(), .contentType = "video/mp2t" });
        auto player = makePlayer();
        QSignalSpy errors(player.get(), &PlayerBackend::errorOccurred);
        waitForTask(player->open(server.url("/live/u/p/7.ts").toString()));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 300ms, 10000);
        QCOMPARE(player->videoWidth(), std::optional<int>(320));
        // A request must exist before lastRequest() is dereferenced; the position checked above
        // could not have moved without one.
        QCOMPARE(QString::fromUtf8(server.lastRequest()->userAgent()), PlayerOptions::userAgent());
        QCOMPARE(errors.size(), 0);
    }

    void playsAnHlsPlaylistOverHttp()
    {
        // The protocol whitelist must still let the playlist open its segments.
        ScriptedHttpServer server;
        // Maps the request path onto the media directory, so /hls/index.m3u8 is read from
        // hls/index.m3u8 there. A name that is not on disk is answered with 404.
        server.setHandler("/hls/*", [](const RecordedRequest& request) {
            QFile file(QStringLiteral(KELVORA_TEST_MEDIA_DIR) + request.path);
            if (!file.open(QIODevice::ReadOnly))
                return ScriptedAnswer::withStatus(404);
            const bool playlist = request.path.endsWith(".m3u8");
            return ScriptedAnswer { .body = file.readAll(),
                .contentType = playlist ? "application/vnd.apple.mpegurl" : "video/mp2t" };
        });
        auto player = makePlayer();
        QSignalSpy errors(player.get(), &PlayerBackend::errorOccurred);
        waitForTask(player->open(server.url("/hls/index.m3u8").toString()));
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 300ms, 10000);
        // Shows that a segment was fetched and not just the playlist.
        QVERIFY(server.requestCount("/hls/segment000.ts") > 0);
        // Segments are opened from within the playlist and not by open(), so the user agent has to
        // be carried over to them as well.
        for (const auto& request : server.requests())
            QCOMPARE(QString::fromUtf8(request.userAgent()), PlayerOptions::userAgent());
        QCOMPARE(errors.size(), 0);
    }

    void aStalledStreamIsBufferingAndNotPlaying()
    {
        QFile live(QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts"));
        QVERIFY(live.open(QIODevice::ReadOnly));
        ScriptedHttpServer server;
        // About two seconds of the stream, then silence on an open connection.
        server.enqueue("/live/u/p/8.ts",
            ScriptedAnswer { .body = live.readAll(), .contentType = "video/mp2t", .stallAfterBytes = 220'000 });
        auto player = makePlayer();
        QSignalSpy buffering(player.get(), &PlayerBackend::bufferingChanged);
        waitForTask(player->open(server.url("/live/u/p/8.ts").toString()));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        // Allows more time than the other waits, because the player first plays out the two
        // seconds or so it has received.
        QTRY_VERIFY_WITH_TIMEOUT(player->isBuffering(), 15000);
        // Not polled: as soon as buffering is reported, playing must already be false.
        QVERIFY(!player->isPlaying());
        // The first change reported has to be the start of buffering, not a "false" sent while the
        // stream opens.
        QCOMPARE(buffering.first().first().toBool(), true);
    }

    void unsafeAddressesNeverReachThePlayer_data()
    {
        QTest::addColumn<QString>("url");
        // Forms that libmpv itself understands: an inherited descriptor, an edit list naming
        // another file, a wrapper around libavformat's own protocols, and standard input.
        QTest::newRow("file descriptor") << "fd://0";
        QTest::newRow("edit list") << "edl://%10%/etc/passwd";
        QTest::newRow("lavf passthrough") << "lavf://concat:/etc/passwd";
        QTest::newRow("standard input") << "-";
    }

    void unsafeAddressesNeverReachThePlayer()
    {
        QFETCH(QString, url);
        auto player = makePlayer();
        QSignalSpy errors(player.get(), &PlayerBackend::errorOccurred);
        QSignalSpy logs(player.get(), &PlayerBackend::logMessage);
        waitForTask(player->open(url));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
        // No reason in brackets, unlike the HTTP failure above, where the status is added.
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Failed to open."));
        // Just the two fixed entries, automatic and none: no tracks of a file were read.
        QCOMPARE(player->tracks().audio.size(), 2);
    }

    void aMissingFileIsOneError()
    {
        auto player = makePlayer();
        QSignalSpy errors(player.get(), &PlayerBackend::errorOccurred);
        QSignalSpy completed(player.get(), &PlayerBackend::completed);
        waitForTask(player->open(QStringLiteral(KELVORA_TEST_MEDIA_DIR "/missing.mkv")));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
        waitForTask(player->open(movie));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        QCOMPARE(errors.size(), 1);
        // A failed open must not count as an item played to its end, which is what the completed
        // signal stands for.
        QCOMPARE(completed.size(), 0);
    }

    void aRefusedPropertyFailsItsTask()
    {
        auto player = makePlayer();
        // The refusal travels inside the task and is thrown only when waitForTask takes its
        // result.
        QVERIFY_THROWS_EXCEPTION(AppException, waitForTask(player->setPlayerProperty("no-such-property", "1")));
        waitForTask(player->setPlayerProperty("cache-secs", "600"));
        // libmpv holds this value as a floating-point number, so "600" reads back with six
        // decimals.
        QCOMPARE(player->propertyString("cache-secs"), std::optional<QString>("600.000000"));
    }

    void destroyingThePlayerEndsWaitingTasks()
    {
        auto player = makePlayer();
        waitForTask(player->open(movie));
        bool failed = false;
        bool finished = false;
        // Takes what it needs as parameters and captures nothing: parameters live in the
        // coroutine's frame, captures only in the lambda object. The two flags are references to
        // the test's locals, which stay alive during the wait below.
        auto waiter = [](MpvPlayer* target, bool& failedFlag, bool& finishedFlag) -> QCoro::Task<> {
            try {
                co_await target->seek(5s);
            } catch (const AppException&) {
                failedFlag = true;
            }
            finishedFlag = true;
        };
        // Runs at once up to the co_await, so the seek is already waiting when the player is
        // destroyed in the next step.
        auto task = waiter(player.get(), failed, finished);
        player.reset();
        // The flag is set after either outcome. It stays false if the coroutine is never resumed,
        // which is the hang this test looks for.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 5000);
        // Either libmpv answered before it stopped, or the task learnt the player was gone.
        Q_UNUSED(failed);
    }
};

// Starts a core application without a GUI, which supplies the event loop. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMpvPlayer)
#include "tst_MpvPlayer.moc"
