/*
 * Checks how a chosen audio or subtitle track is kept per scope and picked again on later items,
 * over a fake player that records its commands as text. Screen ties one TrackMemory to one fake
 * player, a scope and a log, while the PreferenceStore comes from the test so that two screens can
 * share it. The usual path is to store or choose a track, start an item, report its track lists,
 * and compare the commands and log lines that result. An item has to be started before its tracks
 * are reported, because starting it resets what counts as done for that item.
 */
#include "platform/PreferenceStore.h"
#include "playback/tracks/TrackMemory.h"
#include "support/FakePlayerBackend.h"
#include "support/TaskWait.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The em dash that the log line about a missing track contains, written as UTF-8 bytes so that the
// comparison does not hang on the encoding of the source.
const QString dash = QString::fromUtf8("\xE2\x80\x94");

TrackDescription track(const QString& id, std::optional<QString> title, std::optional<QString> language)
{
    return { id, std::move(title), std::move(language) };
}

// Appends to the entries a new TrackLists already holds instead of replacing them. The automatic
// entry stays at index 0 and the given tracks begin at index 2, so the second audio track passed
// in is audio.at(3).
TrackLists lists(QList<TrackDescription> audio, QList<TrackDescription> subtitles = {})
{
    TrackLists result;
    result.audio += audio;
    result.subtitle += subtitles;
    return result;
}

// One player screen's worth of track memory over a fake player.
struct Screen
{
    // The scope is read through a callback whenever the memory asks for it. Both callbacks capture
    // this, so a Screen has to stay where it was built.
    explicit Screen(PreferenceStore& preferences, QString scope = QStringLiteral("global"))
        : currentScope(std::move(scope))
        , memory(
              player, preferences, [this] { return currentScope; }, [this](const QString& line) { log << line; })
    {
    }

    void startItem()
    {
        // The memory is told of the new item before the player opens it, so that a track report
        // arriving during the open already counts for the new item.
        memory.startItem();
        waitForTask(player.open(QStringLiteral("http://h/movie/u/p/1.mkv")));
        // Clearing once the open has finished removes its own commands, which leaves the later
        // comparisons with track selections alone.
        player.commands.clear();
    }

    QString currentScope;
    FakePlayerBackend player;
    QStringList log;
    // Declared last because it is built from the player and from callbacks into currentScope and
    // log. Those members must exist before it and be destroyed after it.
    TrackMemory memory;
};

} // namespace

