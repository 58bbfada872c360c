#include "core/ui/window/FolderListing.h"

#include "core/i18n/UiLocale.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

FolderListing FolderListing::read(const QString& folder, const QStringList& patterns)
{
    FolderListing listing;
    const QFileInfo where(folder);
    listing.folder = QDir::cleanPath(where.absoluteFilePath());
    // A folder needs both rights to be listed and entered; QDir alone answers an empty list for either failure.
    if (!where.isDir() || !where.isReadable() || !where.isExecutable()) {
        listing.state = State::unreadable;
        return listing;
    }
    const QDir dir(listing.folder);
    const QFileInfoList folders = dir.entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot);
    const QFileInfoList allFiles = dir.entryInfoList(QDir::Files);
    // Matched without regard to case, as a user who names a backup BACKUP.JSON expects.
    const QFileInfoList matched = patterns.isEmpty() ? allFiles : dir.entryInfoList(patterns, QDir::Files);

    QCollator collator(UiLocale::instance().locale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto byName
        = [&collator](const FolderEntry& a, const FolderEntry& b) { return collator.compare(a.name, b.name) < 0; };
    QList<FolderEntry> subFolders;
    for (const QFileInfo& info : folders)
        subFolders.append({ info.fileName(), info.absoluteFilePath(), true, 0 });
    QList<FolderEntry> chosenFiles;
    for (const QFileInfo& info : matched)
        chosenFiles.append({ info.fileName(), info.absoluteFilePath(), false, info.size() });
    std::sort(subFolders.begin(), subFolders.end(), byName);
    std::sort(chosenFiles.begin(), chosenFiles.end(), byName);
    listing.entries = subFolders + chosenFiles;
    if (listing.entries.isEmpty())
        listing.state = allFiles.isEmpty() ? State::empty : State::noMatch;
    return listing;
}

QStringList filterPatterns(const QString& nameFilter)
{
    static const QRegularExpression bracketed(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = bracketed.match(nameFilter);
    const QString list = match.hasMatch() ? match.captured(1) : nameFilter;
    QStringList patterns = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "*" lets everything through: the same as no wildcard at all, and it keeps files without an extension.
    if (patterns.contains(QStringLiteral("*")))
        return {};
    return patterns;
}

QString startingFolder(const QString& folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return QDir::cleanPath(QDir::homePath());
}

QString parentFolder(const QString& folder)
{
    // By the path alone: a folder that went meanwhile still has its parent to go back to.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QDir(clean).isRoot())
        return {};
    return QFileInfo(clean).absolutePath();
}
