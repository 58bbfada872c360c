#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class Clock;
class PreferenceStore;
class RestoredValueCheck;

// Backups of what a user would miss on a new machine: the playlists, the profiles, the player and guide settings,
// and every profile's watch history and favorites. A backup is one compact UTF-8 JSON file
// {"version":1,"app":"kelvora","created":…,["automatic":true,]"data":{…}} whose data holds the store's values
// as they are typed there (a double keeps its fraction, 100.0).
//
// What never leaves the store: the parental PIN and lock, the phone remote's pairing tokens, the device and client
// ids, the enrichment service's address and every cache. A backup lies in the documents folder, often synced to
// a cloud, so it is written owner-only and atomically (a crash leaves the old file or the new one, never half).
//
// Restoring reads the file with a bound, checks the whole of it (each key one that a backup writes, each value of
// that key's type and read whole as its reader will read it) and only then writes the set to the preferences in one
// atomic write of their file: a file that fails any check changes nothing, and a process killed during a restore leaves
// the old preferences or the new.
//
// Everything runs synchronously on the caller's thread; files are small.
class BackupService
{
public:
    // A restore file larger than this is refused before it is read: a backup of ten playlists and five long
    // histories is well under a megabyte.
    static constexpr qint64 maxRestoreBytes = 16 * 1024 * 1024;
    static constexpr int keptAutoBackups = 5;
    static constexpr qint64 autoBackupIntervalMs = 86'400'000;

    BackupService(PreferenceStore& preferences, Clock& clock, QString documentsFolder);

    // The data object of a backup, from the store's current values.
    nlohmann::ordered_json collectData() const;
    // The automatic backups' folder, created with its parents when missing.
    QString backupsDirectory() const;
    // Writes a manual backup into the documents folder and returns its full path. Throws AppException when the
    // file cannot be written (nothing is left behind then).
    QString createBackup() const;
    // Writes the automatic backup when the last one is a day old and there is something worth keeping, then keeps
    // the five newest. The path written, or none. Never throws and logs nothing.
    std::optional<QString> runAutoBackup();
    // Deletes every "auto_" file in folder but the five whose paths sort last (the newest). Never throws.
    static void pruneAutoBackups(const QString& folder);
    // Writes a backup file's data into the preferences; true when it was written, false when the file is missing,
    // too large, not a backup of this program, holds a key or a value a backup never writes or a value that
    // readers would not read whole, or the preferences could not be written. On false the preferences are as they
    // were. Never throws.
    bool restoreBackup(const QString& path, const RestoredValueCheck& readers);

    // Whether a backup carries the key: one of the fixed backup keys, or a profile's watch history or favorites.
    static bool isBackupKey(const QString& key);
    // The local time without a zone, "2026-03-07T21:05:09.123" (microseconds are never known here).
    static QString createdText(const QDateTime& time);

private:
    QByteArray backupText(bool automatic) const;
    static void writeOwnerOnly(const QString& path, const QByteArray& bytes);

    PreferenceStore& m_preferences;
    Clock& m_clock;
    QString m_documents;
};
