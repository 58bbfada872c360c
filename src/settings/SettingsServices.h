#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class BackupService;
class PreferenceStore;

// The start-up services of the settings subsystem.
class SettingsServices
{
public:
    // backup: the service the start-up's automatic backup runs through; none writes nothing.
    explicit SettingsServices(PreferenceStore& preferences, BackupService* backup = nullptr)
        : m_preferences(preferences)
        , m_backup(backup)
    {
    }
    virtual ~SettingsServices() = default;

    // Removes the key of an outside service that the program no longer uses; every error is ignored.
    virtual void removeObsoleteApiKey();
    // Writes an automatic backup when one is due; the path of the file, or none. Never raises. Without the
    // backup service nothing is written.
    virtual QCoro::Task<std::optional<QString>> runAutoBackup();
    // The backups of the settings screen's "Backup & Restore" rows; null without one.
    BackupService* backup() const { return m_backup; }

protected:
    PreferenceStore& m_preferences;
    BackupService* m_backup;
};
