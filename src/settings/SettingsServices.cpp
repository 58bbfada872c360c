#include "settings/SettingsServices.h"

#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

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
