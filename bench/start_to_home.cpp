// Start of the program up to a usable home, the way main starts it, over a catalog of realistic size.
//   bench_start_to_home prepare <folder> [live = 20000] [movies = 150000] [series = 27000]
//     A first start: the disclaimer accepted, one Xtream Codes playlist on a loopback provider (the provider of
//     bench_catalog_sync, in a child process), and the home waited for until the full synchronisation has
//     filled the catalog. The provider is gone afterwards, as a provider that is out of reach.
//   bench_start_to_home start <folder>
//     A later start over that folder: prints "home_ready_monotonic_ns=<CLOCK_MONOTONIC>" the moment the home
//     has painted its rows, and exits at once. The caller takes the time from its own clock reading just before
//     it started this process, so the dynamic loader's work counts as the user sees it.
#include "core/records/playlists/Playlist.h"
#include "core/stores/PlaylistStore.h"
#include "core/ui/window/AppWindow.h"
#include "platform/AppFolders.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "shell/home/HomeScreenState.h"
#include "shell/root/StartApp.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/AppShell.h"
#include "shell/ui/root/GuardedApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

HomeScreen* homeOf(AppWindow& window)
{
    return qobject_cast<HomeScreen*>(window.navigator().base());
}

int prepare(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[2]);
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    const AppFolders folders = AppFolders::under(root);

    QProcess provider;
    provider.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    provider.start(QFileInfo(QCoreApplication::applicationDirPath()).filePath() + QStringLiteral("/bench_catalog_sync"),
        { QStringLiteral("provider"), QString::fromLocal8Bit(argc > 3 ? argv[3] : "20000"),
            QString::fromLocal8Bit(argc > 4 ? argv[4] : "150000"),
            QString::fromLocal8Bit(argc > 5 ? argv[5] : "27000") });
    if (!provider.waitForReadyRead(120000)) {
        std::fprintf(stderr, "the provider did not start\n");
        return 1;
    }
    const quint16 port = quint16(provider.readLine().trimmed().split(' ').value(0).toUInt());

    int result = 1;
    {
        AppServices services(folders);
        services.preferences().setBool(PreferenceKeys::disclaimerAccepted.key(), true);
        PlaylistStore store(services.preferences(), services.clock());
        Playlist playlist;
        playlist.id = QStringLiteral("pl_1");
        playlist.name = QStringLiteral("Bench");
        playlist.config = { QStringLiteral("Bench"), QStringLiteral("http://127.0.0.1:%1").arg(port),
            QStringLiteral("bench"), QStringLiteral("bench") };
        playlist.addedAt = QDateTime::currentDateTime();
        store.add(playlist);

        AppWindow window;
        window.resize(1280, 720);
        AppShell shell(services, window);
        window.show();
        shell.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            HomeScreen* home = homeOf(window);
            if (home && home->tileCount() > 0 && !home->state().loading()
                && services.preferences().getInt(PreferenceKeys::lastSyncTimestamp.key()).has_value()) {
                result = 0;
                app.quit();
            }
        });
        poll.start(50);
        QTimer::singleShot(300000, &app, [&] { app.quit(); });
        app.exec();
    }
    provider.closeWriteChannel();
    if (!provider.waitForFinished(5000))
        provider.kill();
    std::printf(result == 0 ? "prepared\n" : "the first start did not reach a filled home\n");
    return result;
}

int start(int argc, char** argv)
{
    // As main does it.
    GuardedApplication app(argc, argv);
    GuardedApplication::setApplicationName(QStringLiteral("Kelvora"));
    GuardedApplication::setOrganizationName(QStringLiteral("Kelvora"));
    const AppFolders folders = AppFolders::under(QString::fromLocal8Bit(argv[2]));
    startApp(folders.support);

    AppServices services(folders);
    AppWindow window;
    window.resize(1280, 720);
    AppShell shell(services, window);
    window.show();
    shell.start();

    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        HomeScreen* home = homeOf(window);
        if (!home || home->tileCount() == 0)
            return;
        window.repaint();
        std::printf("home_ready_monotonic_ns=%lld\n", monotonicNs());
        std::fflush(stdout);
        // After the figure: the home as it was reached, to compare what a change to the start shows.
        const QString shots = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            window.grab().save(QDir(shots).filePath(QStringLiteral("start-to-home.png")));
        std::_Exit(0);
    });
    poll.start(1);
    QTimer::singleShot(60000, &app, [] { std::_Exit(1); });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "prepare")
        return prepare(argc, argv);
    if (mode == "start")
        return start(argc, argv);
    std::fprintf(stderr, "usage: %s prepare|start <folder>\n", argv[0]);
    return 2;
}
