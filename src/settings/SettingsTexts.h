/*
 * Supplies the settings screen's wording through free functions that hold no state, so they can be
 * called in any order. Most hand a fixed key to translate and return the result as a new QString.
 * A name or a number goes along as a named placeholder, with numbers turned into digits first. A
 * few pick or build their key from the argument, and a handful of fixed strings bypass the table
 * altogether. All are inline, so several source files can include the header without duplicate
 * definitions at link time.
 */
#pragma once

#include "core/i18n/Translations.h"

#include <QString>

// The settings screen's texts, looked up in the translation table in the current interface language each time they
// are asked for (the screen rebuilds when the language changes). Texts that carry a name or a number are built here
// too, so each is spelt once. Addresses and the name given to a new playlist are data and stay as they are.
namespace SettingsTexts {

// The result is a copy in the language of the moment. A caller that keeps it, in a static for
// example, goes on showing the old language after a change, so ask again at each rebuild.
inline QString title()
{
    // The key is a plain string that the compiler cannot check: a misspelt one still builds, and
    // the mistake shows only at run time. Change a key here and in the translation table together.
    return translate(QStringLiteral("settings.title"));
}

// Section headings.
inline QString playlists()
{
    return translate(QStringLiteral("settings.playlists"));
}
inline QString profiles()
{
    return translate(QStringLiteral("settings.profiles"));
}
// The key is shorter than the function's name, so a search of the table for parentalControls does
// not lead to this text.
inline QString parentalControls()
{
    return translate(QStringLiteral("settings.parental"));
}
inline QString contentWarnings()
{
    return translate(QStringLiteral("settings.contentWarnings"));
}
inline QString account()
{
    return translate(QStringLiteral("settings.account"));
}
inline QString player()
{
    return translate(QStringLiteral("settings.player"));
}
inline QString epg()
{
    return translate(QStringLiteral("settings.epg"));
}
inline QString playlistSharing()
{
    return translate(QStringLiteral("settings.playlistSharing"));
}
inline QString general()
{
    return translate(QStringLiteral("settings.general"));
}
inline QString legal()
{
    return translate(QStringLiteral("settings.legal"));
}

// Account.
inline QString accountPlaylist()
{
    return translate(QStringLiteral("settings.accountPlaylist"));
}
inline QString accountServer()
{
    return translate(QStringLiteral("settings.accountServer"));
}
inline QString accountUsername()
{
    return translate(QStringLiteral("settings.accountUsername"));
}
inline QString accountStatus()
{
    return translate(QStringLiteral("settings.accountStatus"));
}
inline QString accountExpires()
{
    return translate(QStringLiteral("settings.accountExpires"));
}
inline QString accountMaxConnections()
{
    return translate(QStringLiteral("settings.accountMaxConnections"));
}
inline QString unknownStatus()
{
    return translate(QStringLiteral("settings.unknownStatus"));
}
// The provider's own word for an account in good standing, compared as it comes: not a text to translate.
inline QString activeStatus()
{
    // QString's own == respects case, so with it "active" or "ACTIVE" would not count as equal to
    // this word.
    return QStringLiteral("Active");
}

// General.
inline QString englishOnly()
{
    return translate(QStringLiteral("settings.englishOnly"));
}
inline QString englishOnlySub()
{
    return translate(QStringLiteral("settings.englishOnlySub"));
}
inline QString filterSaved()
{
    return translate(QStringLiteral("settings.filterSaved"));
}
inline QString confirmExit()
{
    return translate(QStringLiteral("settings.confirmExit"));
}
inline QString confirmExitSub()
{
    return translate(QStringLiteral("settings.confirmExitSub"));
}
inline QString thisBuild()
{
    return translate(QStringLiteral("settings.thisBuild"));
}
inline QString connectionDiagnostics()
{
    return translate(QStringLiteral("settings.connectionDiagnostics"));
}
inline QString connectionDiagnosticsSub()
{
    return translate(QStringLiteral("settings.connectionDiagnosticsSub"));
}
inline QString debugLogs()
{
    return translate(QStringLiteral("settings.debugLogs"));
}
inline QString debugLogsSub()
{
    return translate(QStringLiteral("settings.debugLogsSub"));
}
inline QString noLogEntries()
{
    return translate(QStringLiteral("settings.noLogEntries"));
}
inline QString copyAll()
{
    return translate(QStringLiteral("settings.copyAll"));
}
inline QString clear()
{
    return translate(QStringLiteral("settings.clear"));
}
// The common. prefix marks a key that does not belong to the settings texts alone; rewording its
// entry changes every place that looks it up. The same holds for cancel, save and noBrowser.
inline QString close()
{
    return translate(QStringLiteral("common.close"));
}
inline QString cancel()
{
    return translate(QStringLiteral("common.cancel"));
}
inline QString logsCopied()
{
    return translate(QStringLiteral("settings.logsCopied"));
}

// Legal.
// A page no browser could open, with its address (already masked).
inline QString noBrowser(const QString& address)
{
    // The address is put in exactly as it was passed. No masking happens here, so the caller must
    // do it before the call, or the full address appears in the message.
    return translate(QStringLiteral("common.noBrowser"), { { QStringLiteral("url"), address } });
}
inline QString privacyPolicy()
{
    return translate(QStringLiteral("settings.privacyPolicy"));
}
inline QString termsOfService()
{
    return translate(QStringLiteral("settings.termsOfService"));
}
// Without a lookup the page is the same for every interface language. This is the whole address to
// open, while noBrowser expects the masked form.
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
    return translate(QStringLiteral("settings.logout"));
}
inline QString logoutQuestion()
{
    return translate(QStringLiteral("settings.logoutQuestion"));
}

