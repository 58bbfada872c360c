/*
 * Filters a process's maps file line by line. A file that cannot be opened gives an empty list,
 * just as no match does.
 */
#include "support/MappedLibraries.h"

#include <QFile>

namespace {

QStringList librariesIn(const QString& mapsPath)
{
    QFile maps(mapsPath);
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The path is the last column and starts at the line's first slash; anonymous mappings
        // have none.
        const qsizetype start = line.indexOf('/');
        if (start < 0 || !line.contains(".so"))
            continue;
        const QString path = QString::fromUtf8(line.mid(start));
        // A library is usually mapped in several segments, each with its own line.
        if (!found.contains(path))
            found << path;
    }
    return found;
}

} // namespace

QStringList mappedLibraries()
{
    return librariesIn(QStringLiteral("/proc/self/maps"));
}

QStringList mappedLibrariesOf(qint64 processId)
{
    return librariesIn(QStringLiteral("/proc/%1/maps").arg(processId));
}

QStringList mappedLibrariesContaining(const QString& fragment)
{
    QStringList found;
    for (const QString& path : mappedLibraries()) {
        if (path.contains(fragment))
            found << path;
    }
    return found;
}
