/*
 * Drives the whole player screen with keys, pointer and remote commands, over a fake player that
 * records commands and a fake clock that moves when a test advances it. Shell holds the window, a
 * plain page and the player page pushed on top; a test opens an item, reports state through the
 * fake, acts, and then checks widgets, commands and stored preferences. The window must be shown
 * and active before keys are sent, since they go to the widget with focus. Focus changes, dialogs
 * and page changes may need the event loop, so many checks poll for them.
 */
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/stores/FavoritesStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/window/AppWindow.h"
#include "platform/PreferenceKeys.h"
#include "platform/Spawn.h"
#include "playback/screen/PlayerOptionLists.h"
#include "playback/screen/session/PlaybackRecovery.h"
#include "playback/ui/MiniPlayer.h"
#include "playback/ui/MiniPlayerOverlay.h"
#include "playback/ui/MpvVideoWidget.h"
#include "playback/ui/PlayerLoadingIndicator.h"
#include "playback/ui/PlayerScreen.h"
#include "playback/ui/controls/PlayerControlButton.h"
#include "playback/ui/controls/PlayerControlOverlay.h"
#include "playback/ui/controls/PlayerElidedLabel.h"
#include "playback/ui/controls/PlayerErrorPanel.h"
#include "playback/ui/controls/PlayerNowNextPanel.h"
#include "playback/ui/controls/PlayerSeekBar.h"
#include "playback/ui/controls/PlayerUpNextCard.h"
#include "playback/ui/controls/PlayerVolumeIndicator.h"
#include "playback/ui/sheets/PlayerChoiceRow.h"
#include "playback/ui/sheets/PlayerEpisodeList.h"
#include "support/FakePlayerBackend.h"
#include "support/PlayerStateFixture.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// Episode 1 becomes "Show - S01E01" with the stream 501.mkv in series 42. Later tests rely on the
// 500 offset, for example when they expect the favourite id 502 for episode 2.
PlayQueueItem episode(int number)
{
    return PlayQueueItem { QStringLiteral("Show - S01E%1").arg(number, 2, 10, QLatin1Char('0')),
        QStringLiteral("http://host/series/u/p/%1.mkv").arg(500 + number), {}, 42 };
}

// Episode numbers count from 1 but start is an index from 0, so a start of 3 opens S01E04. It must
// be below count, because title and url are taken from that entry.
PlayerScreenArgs episodeArgs(int count, int start)
{
    PlayerScreenArgs args;
    QList<PlayQueueItem> queue;
    for (int i = 1; i <= count; ++i)
        queue << episode(i);
    args.queue = queue;
    args.startIndex = start;
    args.title = queue.at(start).title;
    args.url = queue.at(start).url;
    args.seriesId = 42;
    return args;
}

PlayerScreenArgs liveQueueArgs()
{
    // Starts on the middle of three channels, so that there is a neighbour on either side to
    // switch to.
    PlayerScreenArgs args = liveArgs(QStringLiteral("http://host/live/u/p/2.ts"));
    args.queue = QList<PlayQueueItem> { { "One", "http://host/live/u/p/1.ts", {}, 0 },
        { "Two", "http://host/live/u/p/2.ts", {}, 0 }, { "Three", "http://host/live/u/p/3.ts", {}, 0 } };
    args.startIndex = 1;
    args.liveStreamId = 2;
    return args;
}

// The sheets and dialogs that the bottom row opens, by the button that opens each and the name of its face.
void bottomRowSheets()
{
    // Shared by two tests, so each sheet is checked both when the sleep timer fires and when
    // Escape closes it. The face is the object name by which the open sheet is found in the
    // window.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("face");

    QTest::newRow("Fit") << QStringLiteral("fit") << QStringLiteral("FitDialog");
    QTest::newRow("Sleep") << QStringLiteral("sleep") << QStringLiteral("SleepTimerDialog");
    QTest::newRow("Audio & Subtitles") << QStringLiteral("audio") << QStringLiteral("AudioSubtitlesSheet");
    QTest::newRow("Episodes") << QStringLiteral("episodes") << QStringLiteral("EpisodesSheet");
}

PlayerControlButton* sheetButton(const PlayerControlOverlay* controls, const QString& name)
{
    if (name == QLatin1String("fit"))
        return controls->fitButton();
    if (name == QLatin1String("sleep"))
        return controls->sleepButton();
    if (name == QLatin1String("audio"))
        return controls->audioSubtitlesButton();
    // Any other name ends up here, so a new row in bottomRowSheets needs a branch of its own
    // above.
    return controls->episodesButton();
}

// The window with a plain page under the player, the player's fakes, and the screen pushed over the page.
struct Shell
{
    // Comes first because the favourites, the window and the page use its stores and its clock,
    // and so it has to be destroyed last.
    PlayerStateFixture fixture;
    FavoritesStore favorites { fixture.preferences, fixture.profiles };
    AppWindow window;
    QWidget* base = new QWidget;
    // Guarded, so it turns null when the navigator deletes the page. Tests use this to see that a
    // closed player is really gone.
    QPointer<PlayerScreen> screen;
    bool popped = false;
    // Declared after window and therefore destroyed before it. By the time the window ends the
    // push, the guarded pointer is already null and popped is left alone.
    QObject alive;
    QCoro::Task<> pushing;

    Shell()
    {
        // The window shares the fake clock with the player, so that one advance moves both.
        window.setClock(&fixture.clock);
        window.navigator().replaceBase(base);
    }

    bool show(QSize size = QSize(1280, 720)) { return WidgetTest::showAndActivate(&window, size); }

    // Can be called again after the first page has closed; screen and popped then speak of the new
    // page.
    PlayerScreen* open(PlayerScreenArgs args)
    {
        PlayerServices services = fixture.services();
        services.favorites = &favorites;
        auto* page = new PlayerScreen(std::move(args), services);
        screen = page;
        popped = false;
        // The push ends when the window goes too, which may be after this shell is gone: the token says so.
        pushing = [](Shell* self, QWidget* page, QPointer<QObject> alive) -> QCoro::Task<> {
            // Everything used here arrives as a parameter, which the coroutine keeps in its own
            // frame. Captures would be gone once the temporary lambda is destroyed, while the push
            // is still waiting.
            co_await self->window.navigator().push(page);
            if (alive)
                self->popped = true;
        }(this, page, QPointer<QObject>(&alive));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return page;
    }

    PlayerControlOverlay* controls() const { return screen->controls(); }
    FakePlayerBackend& player() const { return *fixture.fake; }

    // Lists the seek targets in the order sent, as milliseconds in text: "seek 590000" gives
    // "590000".
    QStringList seeks() const
    {
        QStringList result;
        for (const QString& command : std::as_const(fixture.fake->commands)) {
            if (command.startsWith(QLatin1String("seek ")))
                result << command.mid(5);
        }
        return result;
    }
    // Compares the start of the command only, so "pause" also finds a command with something after
    // that word.
    QStringList commandsStartingWith(const QString& prefix) const
    {
        QStringList result;
        for (const QString& command : std::as_const(fixture.fake->commands)) {
            if (command.startsWith(prefix))
                result << command;
        }
        return result;
    }
    // Reports a position a second after the last report, so that the time display refreshes.
    void reportPosition(milliseconds position)
    {
        fixture.clock.advance(1s);
        fixture.fake->reportPosition(position);
        QCoreApplication::processEvents();
    }
    // Reports playback as the backend would, without a play command, so the recorded commands
    // still show what the screen itself asked for.
    void playing()
    {
        fixture.fake->reportPlaying(true);
        QCoreApplication::processEvents();
    }
    void shot(const QString& name) { WidgetTest::saveScreenshot(&window, name); }
};

} // namespace