// Playlists.
inline QString addPlaylist()
{
    return translate(QStringLiteral("settings.addPlaylist"));
}
// QString::number writes plain digits without group separators, so 1200 goes in as "1200" whatever
// the language. There is no separate singular: a count of 1 uses the same entry as a count of 5,
// so its wording has to suit both.
inline QString playlistCount(int count)
{
    return translate(QStringLiteral("settings.playlistCount"), { { QStringLiteral("n"), QString::number(count) } });
}
// A translated label for display only. It cannot stand in for activeStatus, which is compared with
// the provider's answer and must stay the same in every language.
inline QString activeBadge()
{
    return translate(QStringLiteral("settings.activeBadge"));
}
inline QString switchToThis()
{
    return translate(QStringLiteral("settings.switchToThis"));
}
inline QString rename()
{
    return translate(QStringLiteral("settings.rename"));
}
// Named deleteText because delete is a reserved word in C++; the key has no such limit.
inline QString deleteText()
{
    return translate(QStringLiteral("settings.delete"));
}
inline QString renamePlaylist()
{
    return translate(QStringLiteral("settings.renamePlaylist"));
}
inline QString playlistNameHint()
{
    return translate(QStringLiteral("settings.playlistNameHint"));
}
inline QString save()
{
    return translate(QStringLiteral("common.save"));
}
// Since it does not follow the interface language, a playlist saved under this name still matches
// it after the language changes.
inline QString defaultPlaylistName()
{
    return QStringLiteral("My IPTV");
}
// Only the sentence around the name is looked up; the name itself is passed on as given. The
// placeholder's name has to agree with the one in the table's text, here and in the other texts
// that take a name.
inline QString playlistAdded(const QString& name)
{
    return translate(QStringLiteral("settings.playlistAdded"), { { QStringLiteral("name"), name } });
}
inline QString renamedTo(const QString& name)
{
    return translate(QStringLiteral("settings.renamedTo"), { { QStringLiteral("name"), name } });
}
inline QString deletePlaylist()
{
    return translate(QStringLiteral("settings.deletePlaylist"));
}
inline QString deletePlaylistQuestion(const QString& name)
{
    return translate(QStringLiteral("settings.deletePlaylistQuestion"), { { QStringLiteral("name"), name } });
}
inline QString playlistDeleted(const QString& name)
{
    return translate(QStringLiteral("settings.playlistDeleted"), { { QStringLiteral("name"), name } });
}
inline QString lastPlaylistOn()
{
    return translate(QStringLiteral("settings.lastPlaylistOn"));
}

