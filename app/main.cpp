#include "platform/AppFolders.h"
#include "shell/StartApp.h"
#include "shell/ui/GuardedApplication.h"

#include <QWidget>

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    GuardedApplication::setApplicationName(QStringLiteral("Kelvora"));
    GuardedApplication::setOrganizationName(QStringLiteral("Kelvora"));
    startApp(AppFolders::standard().support);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kelvora"));
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
