/*
 * Opens a real player screen in a real window, with libmpv playing behind it, and checks what a
 * viewer would meet: a movie, a live channel, a stream the server refuses, and the step to a
 * second queue item. Each test builds its window and preferences, pushes the screen with its own
 * arguments, then polls the session until playback gets there, since mpv works in its own time.
 * Each one also closes the player with a key and waits for the push to complete, so leaving is
 * covered with every outcome. The app log is shared by the whole process and is emptied before
 * each test.
 */
#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "core/ui/window/AppWindow.h"
#include "playback/player/PlayerBackend.h"
#include "playback/player/PlayerOptions.h"
#include "playback/ui/MpvVideoWidget.h"
#include "playback/ui/PlayerLoadingIndicator.h"
#include "playback/ui/PlayerScreen.h"
#include "playback/ui/controls/PlayerErrorPanel.h"
#include "support/ScaledClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QCoroTask>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The tests lean on what is in this file: it runs longer than nine seconds and yields a list of
// five audio entries.
const QString movie = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");

// A window with a plain base page that the player is pushed over, as a screen of the app would.
struct Window
{
    // The push outlives the window, which completes it when it goes.
    bool popped = false;
    // Members go in reverse order, so the window is destroyed first, while this object and popped
    // still exist. If the push completes later than that, the QPointer made from this object is
    // already null and the coroutine leaves the fixture alone.
    QObject alive;
    QCoro::Task<> pushing;
    AppWindow window;
    QWidget* base = new QWidget;

    // The base page gives the player something to return to: depth is 1 before the push and has to
    // be 1 again after the close.
    Window() { window.navigator().replaceBase(base); }

    // The coroutine runs at once up to its first wait, so the push has been asked for by the time
    // this returns. The preferences are passed on by address and have to outlive the screen; the
    // tests declare them before the Window so that they go after it.
    PlayerScreen* open(PlayerScreenArgs args, PreferenceStore& preferences, Clock* clock = nullptr)
    {
        PlayerServices services;
        services.preferences = &preferences;
        services.clock = clock;
        services.playerOptions = { { "ao", "null" }, { "hwdec", "no" } };
        auto* screen = new PlayerScreen(std::move(args), services);
        // The push ends when the window goes too, which may be after this fixture is gone: the token says so.
        pushing = [](Window* self, QWidget* page, QPointer<QObject> alive) -> QCoro::Task<> {
            // The lambda takes parameters instead of captures because parameters are copied into
            // the coroutine's frame, while captures would die with the temporary lambda. After
            // this wait, self may be used only behind the check of alive.
            co_await self->window.navigator().push(page);
            if (alive)
                self->popped = true;
        }(this, screen, QPointer<QObject>(&alive));
        return screen;
    }
};

} // namespace

