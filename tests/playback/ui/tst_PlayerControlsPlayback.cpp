#include "core/log/AppLog.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/window/AppWindow.h"
#include "platform/AppException.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "playback/player/MpvPlayer.h"
#include "playback/screen/PlayerOptionLists.h"
#include "playback/screen/PlayerTexts.h"
#include "playback/ui/MiniPlayer.h"
#include "playback/ui/MiniPlayerOverlay.h"
#include "playback/ui/PlayerScreen.h"
#include "playback/ui/controls/PlayerControlButton.h"
#include "playback/ui/controls/PlayerControlOverlay.h"
#include "playback/ui/sheets/PlayerChoiceRow.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QCoroTask>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

const QString movie = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");
// A minute long, for walks whose arrows also seek.
const QString longMedia = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts");

// The app's window with a page that holds one focusable tile, and the real player pushed over it.
// A series of two episodes, both the same file under two addresses: as long as each other.
PlayerScreenArgs twoEpisodesOf(const QString& media)
{
    PlayerScreenArgs args;
    args.title = QStringLiteral("Episode 1");
    args.url = media;
    args.queue = QList<PlayQueueItem> { { "Episode 1", media, {}, 0 },
        { "Episode 2", QStringLiteral("file://") + media, {}, 0 } };
    return args;
}

struct Shell
{
    TempAppFolders folders;
    std::unique_ptr<PreferenceStore> preferences = folders.openPreferences();
    AppWindow window;
    QWidget* base = new QWidget;
    FocusableTile* tile = nullptr;
    QCoro::Task<> pushing;

    Shell()
    {
        auto* layout = new QVBoxLayout(base);
        tile = new FocusableTile(new StyledLabel(QStringLiteral("Home"), theme().text.headline), [] {});
        layout->addWidget(tile);
        layout->addStretch(1);
        window.navigator().replaceBase(base);
    }

    PlayerServices services()
    {
        PlayerServices services;
        services.preferences = preferences.get();
        services.playerOptions = { { "ao", "null" }, { "hwdec", "no" } };
        return services;
    }

    PlayerScreen* open(PlayerScreenArgs args)
    {
        auto* screen = new PlayerScreen(std::move(args), services());
        pushing = [](AppWindow* window, QWidget* page) -> QCoro::Task<> { co_await window->navigator().push(page); }(
                                                           &window, screen);
        return screen;
    }
};

} // namespace

