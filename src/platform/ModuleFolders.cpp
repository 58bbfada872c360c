/*
 * Builds the list of module folders and opens a module from the first folder that holds it.
 */
#include "platform/ModuleFolders.h"

#include "platform/AppException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

QStringList moduleFolders()
{
    QStringList folders;
    // applicationDirPath needs an application object, so without one only the build folder is
    // listed.
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath());
    folders.append(QStringLiteral(KELVORA_MODULE_DIR));
    return folders;
}

std::unique_ptr<QLibrary> loadModule(const QStringList& folders, const QString& fileName, const QString& what)
{
    QString path;
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(fileName);
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        throw AppException(QStringLiteral("%1 (%2) was not found.").arg(what, fileName));
    auto library = std::make_unique<QLibrary>(path);
    // The search is over by now: when the first file found does not load, later folders are not
    // tried.
    if (!library->load())
        throw AppException(QStringLiteral("%1 could not be loaded: %2").arg(what, library->errorString()));
    return library;
}
