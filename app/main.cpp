#include "AutomationChannel.h"
#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/sync/CatalogSync.h"
#include "core/log/AppLog.h"
#include "core/ui/Theme.h"
#include "core/ui/window/AppWindow.h"
#include "platform/AppFolders.h"
#include "platform/IdleThreads.h"
#include "platform/QueuedWork.h"
#include "platform/http/HttpClient.h"
#include "platform/process/ProcessExit.h"
#include "platform/process/TerminationSignals.h"
#include "remote/AppRemoteServices.h"
#include "shell/root/StartApp.h"
#include "shell/services/AppServices.h"
#include "shell/ui/root/AppIcon.h"
#include "shell/ui/root/AppShell.h"
#include "shell/ui/root/GuardedApplication.h"

#include <QFileInfo>
#include <QThreadPool>

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    // The shared pool's threads (Qt's fills of large areas among their work) end soon after the start's work
    // instead of idling at the home for half a minute.
    letIdleThreadsEndSoon(*QThreadPool::globalInstance());
    GuardedApplication::setApplicationName(QStringLiteral("Kelvora"));
    GuardedApplication::setOrganizationName(QStringLiteral("Kelvora"));
    // While the services and the window are made.
    Theme::prepareFontsOffLoop();
    // Before any window or the notification area's entry exists: both take it from the application.
    installAppIcon();
    // SIGTERM and Ctrl+C leave the way closing the window does, so nothing queued for the disk is lost.
    quitOnTerminationSignals();
    const AppFolders folders = AppFolders::standard();
    startApp(folders.support);

    int exitCode = 0;
    {
        AppServices services(folders);
        // The home's first rows are read from a kept catalog while the window is made, so that its first frame can
        // show them. A first start has no catalog yet, and makes none here.
        if (QFileInfo::exists(services.database().path()))
            services.catalogSync().readAhead();
        // A test that drives this program keeps it to the machine: its remote host listens and is announced on
        // loopback only. Otherwise phones on the local network reach this screen.
        auto* automation = AutomationChannel::startFromEnvironment(&app);
        PairingHost::Options remoteOptions;
        remoteOptions.random = &services.random();
        if (automation) {
            remoteOptions.bindAddress = QHostAddress::LocalHost;
            remoteOptions.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        }
        services.setRemote(std::make_unique<AppRemoteServices>(services.preferences(), std::move(remoteOptions)));
        // The window and the shell are never deleted: tearing down the whole home, widget by widget, was most of
        // the time the program took to leave, and none of it keeps anything of the user's. The process ends with
        // them instead, once what they hold is saved.
        auto* window = new AppWindow;
        // A TV app: full screen on the screen it starts on. F11 leaves it for a window of this size.
        window->resize(Theme::unitWidth, Theme::unitHeight);
        // Full screen before the pages are made, so that they are made and styled once, at the screen's scale.
        window->setWindowState(Qt::WindowFullScreen);
        auto* shell = new AppShell(services, *window);
        window->showFullScreen();
        shell->start();
        // Closing the window and a termination signal both end the loop here, and leave the same way.
        exitCode = app.exec();
        // The open pages save and tell what leaving them would (the player: its position in the history, the
        // paired phones that nothing plays).
        window->leaveProgram();
        // What was queued meanwhile (a page popped just before, a coroutine awaiting it) runs while the services
        // exist.
        finishQueuedWork();
        // The network holds nothing of the user's: its exchanges still in flight end with the process.
        services.http().leaveToProcessEnd();
        // The services close next, in order: the catalog's connections closed, every preference already written.
        // Nothing is delivered to the window's objects after this: they would find the services gone.
    }
    // Work handed to the thread pool (cache files among it) finishes, as the application object's destructor
    // would have waited for it; then the process ends once the log's last lines are on disk. Waiting also ends the
    // pool's threads one by one, each handing its heap back first: with nothing running or queued there is nothing
    // to wait for, and the threads end with the process.
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->activeThreadCount() > 0)
        pool->waitForDone();
    AppLog::flush();
    endProcessNow(exitCode);
}
