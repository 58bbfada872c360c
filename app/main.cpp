#include "AutomationChannel.h"
#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/sync/CatalogSync.h"
#include "core/log/AppLog.h"
#include "core/ui/Theme.h"
#include "core/ui/window/AppWindow.h"
#include "platform/AppFolders.h"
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
    GuardedApplication::setApplicationName(QStringLiteral("Kelvora"));
    GuardedApplication::setOrganizationName(QStringLiteral("Kelvora"));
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
        if (automation) {
            remoteOptions.bindAddress = QHostAddress::LocalHost;
            remoteOptions.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        }
        services.setRemote(std::make_unique<AppRemoteServices>(services.preferences(), std::move(remoteOptions)));
        {
            AppWindow window;
            // A TV app: full screen on the screen it starts on. F11 leaves it for a window of this size.
            window.resize(Theme::unitWidth, Theme::unitHeight);
            // Full screen before the pages are made, so that they are made and styled once, at the screen's scale.
            window.setWindowState(Qt::WindowFullScreen);
            AppShell shell(services, window);
            window.showFullScreen();
            shell.start();
            exitCode = app.exec();
        }
        // What the window's pages, dialogs and snackbar still awaited runs to its end while the services exist.
        finishQueuedWork();
        // The network holds nothing of the user's: its exchanges still in flight end with the process.
        services.http().leaveToProcessEnd();
    }
    // The services are gone: the catalog is closed and every preference written. What is left to tear down holds
    // nothing of the user's, so the process leaves without it once the log's last lines are on disk.
    // Work handed to the thread pool (cache files among it) finishes first, as the application object's
    // destructor would have waited for it.
    QThreadPool::globalInstance()->waitForDone();
    finishQueuedWork();
    AppLog::flush();
    endProcessNow(exitCode);
}