// Each test that needs preferences builds its own store, so no remembered choice leaks from one
// test into the next.
class TestTrackMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scopes_data()
    {
        QTest::addColumn<qint64>("screenSeriesId");
        QTest::addColumn<qint64>("itemSeriesId");
        QTest::addColumn<QString>("scope");
        QTest::newRow("movie") << qint64(0) << qint64(0) << "global";
        QTest::newRow("screen series") << qint64(1234) << qint64(0) << "s1234";
        QTest::newRow("screen wins over the item") << qint64(7) << qint64(8) << "s7";
        QTest::newRow("queue item series") << qint64(0) << qint64(8) << "s8";
        QTest::newRow("negative is none") << qint64(-1) << qint64(0) << "global";
    }

    void scopes()
    {
        QFETCH(qint64, screenSeriesId);
        QFETCH(qint64, itemSeriesId);
        QFETCH(QString, scope);
        // A positive screen series comes first, then a positive item series, then the global
        // scope: 7 and 8 give "s7", 0 and 8 give "s8", and -1 and 0 give "global".
        QCOMPARE(TrackMemory::scopeFor(screenSeriesId, itemSeriesId), scope);
    }

    void nothingStoredChangesNothing()
    {
        PreferenceStore preferences;
        Screen screen(preferences);
        // With an empty store even the restore writes no log line, which is why the log can be
        // compared with an empty list at the end.
        waitForTask(screen.memory.restoreRememberedTracks());
        screen.startItem();
        screen.player.reportTracks(lists({ track("1", {}, "eng"), track("2", {}, "fre") }, { track("1", {}, "eng") }));
        QCOMPARE(screen.player.commands, QStringList());
        QCOMPARE(screen.log, QStringList());
        QVERIFY(!screen.memory.audioApplied());
    }

    void aChoiceIsStoredAndCarriesToTheNextItem()
    {
        PreferenceStore preferences;
        Screen screen(preferences, QStringLiteral("s42"));
        screen.startItem();
        const TrackLists first
            = lists({ track("1", {}, "eng"), track("2", "vff", "fre") }, { track("1", "SDH", "eng") });
        screen.player.reportTracks(first);
        // Index 3 is the track with id "2", because two fixed entries come first. The player gets
        // the id, while the store gets the language "fre", since ids may differ from one file to
        // the next.
        screen.memory.chooseAudioTrack(first.audio.at(3));
        screen.memory.chooseSubtitleTrack(first.subtitle.at(2));
        QCOMPARE(screen.player.commands, QStringList({ "aid 2", "sid 1" }));
        QCOMPARE(preferences.getString("track_audio_s42"), std::optional<QString>("fre"));
        QCOMPARE(preferences.getString("track_sub_s42"), std::optional<QString>("eng"));
        // The choice belongs to series 42 alone; writing it to the global key as well would change
        // what movies play.
        QVERIFY(!preferences.contains("track_audio_global"));
        QCOMPARE(screen.log, QStringList({ "audio track -> fre", "subtitle track -> eng" }));

        // The next episode lists French elsewhere: the language finds it.
        screen.startItem();
        screen.log.clear();
        screen.player.reportTracks(lists({ track("1", {}, "fre"), track("2", {}, "eng") }, { track("1", {}, "eng") }));
        // French had id 2 on the first item and has id 1 here, so the stored language leads to
        // "aid 1" and not to a repeat of "aid 2".
        QCOMPARE(screen.player.commands, QStringList({ "aid 1", "sid 1" }));
        QCOMPARE(screen.log, QStringList({ "reapply audio fre", "reapply subtitle eng" }));

        // Further reports of the same item select nothing again.
        screen.player.commands.clear();
        screen.player.reportTracks(lists({ track("1", {}, "fre"), track("2", {}, "eng"), track("3", {}, "fre") }));
        QCOMPARE(screen.player.commands, QStringList());
    }

    void aStoredChoiceIsRestoredWhenTheScreenStarts()
    {
        PreferenceStore preferences;
        preferences.setString("track_audio_global", "fre");
        preferences.setString("track_sub_global", "off");
        Screen screen(preferences);
        // The tracks are reported before the restore, so the restore itself has to apply the
        // choice to lists that are already known.
        screen.player.reportTracks(lists({ track("1", {}, "eng"), track("2", {}, "fre") }, { track("1", {}, "eng") }));
        waitForTask(screen.memory.restoreRememberedTracks());
        QCOMPARE(screen.log.value(0), QStringLiteral("restored tracks for global: audio=fre sub=off"));
        QCOMPARE(screen.player.commands, QStringList({ "aid 2", "sid no" }));
        // Only one text is stored, so a restored audio choice carries "fre" as both id and
        // language and has no title. The stored "off" turns into the entry for no track instead.
        QCOMPARE(screen.memory.rememberedAudio(), std::optional(track("fre", {}, "fre")));
        QCOMPARE(screen.memory.rememberedSubtitle(), std::optional(TrackDescription::none()));
    }

    void aMissIsLoggedOncePerItem()
    {
        PreferenceStore preferences;
        preferences.setString("track_audio_global", "fre");
        Screen screen(preferences);
        waitForTask(screen.memory.restoreRememberedTracks());
        screen.startItem();
        screen.log.clear();
        // "fra" and "fre" both stand for French, yet they do not match here, because the codes are
        // compared as they are. The log names a track by its language, or by its id when it has
        // none, hence "have auto, fra, 2".
        const TrackLists reported = lists({ track("1", {}, "fra"), track("2", {}, {}) });
        screen.player.reportTracks(reported);
        screen.player.reportTracks(lists({ track("1", {}, "fra"), track("2", {}, {}), track("3", {}, "ita") }));
        QCOMPARE(screen.log, QStringList({ "no audio track matches \"fre\" yet " + dash + " have auto, fra, 2" }));
        QCOMPARE(screen.player.commands, QStringList());

        screen.startItem();
        screen.player.reportTracks(reported);
        // The log was not cleared before the second item, so two lines mean one miss for each
        // item.
        QCOMPARE(screen.log.size(), 2);
    }

    void aLateTrackIsStillMatched()
    {
        PreferenceStore preferences;
        preferences.setString("track_audio_global", "fre");
        preferences.setString("track_sub_global", "fre");
        Screen screen(preferences);
        waitForTask(screen.memory.restoreRememberedTracks());
        screen.startItem();
        // The first report has neither a French track nor subtitles. That must not settle the
        // item, or the second report could no longer select "aid 2" and "sid 1".
        screen.player.reportTracks(lists({ track("1", {}, "eng") }));
        QCOMPARE(screen.player.commands, QStringList());
        screen.player.reportTracks(lists({ track("1", {}, "eng"), track("2", {}, "fre") }, { track("1", {}, "fre") }));
        QCOMPARE(screen.player.commands, QStringList({ "aid 2", "sid 1" }));
    }

    void subtitlesOffHoldForEveryItemOfTheScope()
    {
        PreferenceStore preferences;
        Screen screen(preferences);
        screen.startItem();
        screen.memory.turnSubtitlesOff();
        QCOMPARE(preferences.getString("track_sub_global"), std::optional<QString>("off"));
        // Turning subtitles off takes effect on the current item at once, besides being stored for
        // the scope.
        QCOMPARE(screen.player.commands, QStringList({ "sid no" }));
        QCOMPARE(screen.log, QStringList());

        // Also an item without subtitle tracks, and also when they are already off.
        screen.startItem();
        screen.player.reportTracks(lists({ track("1", {}, "eng") }));
        // startItem cleared the earlier commands, so this "sid no" was sent for the new item.
        QCOMPARE(screen.player.commands, QStringList({ "sid no" }));
        screen.startItem();
        screen.player.reportTracks(lists({ track("1", {}, "eng") }, { track("1", {}, "eng") }));
        QCOMPARE(screen.player.commands, QStringList({ "sid no" }));
    }

    void aStoredSubtitleWaitsForSubtitleTracks()
    {
        PreferenceStore preferences;
        preferences.setString("track_sub_global", "eng");
        Screen screen(preferences);
        waitForTask(screen.memory.restoreRememberedTracks());
        screen.startItem();
        screen.log.clear();
        screen.player.reportTracks(lists({ track("1", {}, "eng") }));
        QCOMPARE(screen.player.commands, QStringList());
        // An empty subtitle list is no miss: nothing is logged and the choice stays open. That
        // differs from a list that has tracks but not the wanted language.
        QCOMPARE(screen.log, QStringList());
        QVERIFY(!screen.memory.subtitleApplied());
    }

    void theFirstTrackOfTheLanguageWins()
    {
        PreferenceStore preferences;
        preferences.setString("track_audio_global", "eng");
        Screen screen(preferences);
        waitForTask(screen.memory.restoreRememberedTracks());
        screen.startItem();
        // Track 3 is current and is English too, yet the first English track in list order is
        // selected, so the current track gets no preference among equals.
        screen.player.reportCurrentTracks("3", "no");
        screen.player.reportTracks(lists({ track("1", {}, "fre"), track("2", {}, "eng"), track("3", {}, "eng") }));
        QCOMPARE(screen.player.commands, QStringList({ "aid 2" }));
    }

    void theCurrentTrackIsNotSelectedAgain()
    {
        PreferenceStore preferences;
        preferences.setString("track_audio_global", "eng");
        Screen screen(preferences);
        waitForTask(screen.memory.restoreRememberedTracks());
        screen.startItem();
        screen.log.clear();
        screen.player.reportCurrentTracks("1", "no");
        screen.player.reportTracks(lists({ track("1", {}, "eng"), track("2", {}, "fre") }));
        QCOMPARE(screen.player.commands, QStringList());
        QCOMPARE(screen.log, QStringList());
        // The choice counts as applied even though no command was sent, since the wanted track was
        // already playing.
        QVERIFY(screen.memory.audioApplied());
    }

    void theDefaultRowKeepsTheAutomaticChoice()
    {
        PreferenceStore preferences;
        Screen screen(preferences);
        screen.startItem();
        const TrackLists reported = lists({ track("1", {}, "eng"), track("2", {}, "fre") });
        screen.player.reportTracks(reported);
        screen.memory.chooseAudioTrack(reported.audio.at(0));
        // Index 0 is the automatic entry. It has no language, so its id is what gets stored.
        QCOMPARE(preferences.getString("track_audio_global"), std::optional<QString>("auto"));

        // A later screen reads "auto" back and matches the automatic entry by its id.
        Screen later(preferences);
        waitForTask(later.memory.restoreRememberedTracks());
        later.startItem();
        later.player.reportCurrentTracks("2", "no");
        later.player.reportTracks(reported);
        // Track 2 is reported as current, so the automatic entry still has to be selected with a
        // command.
        QCOMPARE(later.player.commands, QStringList({ "aid auto" }));
    }

    void keepsTheAudioLabelAndTheVideoSize()
    {
        PreferenceStore preferences;
        Screen screen(preferences);
        screen.player.reportCurrentTracks("2", "no");
        screen.player.reportTracks(lists({ track("1", {}, "eng"), track("2", "vff", "fre") }));
        QCOMPARE(screen.memory.audioLabel(), QStringLiteral("French vff"));
        // A switch of track reports no new list; the label follows it all the same, and the view hears of it.
        QSignalSpy changed(&screen.memory, &TrackMemory::changed);
        screen.memory.chooseAudioTrack(screen.player.tracks().audio.at(2));
        QCOMPARE(screen.memory.audioLabel(), QStringLiteral("English"));
        QCOMPARE(changed.size(), 1);
        screen.player.reportVideoSize(1920, 1080);
        // A report without a size must not erase the last known one, so 1920 and 1080 still stand
        // afterwards.
        screen.player.reportVideoSize(std::nullopt, std::nullopt);
        QCOMPARE(screen.memory.videoWidth(), std::optional<int>(1920));
        QCOMPARE(screen.memory.videoHeight(), std::optional<int>(1080));
    }

    void aMovieAfterAnEpisodeUsesTheGlobalMemory()
    {
        PreferenceStore preferences;
        preferences.setString("track_audio_s9", "fre");
        preferences.setString("track_audio_global", "eng");
        // Both scopes hold a value in the same store, so each screen shows that it reads its own:
        // "s9" gives "fre" and "global" gives "eng".
        Screen episode(preferences, TrackMemory::scopeFor(9, 0));
        waitForTask(episode.memory.restoreRememberedTracks());
        QCOMPARE(episode.memory.rememberedAudio()->id, QStringLiteral("fre"));
        Screen movie(preferences, TrackMemory::scopeFor(0, 0));
        waitForTask(movie.memory.restoreRememberedTracks());
        QCOMPARE(movie.memory.rememberedAudio()->id, QStringLiteral("eng"));
    }
};

// These tests need an event loop but no window, so they run on a core application without a
// display.
QTEST_GUILESS_MAIN(TestTrackMemory)
#include "tst_TrackMemory.moc"
