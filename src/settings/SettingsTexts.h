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

} // namespace SettingsTexts
