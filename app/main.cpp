#include "core/ui/AppWindow.h"
#include "platform/AppFolders.h"
#include "playback/ui/TrayNotificationPresenter.h"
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
    const AppFolders folders = AppFolders::standard();
    startApp(folders.support);

    AppServices services(folders);
    // Reminders go to the desktop's notification area where it has one.
    services.setNotificationPresenter(std::make_unique<TrayNotificationPresenter>());
    AppWindow window;
    window.resize(1280, 720);
    AppShell shell(services, window);
    window.show();
    shell.start();
    return app.exec();
}
