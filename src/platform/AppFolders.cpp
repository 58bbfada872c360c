/*
 * Computes the three folder paths without touching the disk; nothing is created until
 * ensureExist() runs on the result.
 */
#include "platform/AppFolders.h"

#include <QDir>
#include <QStandardPaths>

AppFolders AppFolders::standard()
{
    AppFolders folders;
    // Qt derives this path and the cache path from the application's name, so that must be set
    // first.
    folders.support = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    folders.cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    folders.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folders;
}

AppFolders AppFolders::under(const QString& root)
{
    QDir dir(root);
    // Positional values: they must follow the order of the struct's fields.
    return AppFolders { dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("cache")),
        dir.filePath(QStringLiteral("documents")) };
}

void AppFolders::ensureExist() const
{
    for (const QString& path : { support, cache, documents })
        QDir().mkpath(path);
}