// The player screen over a real libmpv (no picture and no sound: the offscreen platform has no OpenGL, so the
// view is the plain surface, and the audio goes to the null output).
class TestPlayerScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Tests count the play lines in the log, which works only when it starts empty.
    void init() { AppLog::reset(); }
    void cleanupTestCase() { AppLog::reset(); }

    void aMoviePlaysAndBackClosesThePlayer()
    {
        TempAppFolders folders;
        auto preferences = folders.openPreferences();
        Window shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(960, 540)));

        PlayerScreenArgs args;
        args.title = "The Movie";
        args.url = movie;
        PlayerScreen* screen = shell.open(args, *preferences);
        QCOMPARE(shell.window.navigator().topPage(), screen);
        QVERIFY(screen->videoView());
        // Compared with what the platform offers, not with true, so the check holds with and
        // without OpenGL.
        QCOMPARE(screen->videoView()->hasVideoSurface(), MpvVideoWidget::openGlAvailable());
        QVERIFY(screen->loadingIndicator()->isVisible());
        QCOMPARE(screen->loadingIndicator()->shownText(), QStringLiteral("Loading..."));
        WidgetTest::saveScreenshot(&shell.window, "player_loading");

        // This refers into the screen, so it is not read again once Escape has been sent.
        const PlayerScreenState& state = screen->state();
        // A moving position shows that playback runs, which a loaded file alone would not.
        QTRY_VERIFY_WITH_TIMEOUT(state.session().position() > 500ms, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(state.session().status().playing, 10000);
        QVERIFY(!state.session().status().loading);
        QVERIFY(!screen->loadingIndicator()->isVisible());
        QVERIFY(!screen->errorPanel()->isVisible());
        QVERIFY(state.session().duration() > 9s);
        WidgetTest::saveScreenshot(&shell.window, "player_playing");
        // An on-demand item is not a live channel to offer again.
        QVERIFY(!preferences->contains("last_live_channel_url"));

        // The QPointer turns null when the backend is destroyed. That tells a player that is
        // really gone from one that is merely hidden, and it gets its own wait since it may follow
        // the pop.
        QPointer<PlayerBackend> player = state.session().player();
        QVERIFY(player);
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(shell.popped, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(player.isNull(), 5000);
        QCOMPARE(shell.window.navigator().topPage(), shell.base);
        QCOMPARE(shell.window.navigator().depth(), 1);
    }

    void aLiveChannelIsRememberedAndLoggedWithoutCredentials()
    {
        QFile live(QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts"));
        QVERIFY(live.open(QIODevice::ReadOnly));
        ScriptedHttpServer server;
        // The second and third parts of this path are the user name and password that must not
        // reach the log.
        server.enqueue(
            "/live/alice/s3cret/7.ts", ScriptedAnswer { .body = live.readAll(), .contentType = "video/mp2t" });
        TempAppFolders folders;
        auto preferences = folders.openPreferences();
        Window shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(960, 540)));

        PlayerScreenArgs args;
        args.title = "News 24";
        args.url = server.url("/live/alice/s3cret/7.ts").toString();
        args.liveStreamId = 7;
        PlayerScreen* screen = shell.open(args, *preferences);
        QVERIFY(screen->state().isLive());

        QTRY_VERIFY_WITH_TIMEOUT(screen->state().session().position() > 300ms, 10000);
        QVERIFY(!screen->loadingIndicator()->isVisible());
        // The preference holds the address exactly as given, credentials included; the masking
        // checked below concerns the log.
        QCOMPARE(preferences->getString("last_live_channel_url"), std::optional<QString>(args.url));
        QCOMPARE(preferences->getString("last_live_channel_name"), std::optional<QString>("News 24"));
        QVERIFY(server.requestCount() >= 1);
        QCOMPARE(QString::fromUtf8(server.requests().first().userAgent()), PlayerOptions::userAgent());

        const QStringList lines = AppLog::logLines().filter("[player] play ");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(
            lines.first().endsWith("play \"News 24\" url=" + redactCredentials(args.url)), qPrintable(lines.first()));
        // The check above uses redactCredentials itself and would pass even if that masked
        // nothing, so the masked form is spelled out here.
        QVERIFY(lines.first().contains("/live/***/***/7.ts"));
        // The player's own log lines carry addresses too; nothing in the app log may.
        QVERIFY(!AppLog::memoryText().contains("s3cret"));

        WidgetTest::sendKey(Qt::Key_Back);
        QTRY_VERIFY_WITH_TIMEOUT(shell.popped, 5000);
    }

    void aRefusedStreamEndsWithTheRecoverysLastMessage()
    {
        ScriptedHttpServer server;
        server.setDefaultAnswer(ScriptedAnswer::withStatus(503, "busy"));
        TempAppFolders folders;
        auto preferences = folders.openPreferences();
        Window shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(960, 540)));

        PlayerScreenArgs args;
        args.title = "Film";
        args.url = server.url("/movie/bob/pw/5.mp4").toString();
        // The retry ladder's waits pass four times as fast.
        ScaledClock clock(4.0);
        PlayerScreen* screen = shell.open(args, *preferences, &clock);
        // At four times the speed, these 30 real seconds cover up to 120 seconds of the ladder's
        // waits.
        QTRY_VERIFY_WITH_TIMEOUT(screen->state().session().status().hasError, 30000);
        // The total includes the first request, so a longer or shorter ladder shows up here.
        QCOMPARE(server.requestCount(), 6);
        QVERIFY(!screen->loadingIndicator()->isVisible());
        QVERIFY(screen->errorPanel()->isVisible());
        QVERIFY2(screen->errorPanel()->message().startsWith("Your provider refused this stream."),
            qPrintable(screen->errorPanel()->message()));
        QVERIFY(!screen->errorPanel()->message().contains("pw"));
        WidgetTest::saveScreenshot(&shell.window, "player_failed");

        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(shell.popped, 5000);
    }

    void theSecondQueueItemPlaysWithAutomaticTracks()
    {
        TempAppFolders folders;
        auto preferences = folders.openPreferences();
        Window shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(960, 540)));

        PlayerScreenArgs args;
        // Both episodes are the same file, so their tracks are identical and a different selection
        // on the second one can only come from how the player chooses.
        args.queue = QList<PlayQueueItem> { { "Episode 1", movie, "", 4 }, { "Episode 2", movie, "", 4 } };
        args.seriesId = 4;
        PlayerScreen* screen = shell.open(args, *preferences);
        PlayerScreenState& state = screen->state();
        PlayerBackend* player = state.session().player();
        QTRY_VERIFY_WITH_TIMEOUT(state.session().position() > 300ms, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(player->tracks().audio.size(), 5, 10000);

        // The user picks French audio and no subtitles on the first episode.
        waitForTask(player->setAudioTrack(player->tracks().audio.at(3)));
        waitForTask(player->setSubtitleTrack(TrackDescription::none()));
        // The entry at index 3 has the id 2: a place in the list is not a track id. Both picks
        // must be in force before moving on, or the later return to track 1 would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(player->currentAudioTrack().id, QStringLiteral("2"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentSubtitleTrack().id, QStringLiteral("no"), 10000);

        // The second episode, asked for as next does.
        QSignalSpy rebuilt(&state, &PlayerScreenState::changed);
        state.playNext();
        QVERIFY(!rebuilt.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(state.session().status().playing && !state.session().status().loading, 10000);
        // Audio goes from 2 back to 1 and subtitles from no to 1: picks made on one episode do not
        // carry over to the next.
        QTRY_COMPARE_WITH_TIMEOUT(player->currentAudioTrack().id, QStringLiteral("1"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentSubtitleTrack().id, QStringLiteral("1"), 10000);
        // The same backend plays both items, so a pointer to it stays good across the step.
        QCOMPARE(state.session().player(), player);
        QCOMPARE(AppLog::logLines().filter("[player] play ").size(), 2);
        QVERIFY(AppLog::logLines().filter("[player] play ").last().contains("\"Episode 2\""));

        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(shell.popped, 5000);
    }
};

QTEST_MAIN(TestPlayerScreen)
#include "tst_PlayerScreen.moc"
