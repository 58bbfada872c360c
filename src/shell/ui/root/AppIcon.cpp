#include "shell/ui/root/AppIcon.h"

#include <QApplication>

// The resources are linked into a static library: nothing registers them unless asked (outside any namespace,
// as the macro declares the registering function).
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

QIcon appIcon()
{
    initIconResources();
    return QIcon(QStringLiteral(":/icons/kelvora.svg"));
}

void installAppIcon()
{
    QApplication::setWindowIcon(appIcon());
}
