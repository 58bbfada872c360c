#include "support/MappedLibraries.h"

#include <QFile>

QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype start = line.indexOf('/');
        if (start < 0 || !line.contains(".so"))
            continue;
        const QString path = QString::fromUtf8(line.mid(start));
        if (!found.contains(path))
            found << path;
    }
    return found;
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