// Profiles.
inline QString addProfile()
{
    return translate(QStringLiteral("settings.addProfile"));
}
inline QString profileCount(int count)
{
    return translate(QStringLiteral("settings.profileCount"), { { QStringLiteral("n"), QString::number(count) } });
}
inline QString kidsProfile()
{
    return translate(QStringLiteral("settings.kidsProfile"));
}
inline QString newProfile()
{
    return translate(QStringLiteral("settings.newProfile"));
}
inline QString profileNameHint()
{
    return translate(QStringLiteral("settings.profileNameHint"));
}
inline QString chooseAvatar()
{
    return translate(QStringLiteral("settings.chooseAvatar"));
}
inline QString create()
{
    return translate(QStringLiteral("settings.create"));
}
inline QString deleteProfile()
{
    return translate(QStringLiteral("settings.deleteProfile"));
}
inline QString deleteProfileQuestion(const QString& name)
{
    return translate(QStringLiteral("settings.deleteProfileQuestion"), { { QStringLiteral("name"), name } });
}

// Parental controls.
inline QString setPin()
{
    return translate(QStringLiteral("settings.setPin"));
}
inline QString changePin()
{
    return translate(QStringLiteral("settings.changePin"));
}
// The key is settings.noPin, without the last word of the function's name.
inline QString noPinSet()
{
    return translate(QStringLiteral("settings.noPin"));
}
// Easily confused with pinSet and setPin: the three have separate keys, and as all return a
// QString without taking arguments, a mix-up compiles.
inline QString pinIsSet()
{
    return translate(QStringLiteral("settings.pinIsSet"));
}
inline QString enableParentalLock()
{
    return translate(QStringLiteral("settings.enableParentalLock"));
}
inline QString lockedCategories()
{
    return translate(QStringLiteral("settings.lockedCategories"));
}
// Zero gets no special wording: lockedCount(0) puts "0" into the usual text. noCategoriesLocked is
// a separate entry, and choosing between the two is up to the caller.
inline QString lockedCount(int count)
{
    return translate(QStringLiteral("settings.lockedCount"), { { QStringLiteral("n"), QString::number(count) } });
}
inline QString removePin()
{
    return translate(QStringLiteral("settings.removePin"));
}
inline QString currentPin()
{
    return translate(QStringLiteral("settings.currentPin"));
}
inline QString newPin()
{
    return translate(QStringLiteral("settings.newPin"));
}
inline QString confirmPin()
{
    return translate(QStringLiteral("settings.confirmPin"));
}
inline QString pin()
{
    return translate(QStringLiteral("settings.pin"));
}
inline QString enterPin()
{
    return translate(QStringLiteral("settings.enterPin"));
}
inline QString verify()
{
    return translate(QStringLiteral("settings.verify"));
}
// One of three close names with their own entries: remove, removePin and removePinText. None falls
// back to another, so each needs its own text in the table.
inline QString remove()
{
    return translate(QStringLiteral("settings.remove"));
}
inline QString done()
{
    return translate(QStringLiteral("settings.done"));
}
inline QString removePinText()
{
    return translate(QStringLiteral("settings.removePinText"));
}
// Separate from incorrectPin, so the two messages can be worded differently; a change to one
// leaves the other as it is.
inline QString incorrectCurrentPin()
{
    return translate(QStringLiteral("settings.incorrectCurrentPin"));
}
inline QString incorrectPin()
{
    return translate(QStringLiteral("settings.incorrectPin"));
}
inline QString pinsDoNotMatch()
{
    return translate(QStringLiteral("settings.pinsDoNotMatch"));
}
inline QString pinSet()
{
    return translate(QStringLiteral("settings.pinSet"));
}
inline QString pinRemoved()
{
    return translate(QStringLiteral("settings.pinRemoved"));
}
inline QString lockedCategoriesText()
{
    return translate(QStringLiteral("settings.lockedCategoriesText"));
}
inline QString noCategoriesLocked()
{
    return translate(QStringLiteral("settings.noCategoriesLocked"));
}
inline QString categoryIdHint()
{
    return translate(QStringLiteral("settings.categoryIdHint"));
}

