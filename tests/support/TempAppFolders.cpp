/*
 * Lays out the app's folders under a temporary directory; m_dir must stay declared before
 * m_folders, whose initialiser reads its path.
 */
#include "support/TempAppFolders.h"

#include <QDir>

TempAppFolders::TempAppFolders()
    : m_folders(AppFolders::under(m_dir.path()))
{
    m_folders.ensureExist();
}

QString TempAppFolders::preferencesPath() const
{
    return QDir(m_folders.support).filePath(QStringLiteral("preferences.json"));
}

std::unique_ptr<PreferenceStore> TempAppFolders::openPreferences() const
{
    return std::make_unique<PreferenceStore>(preferencesPath());
}