// The player's view, keys, overlays, option sheets and mini player, over the fake player and the fake clock.
class TestPlayerControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With a scale of zero, widgets reach their final state at once, and visibility and position
    // can be checked without waiting for an animation.
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }
    // Runs after a failed test too, so a test that switched to Arabic cannot change the texts and
    // the direction of the next one.
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    void theControlsFollowTheKindOfItem_data()
    {
        QTest::addColumn<PlayerScreenArgs>("args");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("focusButton");

        // Which controls exist, by name; anything not named is hidden.
        QTest::newRow("single movie") << movieArgs() << "skipBack skipForward save cast seekRow"
                                      << "save";
        QTest::newRow("live channel") << liveArgs() << "cast liveRow"
                                      << "audio";
        // Live items switch channels with previousItem and nextItem in place of the episode
        // buttons, and have neither a seek row nor a save button.
        QTest::newRow("live queue") << liveQueueArgs() << "previousItem nextItem cast liveRow episodes autoplay next"
                                    << "audio";
        // At either end of the queue the episode button stays visible but dimmed, so the row keeps
        // its layout. "previousDimmed" is a state to check and not another button.
        QTest::newRow("first episode") << episodeArgs(3, 0)
                                       << "skipBack skipForward previousEpisode nextEpisode save cast seekRow "
                                          "episodes autoplay next previousDimmed"
                                       << "save";
        // On the last episode "next" is missing from the list as well, so that button has to be
        // hidden here.
        QTest::newRow("last episode") << episodeArgs(3, 2)
                                      << "skipBack skipForward previousEpisode nextEpisode save cast seekRow "
                                         "episodes autoplay nextDimmed"
                                      << "save";
        QTest::newRow("local file") << movieArgs(QStringLiteral("/home/me/Videos/film.mkv"))
                                    << "skipBack skipForward seekRow"
                                    << "audio";
    }

    void theControlsFollowTheKindOfItem()
    {
        QFETCH(PlayerScreenArgs, args);
        QFETCH(QString, shown);
        QFETCH(QString, focusButton);
        Shell shell;
        QVERIFY(shell.show());
        shell.open(args);
        PlayerControlOverlay* c = shell.controls();
        QVERIFY(c->isVisible());

        // The dimmed entries also require visibility, because a hidden button should not count as
        // dimmed.
        const QMap<QString, bool> seen {
            { "skipBack", c->skipBackButton()->isVisible() },
            { "skipForward", c->skipForwardButton()->isVisible() },
            { "previousItem", c->previousItemButton()->isVisible() },
            { "nextItem", c->nextItemButton()->isVisible() },
            { "previousEpisode", c->previousEpisodeButton()->isVisible() },
            { "nextEpisode", c->nextEpisodeButton()->isVisible() },
            { "previousDimmed", c->previousEpisodeButton()->isVisible() && c->previousEpisodeButton()->isDimmed() },
            { "nextDimmed", c->nextEpisodeButton()->isVisible() && c->nextEpisodeButton()->isDimmed() },
            { "save", c->saveButton()->isVisible() },
            { "cast", c->castButton()->isVisible() },
            { "liveRow", c->liveRow()->isVisible() },
            { "seekRow", c->seekRow()->isVisible() },
            { "episodes", c->episodesButton()->isVisible() },
            { "autoplay", c->autoplayButton()->isVisible() },
            { "next", c->nextButton()->isVisible() },
        };
        const QStringList expected = shown.split(' ', Qt::SkipEmptyParts);
        // Checks both directions at once: a named control must be visible and an unnamed one
        // hidden. The loop runs over this map, so a new name in the data needs an entry here to
        // have an effect.
        for (auto it = seen.begin(); it != seen.end(); ++it)
            QVERIFY2(it.value() == expected.contains(it.key()), qPrintable(it.key()));
        // The buttons every item has.
        QVERIFY(c->playPauseButton()->isVisible());
        QVERIFY(c->audioSubtitlesButton()->isVisible() && c->speedButton()->isVisible() && c->fitButton()->isVisible());
        QCOMPARE(c->sleepButton()->label(), QStringLiteral("Sleep"));
        // The transport row reads: skip back or previous item, "Previous episode", play/pause, skip forward or
        // next item, "Next episode".
        QList<QWidget*> transport;
        for (QWidget* button : { static_cast<QWidget*>(c->skipBackButton()),
                 static_cast<QWidget*>(c->previousItemButton()), static_cast<QWidget*>(c->previousEpisodeButton()),
                 static_cast<QWidget*>(c->playPauseButton()), static_cast<QWidget*>(c->skipForwardButton()),
                 static_cast<QWidget*>(c->nextItemButton()), static_cast<QWidget*>(c->nextEpisodeButton()) }) {
            // Hidden buttons are skipped, so one list of the full order serves each kind of item.
            if (button->isVisible())
                transport << button;
        }
        for (int i = 1; i < transport.size(); ++i)
            QVERIFY(transport.at(i - 1)->mapTo(c, QPoint()).x() < transport.at(i)->mapTo(c, QPoint()).x());

        // Down puts the focus on the bottom row's focus button.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.screen));
        WidgetTest::sendKey(Qt::Key_Down);
        // Save takes the focus when the item has it; otherwise the audio and subtitles button
        // does, as for live channels and local files.
        QWidget* expectedFocus
            = focusButton == QLatin1String("save") ? static_cast<QWidget*>(c->saveButton()) : c->audioSubtitlesButton();
        QTRY_COMPARE(QApplication::focusWidget(), expectedFocus);
        shell.shot(
            QStringLiteral("player_controls_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));

        // A dimmed episode button does nothing.
        if (expected.contains("previousDimmed")) {
            // The count of opens is compared before and after, since the first open is already in
            // the list.
            const int opens = shell.fixture.opens().size();
            c->previousEpisodeButton()->activate();
            QCOMPARE(shell.fixture.opens().size(), opens);
        }
    }

    void theSeekRowShowsTimeSpeedAndVolume()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        PlayerControlOverlay* c = shell.controls();
        // Before the player has reported anything, both times read zero and the bar stands at its
        // start.
        QCOMPARE(c->timeLabel()->text(), QStringLiteral("00:00 / 00:00"));
        QCOMPARE(c->seekBar()->value(), 0.0);
        shell.player().reportDuration(90min);
        shell.reportPosition(65s);
        // Each time is formatted on its own: 65 seconds have no hours part, while 90 minutes show
        // one.
        QCOMPARE(c->timeLabel()->text(), QStringLiteral("01:05 / 1:30:00"));
        QVERIFY(!c->speedLabel()->isVisible());
        QCOMPARE(c->volumeButton()->label(), QStringLiteral("100%"));

        shell.screen->state().session().setVolume(33.6);
        // The label rounds to whole percent, so 33.6 reads 34%. At zero a word takes the place of
        // the number.
        QCOMPARE(c->volumeButton()->label(), QStringLiteral("34%"));
        shell.screen->state().session().setVolume(0);
        QCOMPARE(c->volumeButton()->label(), QStringLiteral("Muted"));

        // Six presses of Speed pass 1.25, 1.5, 2.0, 0.5 and 0.75 and come back to 1.0.
        QStringList labels;
        for (int i = 0; i < 6; ++i) {
            c->speedButton()->activate();
            // The speed label is hidden at normal speed, which is written as "-" here. The sixth
            // press has to end on it.
            labels << (c->speedLabel()->isVisible() ? c->speedLabel()->text() : QStringLiteral("-"));
        }
        QCOMPARE(labels, QStringList({ "1.25x", "1.5x", "2.0x", "0.5x", "0.75x", "-" }));
        // Commands carry the bare number, "rate 2", where the label says "2.0x".
        QTRY_COMPARE(shell.commandsStartingWith("rate "),
            QStringList({ "rate 1.25", "rate 1.5", "rate 2", "rate 0.5", "rate 0.75", "rate 1" }));

        // A drag of the seek bar to the middle of a 90-minute movie seeks to 45 minutes.
        shell.screen->state().onSeekStart(0.5);
        // The flag marks the time between the start and the end of a drag; the seek is expected
        // once the drag has ended.
        QVERIFY(shell.screen->state().view().seekDragging);
        shell.screen->state().onSeekEnd(0.5);
        // Half of 90 minutes is 45 minutes, which is 2700000 in the seek command.
        QTRY_COMPARE(shell.seeks().last(), QString::number(milliseconds(45min).count()));
    }

    void formatPlayerTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        QTest::newRow("65 s") << qint64(65'000) << "01:05";
        // The last second before the hour still has two parts. From 3600 seconds on there is an
        // hours part without a leading zero.
        QTest::newRow("3599 s") << qint64(3'599'000) << "59:59";
        QTest::newRow("one hour") << qint64(3'600'000) << "1:00:00";
        QTest::newRow("ten hours") << qint64(36'000'000) << "10:00:00";
    }
    void formatPlayerTime()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(PlayerOptionLists::formatPlayerTime(milliseconds(ms)), text);
    }

    void theOverlayHidesAfterFiveSecondsOnlyWhilePlaying()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        PlayerScreenState& state = shell.screen->state();
        // Paused: the overlay stays.
        shell.fixture.clock.advance(6s);
        // Six seconds is more than the five after which the overlay hides, but the player has not
        // reported playing yet.
        QVERIFY(state.view().controlsVisible);
        state.showControls();
        shell.playing();
        shell.fixture.clock.advance(4900ms);
        QVERIFY(state.view().controlsVisible);
        // A pointer move over the shown overlay does not restart the timer.
        state.onPointerHover();
        // 4.9 and 0.2 seconds make 5.1, just past the limit. Had the pointer move restarted the
        // timer, the overlay would stay until 9.9 seconds.
        shell.fixture.clock.advance(200ms);
        QVERIFY(!state.view().controlsVisible);
        QVERIFY(!shell.controls()->isVisible());
        // The pointer disappears together with the overlay, so nothing is left over the picture.
        QCOMPARE(shell.screen->cursor().shape(), Qt::BlankCursor);
        // With the overlay hidden, the same pointer move brings it back.
        state.onPointerHover();
        QVERIFY(state.view().controlsVisible);
    }

    void theKeysOfAnOnDemandItem()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        PlayerScreenState& state = shell.screen->state();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.screen));
        shell.playing();
        shell.reportPosition(600s);

        // Enter with the overlay hidden only shows it; a second Enter pauses.
        state.hideControls();
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(state.view().controlsVisible);
        // The first Enter must be used up by showing the overlay, or a viewer who only wants to
        // see the controls would stop the movie.
        QVERIFY(shell.commandsStartingWith("pause").isEmpty());
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(shell.commandsStartingWith("pause").size(), 1);
        QVERIFY(!state.session().status().playing);

        // Left seeks back the step, m mutes, + and - change the volume, f does nothing, Up toggles the overlay.
        WidgetTest::sendKey(Qt::Key_Left);
        // 600 seconds less the step of 10 gives 590000 milliseconds.
        QTRY_COMPARE(shell.seeks(), QStringList({ "590000" }));
        WidgetTest::sendKey(Qt::Key_Minus);
        // One press changes the volume by 5, so minus gives 95 and plus returns it to 100.
        QCOMPARE(state.session().settings().volume, 95.0);
        WidgetTest::sendKey(Qt::Key_Plus);
        QCOMPARE(state.session().settings().volume, 100.0);
        WidgetTest::sendKey(Qt::Key_M);
        QCOMPARE(state.session().settings().volume, 0.0);
        WidgetTest::sendKey(Qt::Key_M);
        // Muting sets the volume to 0 but remembers the old one, and the second press returns to
        // it.
        QCOMPARE(state.session().settings().volume, 100.0);
        // Taken here because the keys pressed so far may have shown the overlay; the checks below
        // are relative to this state.
        const bool before = state.view().controlsVisible;
        WidgetTest::sendKey(Qt::Key_F);
        QCOMPARE(state.view().controlsVisible, before);
        WidgetTest::sendKey(Qt::Key_Up);
        QCOMPARE(state.view().controlsVisible, !before);
        WidgetTest::sendKey(Qt::Key_Space);
        QCOMPARE(state.view().controlsVisible, before);
        WidgetTest::sendKey(Qt::Key_5);
        // Up, Space and a digit each toggle the overlay, so after three of them it is the opposite
        // of where it began.
        QCOMPARE(state.view().controlsVisible, !before);
    }

    void heldArrowsSpeedUpTheSeek_data()
    {
        QTest::addColumn<bool>("releaseWithEveryRepeat");
        QTest::newRow("press repeats") << false;
        // X11 sends a release before each repeated press, marked as automatic. Taking it for a
        // real release would reset the count and keep the seek at its slowest step.
        QTest::newRow("release with every repeat (X11)") << true;
    }

    void heldArrowsSpeedUpTheSeek()
    {
        QFETCH(bool, releaseWithEveryRepeat);
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.screen));
        shell.reportPosition(600s);

        // Every seek starts from the position last reported (it stays at 10 minutes here).
        WidgetTest::sendKeyPress(Qt::Key_Right);
        // Fourteen repeats are enough to pass both limits, after repeat 5 and after repeat 12.
        for (int repeat = 1; repeat <= 14; ++repeat) {
            if (releaseWithEveryRepeat)
                WidgetTest::sendKeyRelease(Qt::Key_Right, Qt::NoModifier, true);
            WidgetTest::sendAutoRepeatPress(Qt::Key_Right);
        }
        WidgetTest::sendKeyRelease(Qt::Key_Right);
        QStringList expected { "610000" };
        // Repeats 1 to 5 seek by 10 seconds, 6 to 12 by 30, and 13 and 14 by 60. From 10 minutes
        // that gives 610000, 630000 and 660000.
        for (int repeat = 1; repeat <= 14; ++repeat)
            expected << QString::number(600'000 + (repeat > 12 ? 60'000 : repeat > 5 ? 30'000 : 10'000));
        QTRY_COMPARE(shell.seeks(), expected);
        // The real release ends the run and sets the count back to zero.
        QCOMPARE(shell.screen->state().view().keyRepeatCount, 0);

        // Released, the next press starts over with the plain step.
        WidgetTest::sendKeyPress(Qt::Key_Left);
        WidgetTest::sendAutoRepeatPress(Qt::Key_Left);
        WidgetTest::sendKeyRelease(Qt::Key_Left);
        // Skips the 15 seeks made with the right arrow, one press and 14 repeats. What remains are
        // two plain steps back from 10 minutes.
        QTRY_COMPARE(shell.seeks().mid(15), QStringList({ "590000", "590000" }));
    }

    void theKeysOfALiveQueue()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(liveQueueArgs());
        PlayerScreenState& state = shell.screen->state();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.screen));
        // Left and Right switch channels for a live item instead of seeking, which the moving
        // queue index shows from here on.
        QCOMPARE(state.session().queueIndex(), 1);
        WidgetTest::sendKey(Qt::Key_Left);
        QCOMPARE(state.session().queueIndex(), 0);
        WidgetTest::sendKey(Qt::Key_Right);
        // The switch lock of next holds 2 s.
        shell.fixture.clock.advance(2s);
        QCOMPARE(state.session().queueIndex(), 1);
        WidgetTest::sendKey(Qt::Key_Up);
        QCOMPARE(state.session().queueIndex(), 0);
        // Up never hides the overlay of a live item; held arrows do nothing more.
        QVERIFY(state.view().controlsVisible);
        WidgetTest::sendAutoRepeatPress(Qt::Key_Right);
        WidgetTest::sendKeyRelease(Qt::Key_Right);
        // A held arrow must not race through the channels, so the repeated press leaves the index
        // at 0.
        QCOMPARE(state.session().queueIndex(), 0);
        QVERIFY(shell.seeks().isEmpty());
        // Escape leaves through exitPlayer.
        WidgetTest::sendKey(Qt::Key_Escape);
        // The page closes after a short delay on the fake clock, so without this advance the
        // player would not go.
        shell.fixture.clock.advance(200ms);
        QTRY_VERIFY(shell.popped);
    }

    void theRemoteDrivesTheVolumeAndTheTransport()
    {
        Shell shell;
        // Has to be stored before the screen opens, as the screen takes its starting volume from
        // there.
        shell.fixture.preferences.setDouble(PreferenceKeys::playerVolume.key(), 98);
        QVERIFY(shell.show());
        shell.open(movieArgs());
        PlayerScreenState& state = shell.screen->state();
        QCOMPARE(state.session().settings().volume, 98.0);
        QTRY_VERIFY(shell.player().commands.contains("volume 98"));

        state.handleRemoteCommand("volume_up");
        // A full step from 98 would go past the top, so the volume stops at 100, and that value is
        // what gets stored.
        QCOMPARE(state.session().settings().volume, 100.0);
        QCOMPARE(shell.fixture.preferences.getDouble(PreferenceKeys::playerVolume.key()), std::optional<double>(100));
        QTRY_VERIFY(shell.player().commands.contains("volume 100"));
        QCOMPARE(shell.controls()->volumeButton()->label(), QStringLiteral("100%"));

        shell.reportPosition(4s);
        state.handleRemoteCommand("seek_backward");
        // Ten seconds back from 4 seconds would be negative, so the seek goes to the start of the
        // item.
        QTRY_COMPARE(shell.seeks().last(), QStringLiteral("0"));
        state.handleRemoteCommand("mute");
        // Muting is stored as volume 0, which leaves the next screen with no earlier volume to
        // return to.
        QCOMPARE(shell.fixture.preferences.getDouble(PreferenceKeys::playerVolume.key()), std::optional<double>(0));

        // The next screen opens muted, and unmuting it gives full volume.
        WidgetTest::sendKey(Qt::Key_Escape);
        shell.fixture.clock.advance(200ms);
        QTRY_VERIFY(shell.popped);
        shell.open(movieArgs());
        QCOMPARE(shell.screen->state().session().settings().volume, 0.0);
        QCOMPARE(shell.controls()->volumeButton()->label(), QStringLiteral("Muted"));
        shell.screen->state().handleRemoteCommand("mute");
        QCOMPARE(shell.screen->state().session().settings().volume, 100.0);
    }

    void aVerticalDragChangesTheVolume()
    {
        Shell shell;
        // The height of 800 is part of the arithmetic below: a drag of 200 pixels is a quarter of
        // it.
        QVERIFY(shell.show(QSize(1280, 800)));
        shell.open(movieArgs());
        PlayerScreenState& state = shell.screen->state();
        state.hideControls();
        // A quarter of the height down from 100 gives 50.
        QTest::mousePress(shell.screen, Qt::LeftButton, {}, QPoint(400, 200));
        QTest::mouseMove(shell.screen, QPoint(400, 300));
        QTest::mouseMove(shell.screen, QPoint(400, 400));
        QVERIFY(shell.screen->volumeIndicator()->isVisible());
        // A full height stands for 200 points of volume, so 200 of 800 pixels downwards take away
        // 50.
        QCOMPARE(state.session().settings().volume, 50.0);
        shell.shot(QStringLiteral("player_volume_indicator"));
        QTest::mouseRelease(shell.screen, Qt::LeftButton, {}, QPoint(400, 400));
        // The release that ends a drag must not count as a click, or the overlay would appear.
        QVERIFY(!state.view().controlsVisible);
        // The indicator stays for 900 milliseconds after the drag. Checking at 899 and one later
        // pins down the exact limit.
        shell.fixture.clock.advance(899ms);
        QVERIFY(shell.screen->volumeIndicator()->isVisible());
        shell.fixture.clock.advance(1ms);
        QVERIFY(!shell.screen->volumeIndicator()->isVisible());
        // A click toggles the overlay.
        QTest::mouseClick(shell.screen, Qt::LeftButton, {}, QPoint(400, 400));
        QVERIFY(state.view().controlsVisible);
    }

    void theUpNextCardComesFortySecondsBeforeTheEnd()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(episodeArgs(3, 0));
        PlayerScreenState& state = shell.screen->state();
        shell.playing();
        shell.player().reportDuration(30min);
        state.hideControls();
        // At 41 seconds the card is still hidden and at 40 it shows, so the limit itself is
        // included.
        shell.reportPosition(30min - 41s);
        QVERIFY(!shell.screen->upNextCard()->isVisible());
        shell.reportPosition(30min - 40s);
        QVERIFY(shell.screen->upNextCard()->isVisible());
        QCOMPARE(shell.screen->upNextCard()->heading(), QStringLiteral("Next episode in 40s"));
        QCOMPARE(shell.screen->upNextCard()->nextTitle(), QStringLiteral("Show - S01E02"));
        // "Play next" takes the focus when it comes up (nothing else of the screen held it).
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.screen->upNextCard()->playNextButton()));
        shell.shot(QStringLiteral("player_up_next"));
        shell.reportPosition(30min - 500ms);
        // The seconds are rounded down, so half a second left already reads 0.
        QCOMPARE(shell.screen->upNextCard()->heading(), QStringLiteral("Next episode in 0s"));
        shell.reportPosition(30min);
        QVERIFY(!shell.screen->upNextCard()->isVisible());
        // The card held the focus and is now hidden, so the focus must return to the screen or the
        // keys would go nowhere.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.screen));

        // Dismissed, it stays away for this item; without autoplay the heading is plain.
        shell.reportPosition(30min - 30s);
        shell.screen->upNextCard()->dismissButton()->activate();
        shell.reportPosition(30min - 20s);
        QVERIFY(!shell.screen->upNextCard()->isVisible());
        state.toggleAutoplayNext();
        // The setting lives under two keys, and both have to be written or they would disagree
        // about autoplay.
        QCOMPARE(shell.fixture.preferences.getBool("autoplay_next_episode"), std::optional<bool>(false));
        QCOMPARE(shell.fixture.preferences.getBool("setting_autoplay_next"), std::optional<bool>(false));
        // Moves on to the second episode, for which the dismissal no longer holds. It also needs a
        // new duration, since the card counts back from the end.
        state.playNext();
        shell.player().reportDuration(31min);
        shell.reportPosition(31min - 10s);
        QVERIFY(shell.screen->upNextCard()->isVisible());
        QCOMPARE(shell.screen->upNextCard()->heading(), QStringLiteral("Up next"));
    }

    // A long next title takes its two lines, and the card grows to hold them: no text of the card is cut or
    // covered by the buttons, in a small window and in Arabic's taller lines too.
    // The up-next card stands between the bottom row and the top bar: with the controls shown, Up from its buttons
    // walks on to the top bar instead of hiding the controls under the walk.
    void upFromTheUpNextCardWalksOnToTheTopBar()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(episodeArgs(3, 0));
        PlayerScreenState& state = shell.screen->state();
        PlayerControlOverlay* c = shell.controls();
        shell.playing();
        shell.player().reportDuration(30min);
        shell.reportPosition(30min - 40s);
        state.showControls();
        QVERIFY(shell.screen->upNextCard()->isVisible());
        // Showing the controls must not take the focus away from the card, as the walk upwards
        // starts from its button.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.screen->upNextCard()->playNextButton()));
        // Limited to four steps, so a focus that gets stuck fails the check after the loop instead
        // of running on.
        for (int step = 0; step < 4 && !c->topBar()->isAncestorOf(QApplication::focusWidget()); ++step) {
            WidgetTest::sendKey(Qt::Key_Up);
            // Elsewhere Up can hide the overlay, so it is checked after each step and not only on
            // arrival.
            QVERIFY(state.view().controlsVisible);
        }
        QVERIFY(c->topBar()->isAncestorOf(QApplication::focusWidget()));
        shell.shot(QStringLiteral("player_up_next_to_top_bar"));
    }

    void theUpNextCardHoldsAllItsText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("en 800x600") << QStringLiteral("en") << QSize(800, 600);
        QTest::newRow("ar 800x600") << QStringLiteral("ar") << QSize(800, 600);
        QTest::newRow("ar 1280x720") << QStringLiteral("ar") << QSize(1280, 720);
    }

    void theUpNextCardHoldsAllItsText()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // Set before the window is built, so that texts and direction follow the language from the
        // beginning.
        UiLocale::instance().set(QLocale(language));
        Shell shell;
        QVERIFY(shell.show(size));
        PlayerScreenArgs args = episodeArgs(2, 0);
        (*args.queue)[1].title = QStringLiteral("A show with a remarkably long title for its card - Episode 2");
        shell.open(args);
        shell.playing();
        shell.player().reportDuration(30min);
        shell.screen->state().hideControls();
        shell.reportPosition(30min - 30s);
        PlayerUpNextCard* card = shell.screen->upNextCard();
        QVERIFY(card->isVisible());
        shell.shot(QStringLiteral("player_up_next_long_%1_%2x%3").arg(language).arg(size.width()).arg(size.height()));
        QList<QRect> placed;
        for (QLabel* label : card->findChildren<QLabel*>()) {
            // Hidden or empty labels take no part, because they could overlap others without
            // anyone seeing it.
            if (!label->isVisibleTo(card) || label->text().isEmpty())
                continue;
            // The height of a wrapped label depends on its width, so the needed height is asked
            // for at the width it really has. Other labels have one preferred height.
            const int needed
                = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            QVERIFY2(label->height() >= needed,
                qPrintable(QStringLiteral("%1: %2 of %3 px").arg(label->text()).arg(label->height()).arg(needed)));
            // Positions are mapped to the card, because labels inside nested widgets have
            // coordinates of their own that cannot be compared.
            const QRect rect(label->mapTo(card, QPoint(0, 0)), label->size());
            for (const QRect& other : std::as_const(placed))
                QVERIFY2(!rect.intersects(other), qPrintable(label->text()));
            // Each label is compared with those placed before it, so each pair is checked once.
            placed.append(rect);
        }
    }

    void theErrorPanelRetriesAndGoesBack()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        shell.player().reportError(QStringLiteral("timeout"));
        // The ladder runs five more attempts (1 s, none, 2 s, none, 3 s) before the panel.
        for (int i = 0; i < 10 && !shell.screen->state().session().status().hasError; ++i) {
            // Three seconds cover the longest wait of the ladder, so each turn of the loop starts
            // a due attempt. The error is then reported again unless the ladder has already given
            // up.
            shell.fixture.clock.advance(3s);
            QCoreApplication::processEvents();
            if (!shell.screen->state().session().status().hasError)
                shell.player().reportError(QStringLiteral("timeout"));
        }
        QTRY_VERIFY(shell.screen->errorPanel()->isVisible());
        // The panel replaces the controls, and its retry button takes the focus, so that Enter
        // alone starts the next attempt.
        QVERIFY(!shell.controls()->isVisible());
        QVERIFY(shell.screen->errorPanel()->message().startsWith("Playback failed."));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.screen->errorPanel()->retryButton()));
        shell.shot(QStringLiteral("player_error_panel"));
        const int opens = shell.fixture.opens().size();
        WidgetTest::sendKey(Qt::Key_Return);
        // One press has to lead to exactly one more open; a second one would mean that both the
        // button and the screen took the key.
        QTRY_COMPARE(shell.fixture.opens().size(), opens + 1);
        QVERIFY(!shell.screen->errorPanel()->isVisible());
        QVERIFY(shell.screen->loadingIndicator()->isVisible());
        // A retry by hand starts with a fresh count, so the whole ladder is available again.
        QCOMPARE(shell.screen->state().session().recovery().state().attempts, 0);
        shell.shot(QStringLiteral("player_loading"));
    }

    void theSleepTimerClosesThePlayer()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        PlayerScreenState& state = shell.screen->state();
        shell.controls()->sleepButton()->activate();
        QTRY_VERIFY(shell.window.findChild<QWidget*>("SleepTimerDialog"));
        // While this is set the screen leaves the keys to the dialog; without it the arrows would
        // seek behind it.
        QTRY_VERIFY(state.view().keysSuspended);
        // The name of a row ends in its minutes, so "sleep-0" is the row for no timer. It is
        // marked as current and gets the first focus.
        auto* current = shell.window.findChild<PlayerChoiceRow*>("sleep-0");
        QVERIFY(current && current->isCurrent());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(current));
        shell.shot(QStringLiteral("player_sleep_dialog"));
        // While the dialog is open the arrows move between its rows and never seek.
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), shell.window.findChild<QWidget*>("sleep-15"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!state.view().keysSuspended);
        QVERIFY(shell.seeks().isEmpty());
        QCOMPARE(state.options().sleepMinutes, 15);
        QCOMPARE(shell.controls()->sleepButton()->label(), QStringLiteral("Sleep 15m"));
        shell.fixture.clock.advance(60s);
        // The label counts down in minutes: 15 less the 60 seconds just passed.
        QCOMPARE(shell.controls()->sleepButton()->label(), QStringLiteral("Sleep 14m"));

        // "2 hours" counts minutes; "Off" cancels.
        state.setSleepTimer(120);
        QCOMPARE(shell.controls()->sleepButton()->label(), QStringLiteral("Sleep 120m"));
        state.setSleepTimer(0);
        QCOMPARE(shell.controls()->sleepButton()->label(), QStringLiteral("Sleep"));
        // Three hours exceed the two that had been set, so a timer that was not truly cancelled
        // would have closed the player by now.
        shell.fixture.clock.advance(3h);
        QVERIFY(!shell.popped);

        state.setSleepTimer(15);
        shell.fixture.clock.advance(14min);
        QVERIFY(!shell.popped);
        // Reaches the full 15 minutes. The further 200 milliseconds are for the delay with which
        // the page closes.
        shell.fixture.clock.advance(1min);
        shell.fixture.clock.advance(200ms);
        QTRY_VERIFY(shell.popped);
    }

    void theSleepTimerClosesWhatThePlayerOpened_data() { bottomRowSheets(); }

    void theSleepTimerClosesWhatThePlayerOpened()
    {
        QFETCH(QString, button);
        QFETCH(QString, face);

        Shell shell;
        QVERIFY(shell.show());
        shell.open(episodeArgs(3, 1));
        // Set before the sheet opens, so that the timer runs out while the sheet is on top of the
        // player.
        shell.screen->state().setSleepTimer(15);
        sheetButton(shell.controls(), button)->activate();
        QTRY_VERIFY(shell.window.findChild<QWidget*>(face));
        // The focus must be inside the sheet first, since the case to check is a sheet that holds
        // the keys when the player closes.
        QTRY_VERIFY(shell.window.findChild<QWidget*>(face)->isAncestorOf(QApplication::focusWidget()));

        shell.fixture.clock.advance(15min);
        shell.fixture.clock.advance(200ms);
        QTRY_VERIFY(shell.popped);
        QTRY_VERIFY(!shell.screen);
        // Looked up before the key is sent: Enter might close a sheet that was left behind, and
        // the check afterwards would miss it.
        const bool sheetStayed = shell.window.findChild<QWidget*>(face) != nullptr;
        // Select on what holds the focus now never reaches the closed player.
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(!sheetStayed);
        // A depth of 1 means that just the plain page is left, with neither player nor sheet above
        // it.
        QCOMPARE(shell.window.navigator().depth(), 1);
        QCOMPARE(shell.window.navigator().top(), shell.base);
    }

    void escapeFromASheetGivesTheKeysBackToThePlayer_data() { bottomRowSheets(); }

    void escapeFromASheetGivesTheKeysBackToThePlayer()
    {
        QFETCH(QString, button);
        QFETCH(QString, face);

        Shell shell;
        QVERIFY(shell.show());
        shell.open(episodeArgs(3, 1));
        PlayerScreenState& state = shell.screen->state();
        shell.playing();
        shell.reportPosition(600s);
        PlayerControlButton* opener = sheetButton(shell.controls(), button);
        // Opened by focus and Enter and not by a direct call, so that there is a focused button to
        // return to.
        opener->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(shell.window.findChild<QWidget*>(face));
        // The overlay hides under the sheet while the item plays on.
        shell.fixture.clock.advance(6s);
        // Six seconds pass the five-second limit. The opener is then hidden under the sheet, which
        // makes it harder to give the focus back.
        QTRY_VERIFY(!state.view().controlsVisible);

        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!shell.window.findChild<QWidget*>(face));
        QVERIFY(!shell.popped);
        // A hidden button cannot hold the focus, so the overlay has to come back along with it.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(opener));
        QVERIFY(shell.controls()->isVisible());
        QTRY_VERIFY(!state.view().keysSuspended);
        shell.shot(QStringLiteral("player_back_from_") + button);
        // Nothing changed, and the player's keys work again: Left seeks back and moves the focus along the row.
        QCOMPARE(state.options().fitModeIndex, 0);
        QCOMPARE(state.options().sleepMinutes, 0);
        // The queue index and the options still have their first values, so Escape chose nothing
        // on its way out.
        QCOMPARE(state.session().queueIndex(), 1);
        WidgetTest::sendKey(Qt::Key_Left);
        QTRY_COMPARE(shell.seeks(), QStringList({ "590000" }));
        QVERIFY(QApplication::focusWidget() != opener);
        // A focused transport button takes Select itself: one press, one toggle.
        shell.controls()->playPauseButton()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // Both kinds of command are added up, because a key taken by the button and by the screen
        // would pause and play at once. The state would then look unchanged, but the sum would be
        // 2.
        QTRY_COMPARE(shell.commandsStartingWith("pause").size() + shell.commandsStartingWith("play").size(), 1);
        QVERIFY(!state.session().status().playing);
    }

    void minimisingOrHidingTheWindowPauses_data()
    {
        QTest::addColumn<bool>("minimise"); // else hide
        QTest::newRow("minimised") << true;
        QTest::newRow("hidden") << false;
    }

    void minimisingOrHidingTheWindowPauses()
    {
        QFETCH(bool, minimise);

        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        PlayerScreenState& state = shell.screen->state();
        shell.playing();
        QVERIFY(shell.commandsStartingWith("pause").isEmpty());

        // Both ways of leaving the screen are run through the same checks, as a window system may
        // report them differently.
        if (minimise)
            shell.window.setWindowState(Qt::WindowMinimized);
        else
            shell.window.hide();
        QTRY_VERIFY(state.session().isInBackground());
        QTRY_COMPARE(shell.commandsStartingWith("pause").size(), 1);
        // The fake confirms the pause as a real backend would, so the screen knows that it is
        // paused when the window comes back.
        shell.player().reportPlaying(false);

        // Back on screen it stays paused.
        if (minimise)
            shell.window.setWindowState(Qt::WindowNoState);
        else
            shell.window.show();
        QTRY_VERIFY(!state.session().isInBackground());
        // Returning must not start playback by itself; the viewer decides when to go on.
        QVERIFY(shell.commandsStartingWith("play").isEmpty());
        QVERIFY(!state.session().status().playing);
    }

    void theAudioAndSubtitlesSheetChoosesTracks()
    {
        Shell shell;
        QVERIFY(shell.show());
        PlayerScreenArgs args = movieArgs();
        // The tag in the title matters on the Subtitles page, where it brings up the note about
        // burned-in subtitles.
        args.title = QStringLiteral("Film VOSTFR");
        shell.open(args);
        TrackLists tracks;
        tracks.audio << TrackDescription { "1", std::nullopt, QStringLiteral("eng") }
                     << TrackDescription { "2", QStringLiteral("vff"), QStringLiteral("fre") };
        shell.player().reportTracks(tracks);
        // Track 1 is reported as current, and this is what marks the row "audio-1" and gives it
        // the first focus.
        shell.player().reportCurrentTracks("1", "no");
        shell.player().reportVideoSize(1920, 1080);
        QCoreApplication::processEvents();
        // Only the first nine characters are compared, which is the size; whatever follows it is
        // not part of this check.
        QCOMPARE(shell.controls()->mediaInfoLabel()->text().left(9), QStringLiteral("1920x1080"));

        shell.controls()->audioSubtitlesButton()->activate();
        QTRY_VERIFY(shell.window.findChild<QWidget*>("AudioSubtitlesSheet"));
        auto* english = shell.window.findChild<PlayerChoiceRow*>("audio-1");
        QVERIFY(english && english->isCurrent());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(english));
        QVERIFY(shell.screen->state().view().keysSuspended);
        shell.shot(QStringLiteral("player_audio_sheet"));
        // The Subtitles page: no tracks, and the title's tag tells of burned-in subtitles.
        shell.window.findChild<FocusableTile*>("tab-1")->activate();
        auto* note = shell.window.findChild<QLabel*>("subtitle-note");
        QVERIFY(note && note->text().startsWith("This version has burned-in subtitles"));
        shell.shot(QStringLiteral("player_subtitle_sheet"));
        // The Size page: a chip keeps the sheet open and sets libmpv's subtitle scale.
        shell.window.findChild<FocusableTile*>("tab-2")->activate();
        shell.window.findChild<FocusableTile*>("size-XL")->activate();
        // The chip XL is entry 4 of the scales, which reaches the player as sub-scale 1.6.
        QCOMPARE(shell.screen->state().options().subtitleScaleIndex, 4);
        QTRY_VERIFY(shell.player().commands.contains("sub-scale=1.6"));
        shell.shot(QStringLiteral("player_size_sheet"));
        QVERIFY(shell.window.findChild<QWidget*>("AudioSubtitlesSheet"));

        shell.window.findChild<FocusableTile*>("tab-0")->activate();
        shell.window.findChild<PlayerChoiceRow*>("audio-2")->activate();
        // Choosing a track closes the sheet, unlike choosing a size, where one may want to try
        // several in a row.
        QTRY_VERIFY(!shell.window.findChild<QWidget*>("AudioSubtitlesSheet"));
        QTRY_VERIFY(shell.player().commands.contains("aid 2"));
        QVERIFY(!shell.screen->state().view().keysSuspended);
    }

    void theFitDialogZoomsThePicture()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        shell.controls()->fitButton()->activate();
        // The rows are named by the index of their fit mode, so "fit-0" is the normal picture and
        // "fit-2" sets mode 2.
        auto* normal = shell.window.findChild<PlayerChoiceRow*>("fit-0");
        QTRY_VERIFY(normal);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(normal));
        shell.shot(QStringLiteral("player_fit_dialog"));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), shell.window.findChild<QWidget*>("fit-1"));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), shell.window.findChild<QWidget*>("fit-2"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!shell.window.findChild<QWidget*>("FitDialog"));
        QCOMPARE(shell.screen->state().options().fitModeIndex, 2);
        // A panscan of 1 fills the view by cropping. The ratio is kept and any override of it is
        // reset, so that nothing from another mode distorts the picture.
        QTRY_VERIFY(shell.player().commands.contains("panscan=1"));
        QVERIFY(shell.player().commands.contains("keepaspect=yes"));
        QVERIFY(shell.player().commands.contains("video-aspect-override=-1"));
    }

    void theEpisodesSheetOpensAnItem()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(episodeArgs(12, 3));
        shell.controls()->episodesButton()->activate();
        auto* list = shell.window.findChild<PlayerEpisodeList*>("episode-list");
        QTRY_VERIFY(list);
        // The list opens on the item being played, so the two steps down start from index 3 and
        // end at 5.
        QCOMPARE(list->currentRow(), 3);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
        shell.shot(QStringLiteral("player_episodes_sheet"));
        WidgetTest::sendKey(Qt::Key_Down);
        WidgetTest::sendKey(Qt::Key_Down);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(shell.screen->state().session().queueIndex(), 5);
        // Index 5 is the sixth entry, and episode numbers count from 1, hence episode(6).
        QTRY_COMPARE(shell.fixture.opens().last(), "open " + episode(6).url);
    }

    void theFavouriteControlStoresTheCurrentItem()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(episodeArgs(3, 1));
        shell.controls()->favoriteButton()->activate();
        QTRY_VERIFY(shell.screen->state().offline().isFavorite);
        // An episode is kept as a favourite of type "series" with the episode's stream id.
        const QList<FavoriteItem> stored = shell.favorites.load();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().type, QStringLiteral("series"));
        // The id comes from the stream address of episode 2, 500 + 2, and not from the series id
        // 42.
        QCOMPARE(stored.first().id, 502);
        QCOMPARE(stored.first().name, episode(2).title);
        // The same button removes the favourite again, and the store must be empty afterwards and
        // not merely the mark gone.
        shell.controls()->favoriteButton()->activate();
        QTRY_VERIFY(!shell.screen->state().offline().isFavorite);
        QVERIFY(shell.favorites.load().isEmpty());
    }

    void theFirstRecordingAsksForConsent()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        shell.controls()->saveButton()->activate();
        QTRY_VERIFY(shell.window.findChild<QWidget*>("RecordingConsentDialog"));
        // The focus starts on the accepting button, so the cancelling one is activated directly
        // below.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("consent-accept"));
        shell.shot(QStringLiteral("player_consent_dialog"));
        shell.window.findChild<FocusableTile*>("consent-cancel")->activate();
        QTRY_VERIFY(!shell.window.findChild<QWidget*>("RecordingConsentDialog"));
        // The label still offers to record, so cancelling has started nothing.
        QCOMPARE(shell.controls()->saveButton()->label(), QStringLiteral("Record"));
    }

    void minimisingKeepsTheSamePlayerPlaying()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(episodeArgs(3, 1));
        // Guarded, so the test can follow this one player from the full screen to the mini player
        // and notice when it is deleted.
        QPointer<FakePlayerBackend> player = shell.fixture.fake;
        shell.playing();
        shell.player().reportDuration(50min);
        shell.reportPosition(25min);
        // Opening the mini player is a task that is started without waiting for it. Its effect is
        // seen when the page has left the navigator.
        spawn(shell.screen->openMiniPlayer(), "test");
        QTRY_VERIFY(shell.popped);
        MiniPlayer& mini = MiniPlayer::of(shell.window);
        QVERIFY(mini.isActive());
        // The pointer must be the same: the player is handed over, not replaced, so playback goes
        // on without reopening the stream.
        QCOMPARE(mini.player(), static_cast<PlayerBackend*>(player.data()));
        MiniPlayerOverlay* overlay = mini.overlay();
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(overlay->size(), QSize(280, 170));
        // The first place is 12 pixels from the right edge and 100 from the bottom, which in this
        // window is the point 988, 450.
        QCOMPARE(overlay->pos(), QPoint(1280 - 280 - 12, 720 - 170 - 100));
        QVERIFY(overlay->controlsShown());
        // The history has the position of the hand-over.
        QCOMPARE(shell.fixture.history.loadAll().first().positionMs, milliseconds(25min).count());
        shell.shot(QStringLiteral("player_mini_player"));

        // A drag past the edge stops at the edge.
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(140, 150));
        QTest::mouseMove(overlay, QPoint(140 + 600, 150 + 600));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(140 + 600, 150 + 600));
        // The drag asks for 600 pixels further each way, but the overlay stops at 1000, 550, where
        // it still lies fully inside the window.
        QCOMPARE(overlay->pos(), QPoint(1280 - 280, 720 - 170));

        // Expanding reopens the full player at the position reached, with the same queue and item.
        shell.player().reportPosition(30min);
        // Counted before expanding, so that exactly one new page can be expected.
        const int pages = shell.window.navigator().depth();
        mini.expand();
        QVERIFY(!mini.isActive());
        QTRY_COMPARE(shell.window.navigator().depth(), pages + 1);
        // Expanding makes a page of its own, which shell.screen does not know, so it is taken from
        // the navigator.
        auto* reopened = qobject_cast<PlayerScreen*>(shell.window.navigator().topPage());
        QVERIFY(reopened);
        // The position is the 30 minutes reported in the mini player and not the 25 at which it
        // was handed over.
        QCOMPARE(reopened->state().args().resumePositionMs, milliseconds(30min).count());
        QCOMPARE(reopened->state().session().queueIndex(), 1);
        QCOMPARE(reopened->state().session().queue().size(), 3);
        // The old player stopped and went.
        QTRY_VERIFY(player.isNull());
    }

    void theMiniPlayerIsReachedAndDrivenByKeys()
    {
        Shell shell;
        // A page with a row of two tiles along its top, as the home's rows are.
        auto* column = new QVBoxLayout(shell.base);
        auto* row = new QHBoxLayout;
        auto* movies = new FocusableTile(new StyledLabel(QStringLiteral("Movies"), theme().text.headline), [] {});
        auto* series = new FocusableTile(new StyledLabel(QStringLiteral("Series"), theme().text.headline), [] {});
        row->addWidget(movies);
        row->addWidget(series);
        row->addStretch(1);
        column->addLayout(row);
        column->addStretch(1);
        QVERIFY(shell.show());
        shell.open(movieArgs());
        QPointer<FakePlayerBackend> player = shell.fixture.fake;
        shell.playing();
        shell.player().reportDuration(50min);
        shell.reportPosition(20min);
        spawn(shell.screen->openMiniPlayer(), "test");
        QTRY_VERIFY(shell.popped);
        MiniPlayer& mini = MiniPlayer::of(shell.window);
        MiniPlayerOverlay* overlay = mini.overlay();
        QVERIFY(overlay);
        const int depth = shell.window.navigator().depth();
        // Asks anew at each call, because the focused widget changes with nearly each key in this
        // test.
        auto focused = [] { return QApplication::focusWidget(); };
        auto commands = [&] { return shell.player().commands; };

        // Right walks the row first; past its last tile, where the mini player lies, it enters on play/pause.
        movies->setFocus();
        WidgetTest::sendKey(Qt::Key_Right);
        // An arrow first looks for a neighbour on the page; the mini player takes it only when the
        // row has no more tiles in that direction.
        QCOMPARE(focused(), static_cast<QWidget*>(series));
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(focused(), overlay->playPauseButton());
        QVERIFY(overlay->controlsShown());
        shell.shot(QStringLiteral("player_mini_player_keys"));

        // Its controls take the arrows and Enter.
        shell.player().commands.clear();
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(commands(), QStringList({ "pause" }));
        // The overlay shows the paused state directly after its own command, before the fake
        // reports anything.
        QVERIFY(!overlay->playing());
        WidgetTest::sendKey(Qt::Key_Left);
        QCOMPARE(focused(), overlay->backButton());
        WidgetTest::sendKey(Qt::Key_Return);
        // Twenty minutes less the step of 10 seconds gives 1190000 milliseconds.
        QCOMPARE(shell.seeks(), QStringList({ QString::number(milliseconds(20min - 10s).count()) }));
        WidgetTest::sendKey(Qt::Key_Up);
        QCOMPARE(focused(), overlay->closeButton());
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(focused(), overlay->expandButton());
        // While the keyboard is on them the controls outlast their 3 s.
        QTest::qWait(3500);
        // The wait runs in real time and is half a second longer than the 3 seconds, so controls
        // that ignored the focus would be hidden by now.
        QVERIFY(overlay->controlsShown());
        QCOMPARE(focused(), overlay->expandButton());

        // Back returns to the tile the focus came from; the page stays and the mini player plays on.
        WidgetTest::sendKey(Qt::Key_Escape);
        QCOMPARE(focused(), static_cast<QWidget*>(series));
        // Escape would otherwise leave the page, so the unchanged depth shows that the mini player
        // took it for itself.
        QCOMPARE(shell.window.navigator().depth(), depth);
        QVERIFY(mini.isActive());

        // F6 goes there from anywhere on the page; an arrow past its edge comes back.
        movies->setFocus();
        WidgetTest::sendKey(Qt::Key_F6);
        QCOMPARE(focused(), overlay->playPauseButton());
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(focused(), overlay->forwardButton());
        WidgetTest::sendKey(Qt::Key_Down);
        // The focus returns to the tile that had it when F6 was pressed, this time the first one,
        // although the mini player was last entered from the second.
        QCOMPARE(focused(), static_cast<QWidget*>(movies));

        // A click acts without taking the focus from the page.
        shell.player().commands.clear();
        QTest::mouseClick(overlay->playPauseButton(), Qt::LeftButton);
        // Enter paused the player earlier in this test, so the click has to start it again.
        QCOMPARE(commands(), QStringList({ "play" }));
        QCOMPARE(focused(), static_cast<QWidget*>(movies));

        // Enter on close ends the mini player and hands the focus back to the page.
        WidgetTest::sendKey(Qt::Key_F6);
        // The walk from play/pause to close goes over the back button, as close lies above that
        // one.
        WidgetTest::sendKey(Qt::Key_Left);
        WidgetTest::sendKey(Qt::Key_Up);
        QCOMPARE(focused(), overlay->closeButton());
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(!mini.isActive());
        // The focused button vanishes with the overlay, so the focus has to be handed to the page
        // or the keys would be lost.
        QCOMPARE(focused(), static_cast<QWidget*>(movies));
        QTRY_VERIFY(player.isNull());
    }

    void aFullPlayerKeepsItsArrowsAwayFromTheMiniPlayer()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(episodeArgs(3, 1));
        spawn(shell.screen->openMiniPlayer(), "test");
        QTRY_VERIFY(shell.popped);
        MiniPlayerOverlay* overlay = MiniPlayer::of(shell.window).overlay();
        QVERIFY(overlay);

        // Another item opened meanwhile: on its last bottom button Right seeks and finds nothing more, and stays.
        shell.open(movieArgs());
        shell.screen->state().showControls();
        // The last button of the bottom row, so Right finds no neighbour there and might otherwise
        // cross over into the mini player.
        QWidget* last = shell.controls()->sleepButton();
        last->setFocus();
        WidgetTest::sendKey(Qt::Key_Right);
        QVERIFY(!overlay->holdsFocus());
        // F6 still reaches it (the player also toggles its controls, as for any key without a role of its own),
        // and Back comes back to the player without leaving it.
        WidgetTest::sendKey(Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), overlay->playPauseButton());
        WidgetTest::sendKey(Qt::Key_Escape);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused == shell.screen || shell.screen->isAncestorOf(focused));
        // Opening the second item set popped back to false, so this speaks of the page that is
        // open now.
        QVERIFY(!shell.popped);
    }

    // "NOW" and "NEXT" keep a gap before their titles in either direction (in Arabic the gap used to land on the
    // far side of the tag, and the tag ran into the title).
    void theNowNextTagsKeepAGapBeforeTheirTitles_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }

    void theNowNextTagsKeepAGapBeforeTheirTitles()
    {
        QFETCH(Qt::LayoutDirection, direction);
        PlayerNowNextPanel panel;
        panel.setLayoutDirection(direction);
        // The first programme began ten minutes ago and ends in twenty, and the second follows
        // without a break, so at this moment one is airing and one is next.
        const QDateTime now = QDateTime::currentDateTime();
        EpgProgram airing;
        airing.title = QStringLiteral("Evening News");
        airing.start = now.addSecs(-600);
        airing.end = now.addSecs(1200);
        EpgProgram upcoming;
        upcoming.title = QStringLiteral("Weather");
        upcoming.start = airing.end;
        upcoming.end = airing.end.addSecs(1800);
        QVERIFY(panel.setPrograms({ airing, upcoming }, now));
        panel.resize(420, 80);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QList<QLabel*> tags = panel.findChildren<QLabel*>(QStringLiteral("nowNextTag"));
        const QList<PlayerElidedLabel*> titles = panel.findChildren<PlayerElidedLabel*>();
        // Both counts are checked before the lists are used by index below.
        QCOMPARE(tags.size(), 2);
        QCOMPARE(titles.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QRect tag(tags[i]->mapTo(&panel, QPoint(0, 0)), tags[i]->size());
            const QRect title(titles[i]->mapTo(&panel, QPoint(0, 0)), titles[i]->size());
            // The right edge of a QRect is its last pixel and not the one after it, hence the -1.
            // A tag ending at 39 and a title starting at 45 leave 45 - 39 - 1 = 5 free pixels.
            const int gap
                = direction == Qt::RightToLeft ? tag.left() - title.right() - 1 : title.left() - tag.right() - 1;
            // The smallest gap allowed is one blank in the font of the tag, so the limit grows
            // with the font.
            QVERIFY2(gap >= tags[i]->fontMetrics().horizontalAdvance(QStringLiteral(" ")),
                qPrintable(QStringLiteral("%1: %2 px").arg(tags[i]->text()).arg(gap)));
        }
    }

    void screensInArabic()
    {
        // Comes before the window is built, which then takes its right-to-left direction from the
        // language.
        UiLocale::instance().set(QLocale(QStringLiteral("ar")));
        Shell shell;
        QVERIFY(shell.show());
        QCOMPARE(shell.window.layoutDirection(), Qt::RightToLeft);
        shell.open(episodeArgs(3, 0));
        shell.player().reportDuration(30min);
        shell.reportPosition(10min);
        shell.shot(QStringLiteral("player_controls_ar"));
        shell.screen->state().hideControls();
        shell.reportPosition(30min - 30s);
        QVERIFY(shell.screen->upNextCard()->isVisible());
        // The layout is mirrored, so the card has to stand near the left edge of the 1280 pixel
        // window.
        QVERIFY(shell.screen->upNextCard()->x() < 200);
        shell.shot(QStringLiteral("player_up_next_ar"));
        shell.screen->state().showControls();
        shell.controls()->audioSubtitlesButton()->activate();
        QTRY_VERIFY(shell.window.findChild<QWidget*>("AudioSubtitlesSheet"));
        shell.shot(QStringLiteral("player_audio_sheet_ar"));
    }
};

// Widgets need a full application object, so this test uses the main function that provides one.
QTEST_MAIN(TestPlayerControls)
#include "tst_PlayerControls.moc"
