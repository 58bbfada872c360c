#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class PreferenceStore;

// The start-up services of the settings subsystem.
class SettingsServices
{
public:
    explicit SettingsServices(PreferenceStore& preferences)
        : m_preferences(preferences)
    {
    }
    virtual ~SettingsServices() = default;

    // Removes the key of an outside service that the program no longer uses; every error is ignored.
    virtual void removeObsoleteApiKey();
    // Writes an automatic backup when one is due; the path of the file, or none. Never raises. Without the
    // backup service nothing is written.
    virtual QCoro::Task<std::optional<QString>> runAutoBackup() { co_return std::nullopt; }

protected:
    PreferenceStore& m_preferences;
};
