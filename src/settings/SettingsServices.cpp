#include "settings/SettingsServices.h"

#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "settings/backup/BackupService.h"

void SettingsServices::removeObsoleteApiKey()
{
    try {
        const QString key = PreferenceKeys::vovApiKey.key();
        if (m_preferences.contains(key))
            m_preferences.remove(key);
    } catch (...) {
        // A key left behind does no harm; the next start tries again.
    }
}

QCoro::Task<std::optional<QString>> SettingsServices::runAutoBackup()
{
    if (!m_backup)
        co_return std::nullopt;
    co_return m_backup->runAutoBackup();
}
