#include "core/ui/AppWindow.h"
#include "platform/AppFolders.h"
#include "platform/QueuedWork.h"
#include "platform/TerminationSignals.h"
#include "shell/root/StartApp.h"
#include "shell/services/AppServices.h"
#include "shell/ui/AppIcon.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/GuardedApplication.h"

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

    AppServices services(folders);
    int exitCode = 0;
    {
        AppWindow window;
        window.resize(1280, 720);
        AppShell shell(services, window);
        window.show();
        shell.start();
        exitCode = app.exec();
    }
    // What the window's pages, dialogs and snackbar still awaited runs to its end while the services exist.
    finishQueuedWork();
    return exitCode;
}
