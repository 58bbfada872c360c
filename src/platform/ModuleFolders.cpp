#include "platform/ModuleFolders.h"

#include <QCoreApplication>

QStringList moduleFolders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath());
    folders.append(QStringLiteral(KELVORA_MODULE_DIR));
    return folders;
}
