#pragma once

#include "platform/AppFolders.h"
#include "platform/PreferenceStore.h"

#include <QTemporaryDir>

#include <memory>

// A temporary root with the app's three folders, removed when the test ends.
class TempAppFolders
{
public:
    TempAppFolders();

    const AppFolders& folders() const { return m_folders; }
    QString root() const { return m_dir.path(); }
    QString preferencesPath() const;
    // A store backed by a file in the temporary support folder; opening it again simulates a restart.
    std::unique_ptr<PreferenceStore> openPreferences() const;

private:
    QTemporaryDir m_dir;
    AppFolders m_folders;
};
