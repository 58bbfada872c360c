#pragma once

#include "core/sources/PlaylistClient.h"
#include "platform/AppFolders.h"
#include "playback/screen/PlayerServices.h"

#include <QObject>

#include <memory>

class BackupService;
class BodyBudget;
class CastRelayServer;
class CastingServices;
class ChromecastController;
class DlnaCasting;
class DlnaController;
class CatalogDatabase;
class CatalogSync;
class ListCache;
class RandomSource;
class PlaylistClient;
struct PlaylistConfig;
class Clock;
class DownloadServices;
class EnrichmentServices;
class FavoritesStore;
class HttpClient;
class LibraryServices;
class MemoryPressureMonitor;
class ScreenSaverInhibitor;
class NotificationPresenter;
class NotificationService;
class ParentalControls;
class PlayerCastSheet;
class PlayerHooks;
class PreferenceStore;
class ProfileStore;
class RemoteServices;
class RemoteClient;
class SettingsServices;
class UpdateChecker;
class UrlOpener;
class WatchHistoryStore;

// The process-wide services: one per process, made in main, and one per test over temporary folders. Screens
// and states reach the stores, clients and neighbouring subsystems through it, never through hidden globals.
// The neighbouring subsystems start as inert defaults; each later subsystem replaces its own.
class AppServices : public QObject
{
    Q_OBJECT
public:
    // Opens the preferences in folders.support; clock defaults to the system clock.
    explicit AppServices(AppFolders folders, Clock* clock = nullptr, QObject* parent = nullptr);
    ~AppServices() override;

    const AppFolders& folders() const { return m_folders; }
    Clock& clock() const { return *m_clock; }
    // Where the phone remote's secrets, nonces and tokens come from (the kernel's source).
    RandomSource& random() const { return *m_random; }
    PreferenceStore& preferences() const { return *m_preferences; }
    HttpClient& http() const { return *m_http; }
    CatalogDatabase& database() const { return *m_database; }
    // The one synchronisation of the catalog: screens ask it to start for their source and observe its state.
    CatalogSync& catalogSync() const { return *m_catalogSync; }
    ListCache& listCache() const { return *m_listCache; }
    // The profiles; the one in force is restored at start-up.
    ProfileStore& profiles() const { return *m_profiles; }
    // The watch history and the favorites of the profile in force.
    WatchHistoryStore& watchHistory() const { return *m_watchHistory; }
    FavoritesStore& favorites() const { return *m_favorites; }
    // The parental PIN, lock and locked categories.
    ParentalControls& parental() const { return *m_parental; }
    // Local notifications (the player's resume reminder, the guide's and the downloads' reminders). They go to
    // the log until the window's shell installs the desktop's presenter (setNotificationPresenter), which the
    // one service then uses, so everything holding the service keeps working.
    NotificationService& notifications() const { return *m_notifications; }
    void setNotificationPresenter(std::unique_ptr<NotificationPresenter> presenter);

    // What every player screen of this process is built over.
    PlayerServices playerScreenServices() const;
    // libmpv options appended to every player's own (tests silence the audio output with them).
    void setExtraPlayerOptions(QList<MpvOption> options) { m_extraPlayerOptions = std::move(options); }
    // The players' cast device sheet, a screen of casting that the window's shell installs once, before any
    // player opens; until then the cast button opens nothing.
    void setCastDeviceSheet(std::unique_ptr<PlayerCastSheet> sheet);
    // What keeps the display awake while a player plays; the window's shell installs the desktop's. Until then
    // nothing is held.
    void setScreenSaverInhibitor(std::unique_ptr<ScreenSaverInhibitor> inhibitor);
    // The system's low-memory warnings; it listens once the window's shell tells it to (no bus is touched before).
    MemoryPressureMonitor& memoryPressure() const { return *m_memoryPressure; }

    // A provider client for one playlist, over this process's HTTP client, list cache and clock.
    std::shared_ptr<PlaylistClient> makePlaylistClient(const PlaylistConfig& config) const;
    // What every provider client of this process is built over.
    PlaylistClient::Services playlistClientServices() const;

    LibraryServices& library() const { return *m_library; }
    SettingsServices& settings() const { return *m_settings; }
    // Manual and automatic backups of the preferences into the documents folder, and their restore.
    BackupService& backup() const { return *m_backup; }
    DownloadServices& downloads() const { return *m_downloads; }
    CastingServices& casting() const { return *m_casting; }
    RemoteServices& remote() const { return *m_remote; }
    // The phone's side of the remote: one session per process, made on first use.
    RemoteClient& remoteClient();
    EnrichmentServices& enrichment() const { return *m_enrichment; }
    // Whether a newer build is offered; it opens the offer's page in the desktop's browser or store.
    UpdateChecker& updates() const { return *m_updates; }
    // Opens web pages in the desktop's browser, and says when there is none to open them.
    UrlOpener& urlOpener() const { return *m_urlOpener; }

    void setLibrary(std::unique_ptr<LibraryServices> library);
    void setSettings(std::unique_ptr<SettingsServices> settings);
    void setDownloads(std::unique_ptr<DownloadServices> downloads);
    void setCasting(std::unique_ptr<CastingServices> casting);
    void setRemote(std::unique_ptr<RemoteServices> remote);
    void setEnrichment(std::unique_ptr<EnrichmentServices> enrichment);

    // The file name of the preferences in the support folder.
    static QString preferencesFileName();

private:
    AppFolders m_folders;
    Clock* m_clock;
    RandomSource* m_random;
    std::unique_ptr<PreferenceStore> m_preferences;
    HttpClient* m_http;
    // One bound on the provider answers held at once, across every playlist client of the run.
    std::unique_ptr<BodyBudget> m_providerBodies;
    CatalogDatabase* m_database;
    CatalogSync* m_catalogSync;
    std::unique_ptr<ListCache> m_listCache;
    std::unique_ptr<ProfileStore> m_profiles;
    std::unique_ptr<WatchHistoryStore> m_watchHistory;
    std::unique_ptr<FavoritesStore> m_favorites;
    std::unique_ptr<ParentalControls> m_parental;
    std::unique_ptr<BackupService> m_backup;
    // Before the downloads and the player hooks, which hold it.
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<PlayerHooks> m_playerHooks;
    QList<MpvOption> m_extraPlayerOptions;
    std::unique_ptr<PlayerCastSheet> m_castDeviceSheet;
    std::unique_ptr<ScreenSaverInhibitor> m_screenSaver;
    MemoryPressureMonitor* m_memoryPressure;
    std::unique_ptr<LibraryServices> m_library;
    std::unique_ptr<SettingsServices> m_settings;
    std::unique_ptr<DownloadServices> m_downloads;
    CastRelayServer* m_castRelay = nullptr;
    DlnaController* m_dlna = nullptr;
    DlnaCasting* m_dlnaCasting = nullptr;
    ChromecastController* m_chromecast = nullptr;
    std::unique_ptr<CastingServices> m_casting;
    std::unique_ptr<RemoteServices> m_remote;
    std::unique_ptr<RemoteClient> m_remoteClient;
    std::unique_ptr<EnrichmentServices> m_enrichment;
    // Before the update checker, which holds it.
    std::unique_ptr<UrlOpener> m_urlOpener;
    std::unique_ptr<UpdateChecker> m_updates;
};
