#pragma once

#include "core/records/AccountInfo.h"
#include "core/records/playlists/Playlist.h"
#include "core/records/playlists/PlaylistConfig.h"
#include "core/stores/PlaylistStore.h"
#include "enrichment/ContentWarningSettings.h"
#include "settings/Profile.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class BackupService;
class CatalogDatabase;
class Clock;
class EnrichmentServices;
class ParentalControls;
class PreferenceStore;
class ProfileStore;
class SettingsRoot;

// What the settings screen is opened with: the active playlist's configuration and the account information the
// home held (not refreshed while the screen is open), and the version texts of the About row.
struct SettingsScreenArgs
{
    PlaylistConfig config;
    std::optional<AccountInfo> account;
    QString versionName; // "Kelvora v1.4.0 (build 11)"
    QString versionChanges; // what this build changed
};

// The stores and services the settings change. All are owned by the program's services and outlive the screen.
struct SettingsScreenServices
{
    PreferenceStore* preferences = nullptr;
    ProfileStore* profiles = nullptr;
    ParentalControls* parental = nullptr;
    Clock* clock = nullptr;
    EnrichmentServices* enrichment = nullptr;
    SettingsRoot* root = nullptr;
    CatalogDatabase* database = nullptr;
    // The backups of the "Backup & Restore" rows; without it a backup fails and a restore writes nothing.
    BackupService* backup = nullptr;
};

// The state behind the settings screen: the values its rows show and the actions that change them. No widgets:
// the screen draws the values, runs the dialogs and passes their answers here.
//
// start() launches the five loads, each on its own turn of the event loop; a load that comes after the state is
// gone (the screen closed) does nothing. Every action writes first and then updates the values and emits
// changed(); the texts for the user come through message(). Stores run synchronously on the event loop, and their
// errors reach the caller (the screen runs actions through spawn, whose handler logs them).
// The display name of a synopsis-language tag ("auto" is "System language"); an unknown tag is shown as it is.
QString metadataLanguageName(const QString& tag);
// The tags the synopsis-language picker offers, in order.
const QStringList& metadataLanguageTags();
// The filter modes' labels and descriptions.
QString filterModeLabel(ContentFilterMode mode);
QString filterModeDescription(ContentFilterMode mode);
// The advisory categories the custom mode offers, in order, as stored name and shown label.
struct CustomCategory
{
    QString category;
    QString label;
};
QList<CustomCategory> customCategoryLabels();

