#include "core/ui/AppWindow.h"
#include "platform/AppFolders.h"
#include "shell/root/StartApp.h"
#include "shell/services/AppServices.h"
#include "playback/ui/TrayNotificationPresenter.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/GuardedApplication.h"

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    GuardedApplication::setApplicationName(QStringLiteral("Kelvora"));
    GuardedApplication::setOrganizationName(QStringLiteral("Kelvora"));
    const AppFolders folders = AppFolders::standard();
    startApp(folders.support);

    AppServices services(folders);
    services.setNotificationPresenter(std::make_unique<TrayNotificationPresenter>());
    AppWindow window;
    window.resize(1280, 720);
    AppShell shell(services, window);
    window.show();
    shell.start();
    return app.exec();
}
