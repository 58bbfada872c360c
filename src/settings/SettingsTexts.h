#pragma once

#include <QString>

// The settings screen's fixed English texts (only the interface-language row follows the interface language,
// through the translation table). Texts that carry a name are built here too, so each is spelt once.
namespace SettingsTexts {

inline QString title()
{
    return QStringLiteral("Settings");
}

// Section headings.
inline QString playlists()
{
    return QStringLiteral("Playlists");
}
inline QString profiles()
{
    return QStringLiteral("Profiles");
}
inline QString parentalControls()
{
    return QStringLiteral("Parental Controls");
}
inline QString contentWarnings()
{
    return QStringLiteral("Content Warnings");
}
inline QString account()
{
    return QStringLiteral("Account");
}
inline QString player()
{
    return QStringLiteral("Player");
}
inline QString epg()
{
    return QStringLiteral("EPG");
}
inline QString playlistSharing()
{
    return QStringLiteral("Playlist Sharing");
}
inline QString general()
{
    return QStringLiteral("General");
}
inline QString legal()
{
    return QStringLiteral("Legal");
}

// Account.
inline QString accountPlaylist()
{
    return QStringLiteral("Playlist");
}
inline QString accountServer()
{
    return QStringLiteral("Server");
}
inline QString accountUsername()
{
    return QStringLiteral("Username");
}
inline QString accountStatus()
{
    return QStringLiteral("Status");
}
inline QString accountExpires()
{
    return QStringLiteral("Expires");
}
inline QString accountMaxConnections()
{
    return QStringLiteral("Max Connections");
}
inline QString unknownStatus()
{
    return QStringLiteral("Unknown");
}
inline QString activeStatus()
{
    return QStringLiteral("Active");
}

// General.
inline QString englishOnly()
{
    return QStringLiteral("English content only");
}
inline QString englishOnlySub()
{
    return QStringLiteral("Hide AR/FR and other foreign-language versions of movies, series and channels");
}
inline QString filterSaved()
{
    return QStringLiteral("Filter saved — switch tabs or categories to apply.");
}
inline QString confirmExit()
{
    return QStringLiteral("Confirm Exit");
}
inline QString confirmExitSub()
{
    return QStringLiteral("Double-back to exit app");
}
inline QString thisBuild()
{
    return QStringLiteral("This build: ");
}
inline QString debugLogs()
{
    return QStringLiteral("Debug Logs");
}
inline QString debugLogsSub()
{
    return QStringLiteral("Playlist, playback, recordings and cast diagnostics");
}
inline QString noLogEntries()
{
    return QStringLiteral("No log entries yet.");
}
inline QString copyAll()
{
    return QStringLiteral("Copy all");
}
inline QString clear()
{
    return QStringLiteral("Clear");
}
inline QString close()
{
    return QStringLiteral("Close");
}
inline QString cancel()
{
    return QStringLiteral("Cancel");
}
inline QString logsCopied()
{
    return QStringLiteral("Logs copied to clipboard.");
}

// Legal.
inline QString privacyPolicy()
{
    return QStringLiteral("Privacy Policy");
}
inline QString termsOfService()
{
    return QStringLiteral("Terms of Service");
}
inline QString privacyPolicyUrl()
{
    return QStringLiteral("https://kelvora.app/privacy");
}
inline QString termsOfServiceUrl()
{
    return QStringLiteral("https://kelvora.app/terms");
}

// Logout, which asks first: it removes the playlist from this device.
inline QString logout()
{
    return QStringLiteral("Logout");
}
inline QString logoutQuestion()
{
    return QStringLiteral("Log out and remove this playlist from this device?");
}

// Playlists.
inline QString addPlaylist()
{
    return QStringLiteral("Add Playlist");
}
inline QString playlistCount(int count)
{
    return QStringLiteral("%1/10 playlists").arg(count);
}
inline QString activeBadge()
{
    return QStringLiteral("Active");
}
inline QString switchToThis()
{
    return QStringLiteral("Switch to this");
}
inline QString rename()
{
    return QStringLiteral("Rename");
}
inline QString deleteText()
{
    return QStringLiteral("Delete");
}
inline QString renamePlaylist()
{
    return QStringLiteral("Rename Playlist");
}
inline QString playlistNameHint()
{
    return QStringLiteral("Playlist name");
}
inline QString save()
{
    return QStringLiteral("Save");
}
inline QString defaultPlaylistName()
{
    return QStringLiteral("My IPTV");
}
inline QString playlistAdded(const QString& name)
{
    return QStringLiteral("Playlist \"%1\" added").arg(name);
}
inline QString renamedTo(const QString& name)
{
    return QStringLiteral("Renamed to \"%1\"").arg(name);
}
inline QString deletePlaylist()
{
    return QStringLiteral("Delete Playlist");
}
inline QString deletePlaylistQuestion(const QString& name)
{
    return QStringLiteral("Remove \"%1\"? This cannot be undone.").arg(name);
}
inline QString playlistDeleted(const QString& name)
{
    return QStringLiteral("\"%1\" deleted").arg(name);
}
inline QString lastPlaylistOn()
{
    return QStringLiteral("At least one playlist must stay on.");
}

// Profiles.
inline QString addProfile()
{
    return QStringLiteral("Add Profile");
}
inline QString profileCount(int count)
{
    return QStringLiteral("%1 of 5 profiles").arg(count);
}
inline QString kidsProfile()
{
    return QStringLiteral("Kids Profile");
}
inline QString newProfile()
{
    return QStringLiteral("New Profile");
}
inline QString profileNameHint()
{
    return QStringLiteral("Profile name");
}
inline QString chooseAvatar()
{
    return QStringLiteral("Choose Avatar");
}
inline QString create()
{
    return QStringLiteral("Create");
}
inline QString deleteProfile()
{
    return QStringLiteral("Delete Profile");
}
inline QString deleteProfileQuestion(const QString& name)
{
    return QStringLiteral("Delete \"%1\"? This profile's watch history and favorites will be lost.").arg(name);
}

// Parental controls.
inline QString setPin()
{
    return QStringLiteral("Set PIN");
}
inline QString changePin()
{
    return QStringLiteral("Change PIN");
}
inline QString noPinSet()
{
    return QStringLiteral("No PIN set");
}
inline QString pinIsSet()
{
    return QStringLiteral("PIN is set");
}
inline QString enableParentalLock()
{
    return QStringLiteral("Enable Parental Lock");
}
inline QString lockedCategories()
{
    return QStringLiteral("Locked Categories");
}
inline QString lockedCount(int count)
{
    return QStringLiteral("%1 locked").arg(count);
}
inline QString removePin()
{
    return QStringLiteral("Remove PIN");
}
inline QString currentPin()
{
    return QStringLiteral("Current PIN");
}
inline QString newPin()
{
    return QStringLiteral("New PIN");
}
inline QString confirmPin()
{
    return QStringLiteral("Confirm PIN");
}
inline QString pin()
{
    return QStringLiteral("PIN");
}
inline QString enterPin()
{
    return QStringLiteral("Enter PIN");
}
inline QString verify()
{
    return QStringLiteral("Verify");
}
inline QString remove()
{
    return QStringLiteral("Remove");
}
inline QString done()
{
    return QStringLiteral("Done");
}
inline QString removePinText()
{
    return QStringLiteral("Enter your current PIN to remove it.");
}
inline QString incorrectCurrentPin()
{
    return QStringLiteral("Incorrect current PIN");
}
inline QString incorrectPin()
{
    return QStringLiteral("Incorrect PIN");
}
inline QString pinsDoNotMatch()
{
    return QStringLiteral("PINs do not match");
}
inline QString pinSet()
{
    return QStringLiteral("PIN set successfully");
}
inline QString pinRemoved()
{
    return QStringLiteral("PIN removed. Parental controls disabled.");
}
inline QString lockedCategoriesText()
{
    return QStringLiteral("Enter category IDs to lock. Locked categories require a PIN to access.");
}
inline QString noCategoriesLocked()
{
    return QStringLiteral("No categories locked.");
}
inline QString categoryIdHint()
{
    return QStringLiteral("Category ID to lock");
}

// Content warnings.
inline QString showContentWarnings()
{
    return QStringLiteral("Show Content Warnings");
}
inline QString showContentWarningsSub()
{
    return QStringLiteral("Display content advisory warnings on detail pages");
}
inline QString synopsisLanguage()
{
    return QStringLiteral("Synopsis language");
}
inline QString synopsisLanguageSub(const QString& name)
{
    return QStringLiteral("TMDB synopsis, genres and cast • ") + name;
}
inline QString filterMode()
{
    return QStringLiteral("Filter Mode");
}
inline QString customCategories()
{
    return QStringLiteral("Custom Categories");
}
inline QString selectedCount(int count)
{
    return QStringLiteral("%1 selected").arg(count);
}

// Player, EPG and sharing.
inline QString bufferSize()
{
    return QStringLiteral("Buffer Size");
}
inline QString megabytes(int value)
{
    return QStringLiteral("%1 MB").arg(value);
}
inline QString bufferChoice(int value)
{
    switch (value) {
    case 16:
        return QStringLiteral("Small (16 MB)");
    case 32:
        return QStringLiteral("Medium (32 MB)");
    case 64:
        return QStringLiteral("Large (64 MB)");
    }
    return megabytes(value);
}
inline QString metadataByTmdb()
{
    return QStringLiteral("Metadata by TMDB");
}
inline QString tmdbUrl()
{
    return QStringLiteral("https://www.themoviedb.org");
}
inline QString skipForwardBack()
{
    return QStringLiteral("Skip Forward/Back");
}
inline QString skipDuration()
{
    return QStringLiteral("Skip Duration");
}
inline QString seconds(int value)
{
    return QStringLiteral("%1s").arg(value);
}
inline QString secondsChoice(int value)
{
    return QStringLiteral("%1 seconds").arg(value);
}
inline QString autoplayNext()
{
    return QStringLiteral("Auto-play Next Episode");
}
inline QString resumeLastChannel()
{
    return QStringLiteral("Resume Last Channel on Start");
}
inline QString preferredFormat()
{
    return QStringLiteral("Preferred Format");
}
inline QString automatic()
{
    return QStringLiteral("Auto");
}
inline QString epgUpdateInterval()
{
    return QStringLiteral("EPG Update Interval");
}
inline QString hours(int value)
{
    return QStringLiteral("%1h").arg(value);
}
inline QString hoursChoice(int value)
{
    return QStringLiteral("Every %1 hours").arg(value);
}
inline QString pastDaysToKeep()
{
    return QStringLiteral("Past Days to Keep");
}
inline QString days(int value)
{
    return value == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(value);
}
inline QString clearEpgData()
{
    return QStringLiteral("Clear EPG Data");
}
inline QString clearEpgQuestion()
{
    return QStringLiteral("This will remove all cached program guide data.");
}
inline QString epgCleared()
{
    return QStringLiteral("EPG data cleared.");
}
inline QString sharePlaylistQr()
{
    return QStringLiteral("Share Playlist QR");
}
inline QString sharePlaylistQrSub()
{
    return QStringLiteral("Generate QR code for current playlist");
}
inline QString sharePlaylist()
{
    return QStringLiteral("Share Playlist");
}

// Backup & Restore.
inline QString backupAndRestore()
{
    return QStringLiteral("Backup & Restore");
}
inline QString createBackup()
{
    return QStringLiteral("Create Backup");
}
inline QString createBackupSub()
{
    return QStringLiteral("Export settings, favorites & history");
}
inline QString restoreFromBackup()
{
    return QStringLiteral("Restore from Backup");
}
inline QString restoreFromBackupSub()
{
    return QStringLiteral("Import a previously saved backup");
}
inline QString backupCreated()
{
    return QStringLiteral("Backup Created");
}
inline QString backupSavedTo()
{
    return QStringLiteral("Backup saved to:");
}
inline QString copyPath()
{
    return QStringLiteral("Copy Path");
}
inline QString pathCopied()
{
    return QStringLiteral("Path copied to clipboard");
}
inline QString backupFailed(const QString& error)
{
    return QStringLiteral("Backup failed: ") + error;
}
inline QString restoreBackup()
{
    return QStringLiteral("Restore Backup");
}
inline QString restoreBackupQuestion()
{
    return QStringLiteral("This will overwrite your current settings, favorites, and watch history. Continue?");
}
inline QString restore()
{
    return QStringLiteral("Restore");
}
inline QString backupRestored()
{
    return QStringLiteral("Backup restored successfully. Restart the app for full effect.");
}
inline QString restoreInvalid()
{
    return QStringLiteral("Failed to restore backup. Invalid file format.");
}
inline QString restoreFailed(const QString& error)
{
    return QStringLiteral("Restore failed: ") + error;
}
inline QString backupFilesFilter()
{
    return QStringLiteral("Backups (*.json)");
}

} // namespace SettingsTexts