class SettingsScreenState : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultBufferMb = 32;
    static constexpr int defaultSkipSec = 10;
    static constexpr int defaultEpgIntervalH = 12;
    static constexpr int defaultEpgPastDays = 3;

    SettingsScreenState(SettingsScreenArgs args, SettingsScreenServices services, QObject* parent = nullptr);
    ~SettingsScreenState() override;

    // The five loads: profiles, parental state, preferences, content warnings, playlists.
    void start();
    void loadProfiles();
    void loadParentalState();
    void loadPreferences();
    void loadContentWarningSettings();
    void loadPlaylists();

    const SettingsScreenArgs& args() const { return m_args; }
    const PlaylistConfig& config() const { return m_args.config; }

    const QList<Profile>& profiles() const { return m_profiles; }
    QString activeProfileId() const;
    bool parentalEnabled() const { return m_parentalEnabled; }
    bool hasPin() const { return m_hasPin; }
    const QStringList& lockedCategories() const { return m_lockedCategories; }
    int bufferMb() const { return m_bufferMb; }
    int skipSec() const { return m_skipSec; }
    bool autoplayNext() const { return m_autoplayNext; }
    bool resumeLastChannel() const { return m_resumeLastChannel; }
    qint64 epgIntervalH() const { return m_epgIntervalH; }
    qint64 epgPastDays() const { return m_epgPastDays; }
    bool confirmExit() const { return m_confirmExit; }
    const QString& metadataLanguage() const { return m_metadataLanguage; }
    const ContentWarningSettings& contentWarnings() const { return m_contentWarnings; }
    const QList<Playlist>& playlists() const { return m_playlists; }
    // The process-wide English-only filter.
    static bool englishOnly();

    // The Account section's rows, as label and value; statusIsActive colours the status.
    struct AccountRow
    {
        QString label;
        QString value;
    };
    QList<AccountRow> accountRows() const;
    bool statusIsActive() const;
    // The About row.
    QString aboutTitle() const { return m_args.versionName; }
    QString aboutSubtitle() const;

    // General.
    void toggleConfirmExit();
    void setEnglishOnlyFilter(bool on);
    // The log viewer's text: the log file, or the lines in memory when the file is empty or missing.
    static QCoro::Task<QString> logViewerText();
    // Empties the lines in memory; the file stays.
    static void clearLogLines();
    // Logout: asks the screen to close, then the root to remove the active playlist.
    void logout();

    // Playlists.
    bool canAddPlaylist() const { return m_playlists.size() < PlaylistStore::maxPlaylists; }
    // False, with nothing else done, when the store refuses (ten are stored).
    bool addPlaylist(const PlaylistConfig& config);
    // Does nothing for the active playlist.
    void activatePlaylist(const Playlist& playlist);
    void renamePlaylist(const Playlist& playlist, const QString& name);
    // After the user confirmed.
    void deletePlaylist(const Playlist& playlist);
    void setPlaylistEnabled(const Playlist& playlist, bool enabled);

    // Profiles.
    bool canAddProfile() const;
    // False when the name is blank or the store refuses (five exist).
    bool createProfile(const QString& name, const QString& avatar, bool isKid);
    // After the user confirmed.
    void deleteProfile(const Profile& profile);

    // Interface language: "en", "fr" or "ar".
    QCoro::Task<> setAppLanguage(QString code);

    // Parental controls. A PIN never appears in a message or a log line.
    enum class PinSave { saved, incorrectCurrent, incomplete, mismatch };
    // The "Set PIN" / "Change PIN" dialog's Save: only saved closes the dialog.
    PinSave savePin(bool isChange, const QString& current, const QString& newPin, const QString& confirm);
    // The "Remove PIN" dialog's Remove: false, with "Incorrect PIN" said, for a wrong PIN.
    bool removePin(const QString& pin);
    bool verifyPin(const QString& pin);
    // After the PIN was asked for when turning the lock off.
    void setParentalEnabled(bool enabled);
    // Trims the id; a blank one does nothing.
    void lockCategory(const QString& categoryId);
    void unlockCategory(const QString& categoryId);

    // Player and guide options: each writes its key, then shows the value.
    void setBufferMb(int megabytes);
    void setSkipSec(int seconds);
    // The settings switch and the player's own option are one setting: both keys are written.
    void toggleAutoplayNext();
    void toggleResumeLastChannel();
    void setEpgIntervalH(int hours);
    void setEpgPastDays(int days);
    // Deletes the guide's programmes that ended more than two hours ago; says so when done. Throws the database's
    // error (nothing is said then).
    QCoro::Task<> clearOldEpg();
    // The playlist's M3U address for the sharing code, with the credentials percent-encoded.
    static QString shareablePlaylistUrl(const PlaylistConfig& config);

    // Backup & Restore.
    // Writes a manual backup and returns its full path; throws AppException with the reason when it fails.
    QString createBackup();
    // Writes a backup file back into the preferences; on success the preferences and profiles shown are read
    // again. False, with nothing changed, when the file is not one this program can take back.
    bool restoreBackup(const QString& path);

    // Content warnings.
    void toggleShowWarnings();
    // Stores the tag ("auto" too), resets the enrichment's caches, then shows it.
    void setMetadataLanguage(const QString& tag);
    void setFilterMode(ContentFilterMode mode);
    void setCustomCategories(const QStringList& categories);

Q_SIGNALS:
    // Values shown by the screen changed; it rebuilds.
    void changed();
    // A snackbar for the user (4 seconds).
    void message(const QString& text);
    // The screen closes (before the root is asked to follow another playlist).
    void closeRequested();

private:
    // The three content-warning keys, one after the other.
    void saveContentWarningSettings();

    SettingsScreenArgs m_args;
    SettingsScreenServices m_services;
    PlaylistStore m_playlistStore;

    QList<Profile> m_profiles;
    bool m_parentalEnabled = false;
    bool m_hasPin = false;
    QStringList m_lockedCategories;
    int m_bufferMb = defaultBufferMb;
    int m_skipSec = defaultSkipSec;
    bool m_autoplayNext = true;
    bool m_resumeLastChannel = true;
    qint64 m_epgIntervalH = defaultEpgIntervalH;
    qint64 m_epgPastDays = defaultEpgPastDays;
    bool m_confirmExit = true;
    QString m_metadataLanguage = QStringLiteral("auto");
    ContentWarningSettings m_contentWarnings;
    QList<Playlist> m_playlists;
};
