// What a viewer waits for between pressing Enter on a tile and the first picture of the stream on the screen: the
// tile's action pushes the full player screen (as the home and the lists do), which creates its libmpv player,
// opens the item and draws through the render API; the time ends when the first new picture has been drawn and
// painted into the window. The first play of the process pays for loading libmpv and the OpenGL stack, as the
// first play after a start does; the later plays show what every other play costs.
//   bench_tile_to_first_frame <url or path> [plays = 3]
// Needs OpenGL (run it under xvfb-run); prints "kelvora tile_to_first_frame first_ms=... later_ms=..." and the
// phases of the first play (screen made with its player, screen shown, render context ready, libmpv's first track
// report).
// The anchor is bench_mpv_first_frame, plain libmpv opening the same address with the same options.
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/window/AppWindow.h"
#include "platform/AppFolders.h"
#include "platform/Spawn.h"
#include "playback/player/PlayerBackend.h"
#include "playback/ui/MpvVideoWidget.h"
#include "playback/ui/PlayerScreen.h"
#include "shell/services/AppServices.h"
#include "shell/ui/root/GuardedApplication.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

template <typename Condition> bool waitFor(Condition condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

QCoro::Task<> pushPage(QPointer<AppWindow> window, QWidget* page)
{
    if (window)
        co_await window->navigator().push(page);
}

// The marks of one play, in milliseconds after the key press.
struct Play
{
    QElapsedTimer clock;
    std::optional<double> screenShown;
    std::optional<double> playerCreated;
    std::optional<double> renderReady;
    std::optional<double> tracksReported;
    std::optional<double> firstFrame;
    QPointer<PlayerScreen> screen;

    double now() const { return clock.nsecsElapsed() / 1e6; }
    static void mark(std::optional<double>& at, double value)
    {
        if (!at)
            at = value;
    }
};

} // namespace

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    AppStyles::setAnimationScale(0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_tile_to_first_frame <url or path> [plays = 3]\n");
        return 2;
    }
    // Asking whether OpenGL works would load it here, before the first play: the platform's name tells enough.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "no OpenGL on this platform: run under xvfb-run with QT_QPA_PLATFORM=xcb\n");
        return 3;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const int plays = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir dir;
    AppServices services(AppFolders::under(dir.path()));
    PlayerServices playerServices = services.playerScreenServices();
    // No sound device on a virtual display; the anchor gets the same.
    playerServices.playerOptions << MpvOption { QStringLiteral("ao"), QStringLiteral("null") };

    AppWindow window;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    Play* current = nullptr;
    auto* tile = new FocusableTile(new StyledLabel(QStringLiteral("The Movie"), theme().text.headline), [&] {
        PlayerScreenArgs args;
        args.title = QStringLiteral("The Movie");
        args.url = url;
        auto* screen = new PlayerScreen(std::move(args), playerServices);
        Play* play = current;
        play->screen = screen;
        // The screen starts in its constructor: its player and picture exist now.
        Play::mark(play->playerCreated, play->now());
        if (PlayerBackend* player = screen->state().session().player()) {
            QObject::connect(player, &PlayerBackend::tracksChanged, screen,
                [play] { Play::mark(play->tracksReported, play->now()); });
        }
        if (MpvVideoWidget* video = screen->videoView()) {
            QObject::connect(
                video, &MpvVideoWidget::renderReady, screen, [play] { Play::mark(play->renderReady, play->now()); });
            QObject::connect(
                video, &MpvVideoWidget::videoFrameShown, screen, [play] { Play::mark(play->firstFrame, play->now()); });
        }
        spawn(pushPage(&window, screen), QStringLiteral("bench"));
    });
    column->addWidget(tile);
    column->addStretch(1);
    window.navigator().replaceBase(page);
    window.resize(1280, 720);
    window.show();
    window.activateWindow();
    if (!waitFor([&] { return window.isActiveWindow() && tile->isVisible(); }, 10000))
        std::fprintf(stderr, "the window did not become active; going on\n");

    QList<double> firstFrames;
    Play first;
    for (int i = 0; i < plays; ++i) {
        Play later;
        Play& play = i == 0 ? first : later;
        current = &play;
        tile->setFocus(Qt::OtherFocusReason);
        waitFor([&] { return tile->hasFocus(); }, 2000);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        play.clock.start();
        QCoreApplication::sendEvent(tile, &press);
        QCoreApplication::sendEvent(tile, &release);
        if (!play.screen) {
            std::fprintf(stderr, "Enter on the tile opened no player\n");
            return 1;
        }
        if (!waitFor([&] {
                if (play.screen && play.screen->isVisible())
                    Play::mark(play.screenShown, play.now());
                return play.firstFrame.has_value();
            })) {
            std::fprintf(stderr, "no picture within 30 s\n");
            return 1;
        }
        firstFrames << *play.firstFrame;
        // Leave the player as Back does, and wait until its player is gone before the next play.
        QPointer<PlayerScreen> screen = play.screen;
        QPointer<PlayerBackend> player = screen->state().session().player();
        window.navigator().back();
        waitFor([&] { return screen.isNull() && player.isNull() && tile->isVisible(); }, 10000);
        QCoreApplication::processEvents();
    }

    auto shown = [](const std::optional<double>& at) { return at ? *at : -1.0; };
    std::printf("first play: screen made with its player %.1f ms, screen shown %.1f ms, render context %.1f ms, tracks "
                "reported %.1f ms, first picture %.1f ms\n",
        shown(first.playerCreated), shown(first.screenShown), shown(first.renderReady), shown(first.tracksReported),
        shown(first.firstFrame));
    QList<double> later = firstFrames.mid(1);
    std::sort(later.begin(), later.end());
    const double laterMs = later.isEmpty() ? firstFrames.first() : later.at(later.size() / 2);
    std::printf("kelvora tile_to_first_frame first_ms=%.1f later_ms=%.1f\n", firstFrames.first(), laterMs);
    std::fflush(stdout);
    return 0;
}
