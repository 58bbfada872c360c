#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLibrary;

// Where the program looks for the modules of its own that it opens on first use (libkelvora_*.so): beside the
// program, then in the build folder, from which the tests and the benchmarks run.
QStringList moduleFolders();

// The module fileName from the first of folders that holds it, loaded. what names it in the error texts ("The QR
// code module"). Throws AppException when no folder holds it or it cannot be loaded. Deleting the handle does not
// unload the module (QLibrary unloads only on request), so a module's static state lives as long as the process.
std::unique_ptr<QLibrary> loadModule(const QStringList& folders, const QString& fileName, const QString& what);