// Content warnings.
inline QString showContentWarnings()
{
    return translate(QStringLiteral("settings.showWarnings"));
}
inline QString showContentWarningsSub()
{
    return translate(QStringLiteral("settings.showWarningsSub"));
}
inline QString synopsisLanguage()
{
    return translate(QStringLiteral("settings.synopsisLanguage"));
}
inline QString synopsisLanguageSub(const QString& name)
{
    return translate(QStringLiteral("settings.synopsisLanguageSub"), { { QStringLiteral("name"), name } });
}
inline QString filterMode()
{
    return translate(QStringLiteral("settings.filterMode"));
}
inline QString customCategories()
{
    return translate(QStringLiteral("settings.customCategories"));
}
inline QString selectedCount(int count)
{
    return translate(QStringLiteral("settings.selectedCount"), { { QStringLiteral("n"), QString::number(count) } });
}

// Player, EPG and sharing.
inline QString bufferSize()
{
    return translate(QStringLiteral("settings.bufferSize"));
}
// The unit is part of the table's text, so only the number is passed: 48 goes in as "48".
// bufferChoice also relies on this text for sizes that have no name.
inline QString megabytes(int value)
{
    return translate(QStringLiteral("settings.megabytes"), { { QStringLiteral("n"), QString::number(value) } });
}
inline QString bufferChoice(int value)
{
    // Three sizes have names of their own. There is no default label, so any other value leaves
    // the switch and is shown as a plain size: 32 gives the medium text, 48 gives megabytes(48). A
    // new named size needs a case here and an entry in the table.
    switch (value) {
    case 16:
        return translate(QStringLiteral("settings.bufferSmall"));
    case 32:
        return translate(QStringLiteral("settings.bufferMedium"));
    case 64:
        return translate(QStringLiteral("settings.bufferLarge"));
    }
    return megabytes(value);
}
inline QString metadataByTmdb()
{
    return translate(QStringLiteral("settings.metadataByTmdb"));
}
inline QString tmdbUrl()
{
    return QStringLiteral("https://www.themoviedb.org");
}
inline QString skipForwardBack()
{
    return translate(QStringLiteral("settings.skipForwardBack"));
}
inline QString skipDuration()
{
    return translate(QStringLiteral("settings.skipDuration"));
}
inline QString seconds(int value)
{
    return translate(QStringLiteral("settings.seconds"), { { QStringLiteral("n"), QString::number(value) } });
}
// Has its own key beside seconds, so the wording in a list of choices can differ from the wording
// elsewhere. hours and hoursChoice are split in the same way.
inline QString secondsChoice(int value)
{
    return translate(QStringLiteral("settings.secondsChoice"), { { QStringLiteral("n"), QString::number(value) } });
}
inline QString autoplayNext()
{
    return translate(QStringLiteral("settings.autoplayNext"));
}
inline QString resumeLastChannel()
{
    return translate(QStringLiteral("settings.resumeLastChannel"));
}
inline QString preferredFormat()
{
    return translate(QStringLiteral("settings.preferredFormat"));
}
inline QString automatic()
{
    return translate(QStringLiteral("settings.automatic"));
}
inline QString epgUpdateInterval()
{
    return translate(QStringLiteral("settings.epgUpdateInterval"));
}
// Takes 64 bits, so a qint64 interval is not narrowed on its way into the text; hoursChoice takes
// an int.
inline QString hours(qint64 value)
{
    return translate(QStringLiteral("settings.hours"), { { QStringLiteral("n"), QString::number(value) } });
}
inline QString hoursChoice(int value)
{
    return translate(QStringLiteral("settings.hoursChoice"), { { QStringLiteral("n"), QString::number(value) } });
}
inline QString pastDaysToKeep()
{
    return translate(QStringLiteral("settings.pastDaysToKeep"));
}
// The one number text here with a singular of its own: exactly 1 uses an entry without a
// placeholder, while 0 and 2 go in as digits. Two forms are all it offers, so languages with more
// plural forms share the second.
inline QString days(qint64 value)
{
    return value == 1 ? translate(QStringLiteral("settings.oneDay"))
                      : translate(QStringLiteral("settings.days"), { { QStringLiteral("n"), QString::number(value) } });
}
inline QString clearEpgData()
{
    return translate(QStringLiteral("settings.clearEpgData"));
}
inline QString clearEpgQuestion()
{
    return translate(QStringLiteral("settings.clearEpgQuestion"));
}
inline QString epgCleared()
{
    return translate(QStringLiteral("settings.epgCleared"));
}
inline QString sharePlaylistQr()
{
    return translate(QStringLiteral("settings.sharePlaylistQr"));
}
inline QString sharePlaylistQrSub()
{
    return translate(QStringLiteral("settings.sharePlaylistQrSub"));
}
inline QString sharePlaylist()
{
    return translate(QStringLiteral("settings.sharePlaylist"));
}