// The player's controls over a real libmpv: the track and fit choices reach the player, and the mini player keeps
// the same player going and hands the position back.
class TestPlayerControlsPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }

    void theFrenchTrackAndZoomReachThePlayer()
    {
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        PlayerScreenArgs args;
        args.title = QStringLiteral("The Movie");
        args.url = movie;
        PlayerScreen* screen = shell.open(args);
        PlayerScreenState& state = screen->state();
        auto* player = qobject_cast<MpvPlayer*>(state.session().player());
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(state.session().position() > 300ms, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(player->tracks().audio.size(), 5, 10000);
        state.showControls();
        StyledLabel* info = screen->controls()->mediaInfoLabel();
        QTRY_COMPARE(info->text(), QStringLiteral("320x240 • English"));
        WidgetTest::saveScreenshot(&shell.window, "player_real_controls");

        screen->controls()->audioSubtitlesButton()->activate();
        PlayerChoiceRow* french = nullptr;
        QTRY_VERIFY((french = shell.window.findChild<PlayerChoiceRow*>("audio-2")));
        QVERIFY(french->label().startsWith("French"));
        WidgetTest::saveScreenshot(&shell.window, "player_real_audio_sheet");
        french->activate();
        QTRY_COMPARE_WITH_TIMEOUT(player->propertyString("aid"), std::optional<QString>("2"), 5000);
        // The information line names the track now playing.
        QTRY_COMPARE(info->text(), QStringLiteral("320x240 • French vff"));

        screen->controls()->fitButton()->activate();
        PlayerChoiceRow* zoom = nullptr;
        QTRY_VERIFY((zoom = shell.window.findChild<PlayerChoiceRow*>("fit-2")));
        zoom->activate();
        QTRY_VERIFY_WITH_TIMEOUT(player->propertyString("panscan").value_or("").startsWith("1"), 5000);
        QCOMPARE(player->propertyString("keepaspect"), std::optional<QString>("yes"));
        state.showControls();
        WidgetTest::saveScreenshot(&shell.window, "player_real_zoom");
        // The keys never left the window.
        QVERIFY(QApplication::focusWidget());
    }

    // The top bar (favourite, mini player, close, ...) is reached by keys from the bottom row, with its focus
    // shown: Up walks up through the rows without hiding the overlay or changing the channel, and the arrows on the
    // bar act on nothing else. Back steps out of the bar, not out of the player; Select runs the focused control.
    void theTopBarIsReachedByKeys_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("film") << false;
        QTest::newRow("live channel in a queue") << true;
    }

    void theTopBarIsReachedByKeys()
    {
        QFETCH(bool, live);
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        PlayerScreenArgs args;
        args.title = QStringLiteral("The Movie");
        args.url = movie;
        if (live) {
            // Two channels of one picture, told apart by how their addresses are written.
            args.url = QStringLiteral("file://") + movie;
            args.liveStreamId = 2;
            args.queue = QList<PlayQueueItem> { { "One", movie, {}, 0 }, { "Two", args.url, {}, 0 } };
            args.startIndex = 1;
        }
        PlayerScreen* screen = shell.open(args);
        PlayerScreenState& state = screen->state();
        PlayerControlOverlay* controls = screen->controls();
        QTRY_VERIFY_WITH_TIMEOUT(state.session().status().playing, 10000);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen));
        const int index = state.session().queueIndex();
        QCOMPARE(index, live ? 1 : 0);
        // Every item the player opens is logged: on the way no other channel opens, not even for a moment.
        auto opened = [] { return AppLog::logLines().filter(QStringLiteral("[player] play ")).size(); };
        const int opens = opened();
        auto focused = [] { return QApplication::focusWidget(); };
        auto onTopBar = [&] { return focused() && controls->topBar()->isAncestorOf(focused()); };
        auto walkToMiniPlayerButton = [&] {
            for (Qt::Key key : { Qt::Key_Right, Qt::Key_Left }) {
                for (int step = 0; step < 5 && focused() != controls->miniPlayerButton(); ++step)
                    WidgetTest::sendKey(key);
            }
        };

        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(focused(), static_cast<QWidget*>(controls->bottomFocusButton()));
        // Up walks the rows: through the transport row to the bar, the overlay up all the way.
        QWidget* below = nullptr;
        for (int step = 0; step < 4 && !onTopBar(); ++step) {
            below = focused();
            WidgetTest::sendKey(Qt::Key_Up);
            QVERIFY(state.view().controlsVisible);
        }
        QVERIFY2(onTopBar(), qPrintable(focused() ? focused()->metaObject()->className() : QString("nothing")));
        QVERIFY(below && controls->isAncestorOf(below) && !controls->topBar()->isAncestorOf(below));
        QCOMPARE(opened(), opens);

        // Along the bar to the mini player; its focus shows as the accent ring.
        walkToMiniPlayerButton();
        QCOMPARE(focused(), static_cast<QWidget*>(controls->miniPlayerButton()));
        QVERIFY(state.view().controlsVisible);
        QCOMPARE(opened(), opens);
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("player_real_top_bar_") + (live ? "live" : "film"));
        const QRect ring(
            controls->miniPlayerButton()->mapTo(&shell.window, QPoint(0, 0)), controls->miniPlayerButton()->size());
        const QImage shot = shell.window.grab().toImage();
        int accent = 0;
        for (int y = ring.top(); y <= ring.bottom(); ++y) {
            for (int x = ring.left(); x <= ring.right(); ++x)
                accent += shot.pixelColor(x, y) == theme().color.accent ? 1 : 0;
        }
        QVERIFY2(accent >= ring.width(), qPrintable(QString::number(accent)));

        // Back leaves the bar for the control it came up from; the player stays.
        WidgetTest::sendKey(Qt::Key_Escape);
        QCOMPARE(focused(), below);
        QCOMPARE(shell.window.navigator().topPage(), static_cast<QWidget*>(screen));
        QCOMPARE(state.session().queueIndex(), index);
        QCOMPARE(opened(), opens);

        // Up again and Select: the mini player takes the picture.
        WidgetTest::sendKey(Qt::Key_Up);
        QVERIFY(onTopBar());
        walkToMiniPlayerButton();
        QCOMPARE(focused(), static_cast<QWidget*>(controls->miniPlayerButton()));
        WidgetTest::sendKey(Qt::Key_Return);
        MiniPlayer& mini = MiniPlayer::of(shell.window);
        QTRY_VERIFY(mini.isActive());
        QTRY_COMPARE(shell.window.navigator().topPage(), shell.base);
    }

    void minimisingKeepsThePlayerAndExpandingReturnsToItsPosition()
    {
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        const WId windowId = shell.window.winId();
        PlayerScreenArgs args;
        args.title = QStringLiteral("The Movie");
        args.url = movie;
        PlayerScreen* screen = shell.open(args);
        QPointer<PlayerBackend> player = screen->state().session().player();
        QTRY_VERIFY_WITH_TIMEOUT(screen->state().session().position() > 2s, 10000);

        spawn(screen->openMiniPlayer(), QStringLiteral("test"));
        MiniPlayer& mini = MiniPlayer::of(shell.window);
        QTRY_VERIFY(mini.isActive());
        QTRY_COMPARE(shell.window.navigator().topPage(), shell.base);
        // The same player plays on in the floating window.
        QCOMPARE(mini.player(), player.data());
        const milliseconds handedAt = player->position();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > handedAt + 500ms, 10000);
        QVERIFY(mini.overlay()->isVisible());
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.tile));
        WidgetTest::saveScreenshot(&shell.window, "player_real_mini_player");

        const milliseconds expandedAt = player->position();
        mini.expand();
        QTRY_VERIFY(player.isNull());
        auto* reopened = qobject_cast<PlayerScreen*>(shell.window.navigator().topPage());
        QVERIFY(reopened);
        // The reopened player starts from the beginning and seeks to the handed position once it plays, so the
        // first positions it reports can still be those before the seek; it must jump there, not play its way.
        bool playedThrough = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                PlayerBackend* now = reopened->state().session().player();
                if (!now || !reopened->state().session().status().playing)
                    return false;
                const milliseconds at = now->position();
                playedThrough = playedThrough || (at > 1s && at < expandedAt - 1s);
                return at >= expandedAt - 1s;
            },
            10000));
        QVERIFY(!playedThrough);
        const milliseconds resumedAt = reopened->state().session().position();
        QVERIFY2(resumedAt >= expandedAt - 1s && resumedAt <= expandedAt + 1500ms,
            qPrintable(QStringLiteral("%1 vs %2").arg(resumedAt.count()).arg(expandedAt.count())));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(reopened));
        // The window was never re-created on the way.
        QCOMPARE(shell.window.winId(), windowId);
    }

    // While the overlay shows, the subtitles stand above its lower rows (the seek row and the buttons), at the
    // medium and the largest size; when it hides they go back down to their own margin.
    void subtitlesStandAboveTheControlsWhileTheyShow()
    {
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        PlayerScreenArgs args;
        args.title = QStringLiteral("The Movie");
        args.url = movie;
        PlayerScreen* screen = shell.open(args);
        PlayerScreenState& state = screen->state();
        auto* player = qobject_cast<MpvPlayer*>(state.session().player());
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(state.session().status().playing, 30000);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen));
        auto margin = [player] { return player->propertyString("sub-margin-y").value_or(QString()).toInt(); };
        // Where the seek row begins, in the player's units of a 720-high picture.
        auto rowsTopUnits = [&] {
            const int top = screen->controls()->seekRow()->mapTo(screen, QPoint(0, 0)).y();
            return double(screen->height() - top) * 720 / screen->height();
        };

        QVERIFY(state.view().controlsVisible);
        QTRY_VERIFY_WITH_TIMEOUT(margin() > 24, 30000);
        QVERIFY2(margin() >= rowsTopUnits(), qPrintable(QStringLiteral("%1 < %2").arg(margin()).arg(rowsTopUnits())));
        // Up hides the overlay: the subtitles go back down.
        WidgetTest::sendKey(Qt::Key_Up);
        QVERIFY(!state.view().controlsVisible);
        QTRY_COMPARE_WITH_TIMEOUT(margin(), 24, 30000);

        // The largest size, the overlay shown again.
        state.setSubtitleScale(int(PlayerOptionLists::subtitleScales.size()) - 1);
        WidgetTest::sendKey(Qt::Key_Up);
        QVERIFY(state.view().controlsVisible);
        QTRY_VERIFY_WITH_TIMEOUT(margin() >= rowsTopUnits(), 30000);
        QCOMPARE(player->propertyString("sub-scale").value_or(QString()).toDouble(), 2.0);
        WidgetTest::saveScreenshot(&shell.window, "player_real_subtitles_lifted");

        // A smaller window: the rows take more of the picture, and the lift follows.
        const int lifted = margin();
        shell.window.resize(800, 600);
        QTRY_VERIFY_WITH_TIMEOUT(margin() > lifted, 30000);
        QVERIFY(margin() >= rowsTopUnits());
        WidgetTest::saveScreenshot(&shell.window, "player_real_subtitles_lifted_800");
        state.hideControls();
        QTRY_COMPARE_WITH_TIMEOUT(margin(), 24, 30000);
    }

    // A film played to its end stays on screen with nothing loaded in the player, which refuses every seek
    // then: the arrows and a phone's seek back are dropped, never reported as a crash.
    void seeksAfterTheEndOfAFilmAreNoCrash()
    {
        QStringList uncaught;
        // Only the seeks' own: the player of an earlier test may still report its end.
        setUncaughtErrorHandler([&uncaught](const QString& tag, std::exception_ptr error) {
            if (tag == QLatin1String("player.seek"))
                uncaught << tag + QStringLiteral(": ") + AppException::messageOf(error);
        });
        const auto restoreHandler = qScopeGuard([] { setUncaughtErrorHandler({}); });
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        PlayerScreenArgs args;
        args.title = QStringLiteral("The Movie");
        args.url = movie;
        PlayerScreen* screen = shell.open(args);
        PlayerScreenState& state = screen->state();
        QTRY_VERIFY_WITH_TIMEOUT(state.session().status().playing, 30000);
        QSignalSpy ended(state.session().player(), &PlayerBackend::completed);
        state.session().seekTo(9s);
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 30000);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen));

        auto ignored = [] { return AppLog::logLines().filter(QStringLiteral("[player] seek ignored")).size(); };
        const qsizetype before = ignored();
        WidgetTest::sendKey(Qt::Key_Left);
        WidgetTest::sendKey(Qt::Key_Left);
        state.handleRemoteCommand(QStringLiteral("seek_backward"));
        WidgetTest::sendKey(Qt::Key_Right);
        // Each of the four seeks has had the player's answer, one way or the other.
        QTRY_VERIFY_WITH_TIMEOUT(ignored() - before + uncaught.size() >= 4, 30000);
        QVERIFY2(uncaught.isEmpty(), qPrintable(uncaught.join(QLatin1Char('\n'))));
        QCOMPARE(shell.window.navigator().topPage(), static_cast<QWidget*>(screen));
        state.showControls();
        WidgetTest::saveScreenshot(&shell.window, "player_real_seek_after_end");
    }

    // On the last but one episode, Select on the bottom row's "Next" plays the last one and the button goes;
    // the focus stays in the row on its neighbour, so the next Select does not leave the player.
    void nextOnTheLastButOneEpisodeKeepsTheFocusInTheBottomRow()
    {
        Shell shell;
        // Small steps and no autoplay: the walk along the row (each arrow also seeks) stays inside the episode.
        shell.preferences->setInt(PreferenceKeys::settingSkipDuration.key(), 1);
        shell.preferences->setBool(PreferenceKeys::autoplayNextEpisode.key(), false);
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        PlayerScreen* screen = shell.open(twoEpisodesOf(longMedia));
        PlayerScreenState& state = screen->state();
        PlayerControlOverlay* controls = screen->controls();
        QTRY_VERIFY_WITH_TIMEOUT(state.session().status().playing, 30000);
        auto focused = [] { return QApplication::focusWidget(); };
        QTRY_COMPARE(focused(), static_cast<QWidget*>(screen));

        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(focused(), static_cast<QWidget*>(controls->bottomFocusButton()));
        for (int step = 0; step < 10 && focused() != controls->nextButton(); ++step)
            WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(focused(), static_cast<QWidget*>(controls->nextButton()));
        WidgetTest::saveScreenshot(&shell.window, "player_real_next_focused");

        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(state.session().queueIndex(), 1);
        QTRY_VERIFY(!controls->nextButton()->isVisible());
        QVERIFY(state.view().controlsVisible);
        QCOMPARE(focused(), static_cast<QWidget*>(controls->autoplayButton()));
        WidgetTest::saveScreenshot(&shell.window, "player_real_next_gone");
        // Select now acts on the neighbour; the player stays.
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(shell.window.navigator().topPage(), static_cast<QWidget*>(screen));
        QTRY_COMPARE(controls->autoplayButton()->label(), PlayerTexts::autoOn());
    }

    // The next episode as long as the last one still shows its length (the seek bar, the end of a seek and the
    // up-next card all rest on it). Matroska states its length in its header, so both report the same one.
    void anEpisodeAsLongAsTheLastShowsItsLength()
    {
        Shell shell;
        shell.preferences->setBool(PreferenceKeys::autoplayNextEpisode.key(), false);
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        PlayerScreen* screen = shell.open(twoEpisodesOf(movie));
        PlaybackSession& session = screen->state().session();
        QTRY_VERIFY_WITH_TIMEOUT(session.status().playing, 30000);
        QTRY_VERIFY(session.duration() > std::chrono::milliseconds(0));
        const std::chrono::milliseconds length = session.duration();

        screen->state().playNext();
        QTRY_COMPARE(session.queueIndex(), 1);
        QTRY_VERIFY(session.status().playing);
        QTRY_COMPARE(session.duration(), length);
        QTRY_VERIFY(screen->controls()->timeLabel()->text().endsWith(PlayerOptionLists::formatPlayerTime(length)));
    }
};

QTEST_MAIN(TestPlayerControlsPlayback)
#include "tst_PlayerControlsPlayback.moc"
