#pragma once

#include <QStringList>

// The files of shared libraries and plugins mapped into this process now, by path (from /proc/self/maps): what a
// step has loaded that the process did not hold before.
QStringList mappedLibraries();
// The same of another process of this user (a program a test started).
QStringList mappedLibrariesOf(qint64 processId);

// The mapped libraries whose path contains the fragment (say "/imageformats/").
QStringList mappedLibrariesContaining(const QString& fragment);