// A choice's mark of the value in use, after its name.
inline QString currentSuffix()
{
    // The two spaces are added outside the table, so a translation need not carry them and the
    // caller can append the result straight to the choice's name.
    return QStringLiteral("  ") + translate(QStringLiteral("settings.current"));
}
inline QString systemLanguage()
{
    return translate(QStringLiteral("settings.systemLanguage"));
}
// The shown name of a content-advisory category; the category itself is stored as it is.
inline QString advisoryCategory(const QString& category)
{
    // The key is put together at run time: a category stored as "violence" would be looked up as
    // settings.advisory.violence. The category is not checked or changed in case, so each stored
    // spelling needs an entry that matches it exactly, and a search for a whole key will not find
    // its use here.
    return translate(QStringLiteral("settings.advisory.") + category);
}

// Backup & Restore.
inline QString backupAndRestore()
{
    return translate(QStringLiteral("settings.backupAndRestore"));
}
inline QString createBackup()
{
    return translate(QStringLiteral("settings.createBackup"));
}
inline QString createBackupSub()
{
    return translate(QStringLiteral("settings.createBackupSub"));
}
inline QString restoreFromBackup()
{
    return translate(QStringLiteral("settings.restoreFromBackup"));
}
inline QString restoreFromBackupSub()
{
    return translate(QStringLiteral("settings.restoreFromBackupSub"));
}
inline QString backupCreated()
{
    return translate(QStringLiteral("settings.backupCreated"));
}
// Has no placeholder for the path. BackupService::createBackup returns the path separately, so it
// has to be shown next to this text.
inline QString backupSavedTo()
{
    return translate(QStringLiteral("settings.backupSavedTo"));
}
inline QString copyPath()
{
    return translate(QStringLiteral("settings.copyPath"));
}
inline QString pathCopied()
{
    return translate(QStringLiteral("settings.pathCopied"));
}
// The error is inserted as it comes, without a lookup. The messages BackupService::createBackup
// throws itself are fixed English strings, and they stay so in any interface language.
inline QString backupFailed(const QString& error)
{
    return translate(QStringLiteral("settings.backupFailed"), { { QStringLiteral("error"), error } });
}
inline QString restoreBackup()
{
    return translate(QStringLiteral("settings.restoreBackup"));
}
inline QString restoreBackupQuestion()
{
    return translate(QStringLiteral("settings.restoreBackupQuestion"));
}
inline QString restore()
{
    return translate(QStringLiteral("settings.restore"));
}
inline QString backupRestored()
{
    return translate(QStringLiteral("settings.backupRestored"));
}
// Takes no detail, unlike restoreFailed: BackupService::restoreBackup answers a file it refuses
// with a bare false, so there is no reason to pass on.
inline QString restoreInvalid()
{
    return translate(QStringLiteral("settings.restoreInvalid"));
}
inline QString restoreFailed(const QString& error)
{
    return translate(QStringLiteral("settings.restoreFailed"), { { QStringLiteral("error"), error } });
}
// Returns the table's text alone; a file name pattern, where a dialog needs one, is not added
// here.
inline QString backupFilesFilter()
{
    return translate(QStringLiteral("settings.backupFiles"));
}

} // namespace SettingsTexts
