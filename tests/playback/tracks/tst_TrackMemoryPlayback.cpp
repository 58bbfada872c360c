/*
 * Plays the generated test movie in the real libmpv player to check that a remembered track choice
 * truly reaches playback. EpisodeScreen joins a player to a TrackMemory for one series, and
 * playItem stands for moving on to the next episode. The test chooses tracks on one episode, plays
 * another, then reopens the preferences and repeats this on a fresh screen and on a movie outside
 * the series. Player state arrives some time after a command, so it is polled with a limit of ten
 * seconds.
 */
#include "platform/PreferenceStore.h"
#include "playback/player/MpvPlayer.h"
#include "playback/tracks/TrackMemory.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QTest>

#include <memory>

namespace {

const QString movie = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");

std::unique_ptr<MpvPlayer> makePlayer()
{
    QList<MpvOption> options = PlayerOptions::screenOptions(false, 32);
    // Picture and sound go to null outputs and decoding stays in software, so the test needs
    // neither a display nor an audio device.
    options << MpvOption { "vo", "null" } << MpvOption { "ao", "null" } << MpvOption { "hwdec", "no" };
    return std::make_unique<MpvPlayer>(options);
}

// A queue of episodes of one series played by the real player, as the player screen drives it.
struct EpisodeScreen
{
    // The series id is passed as that of the queue item. With 42 the scope is "s42"; with 0 it
    // falls back to "global".
    EpisodeScreen(PreferenceStore& preferences, qint64 seriesId)
        : player(makePlayer())
        , memory(
              *player, preferences, [seriesId] { return TrackMemory::scopeFor(0, seriesId); },
              [this](const QString& line) { log << line; })
    {
    }

    void playItem()
    {
        memory.startItem();
        waitForTask(player->open(movie));
    }

    // Declared before the memory, which holds on to the player behind this pointer, so the memory
    // is destroyed first.
    std::unique_ptr<MpvPlayer> player;
    QStringList log;
    TrackMemory memory;
};

} // namespace

class TestTrackMemoryPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theFrenchTrackChosenOnOneEpisodeIsPlayedOnTheNext()
    {
        TempAppFolders folders;
        auto preferences = folders.openPreferences();
        {
            // The block ends the first screen and its player before the preferences are opened a
            // second time.
            EpisodeScreen screen(*preferences, 42);
            waitForTask(screen.memory.restoreRememberedTracks());
            screen.playItem();
            // Five entries are the automatic one, the one for no track, and the three audio tracks
            // of the movie. French is therefore at index 3 with id "2".
            QTRY_COMPARE_WITH_TIMEOUT(screen.player->tracks().audio.size(), 5, 10000);
            // Waiting for libmpv's own choice of track 1 makes sure that the later change to 2
            // comes from the chosen track.
            QTRY_COMPARE_WITH_TIMEOUT(screen.player->currentAudioTrack().id, QStringLiteral("1"), 10000);

            const TrackDescription french = screen.player->tracks().audio.at(3);
            QCOMPARE(french.language, std::optional<QString>("fre"));
            screen.memory.chooseAudioTrack(french);
            screen.memory.turnSubtitlesOff();
            QTRY_COMPARE_WITH_TIMEOUT(screen.player->currentAudioTrack().id, QStringLiteral("2"), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(screen.player->currentSubtitleTrack().id, QStringLiteral("no"), 10000);

            // The next episode starts from the automatic choice and gets the remembered one.
            screen.playItem();
            QTRY_VERIFY_WITH_TIMEOUT(screen.memory.audioApplied(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(screen.player->currentAudioTrack().id, QStringLiteral("2"), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(screen.player->currentSubtitleTrack().id, QStringLiteral("no"), 10000);
            // Track 2 was also current on the episode before, so this log line is what proves that
            // the memory selected it again.
            QVERIFY2(screen.log.contains("reapply audio fre"), qPrintable(screen.log.join('\n')));
        }

        auto reopened = folders.openPreferences();
        // Read through a second store, so the values must have left the first one and reached the
        // storage in the folder.
        QCOMPARE(reopened->getString("track_audio_s42"), std::optional<QString>("fre"));
        QCOMPARE(reopened->getString("track_sub_s42"), std::optional<QString>("off"));
        QVERIFY(!reopened->contains("track_audio_global"));

        // A new screen of the same series restores the choice from the stored memory.
        EpisodeScreen next(*reopened, 42);
        waitForTask(next.memory.restoreRememberedTracks());
        next.playItem();
        QTRY_COMPARE_WITH_TIMEOUT(next.player->currentAudioTrack().id, QStringLiteral("2"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(next.player->currentSubtitleTrack().id, QStringLiteral("no"), 10000);

        // A movie outside the series keeps libmpv's own choice.
        EpisodeScreen movieScreen(*reopened, 0);
        waitForTask(movieScreen.memory.restoreRememberedTracks());
        movieScreen.playItem();
        QTRY_VERIFY_WITH_TIMEOUT(movieScreen.player->isPlaying(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(movieScreen.player->currentAudioTrack().id, QStringLiteral("1"), 10000);
        // Series 0 reads the global scope, where nothing was stored, so the memory stays silent
        // and track 1 plays.
        QCOMPARE(movieScreen.log, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestTrackMemoryPlayback)
#include "tst_TrackMemoryPlayback.moc"
