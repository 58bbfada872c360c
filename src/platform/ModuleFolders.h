#pragma once

#include <QStringList>

// Where the program looks for the modules of its own that it opens on first use (libkelvora_*.so): beside the
// program, then in the build folder, from which the tests and the benchmarks run.
QStringList moduleFolders();
