/*
 * Builds the process's services in dependency order and hands them out. The constructor prepares
 * the folders, preferences, HTTP client and database early, because later stores and subsystems
 * take references to them. Some services are QObject children of this object and others sit in
 * unique_ptrs; the setters swap a subsystem by replacing its unique_ptr. Two bundles,
 * playlistClientServices and playerScreenServices, pass borrowed pointers to the clients and
 * players, so this object has to outlive both.
 */
#include "shell/services/AppServices.h"

#include "casting/CastingServices.h"
#include "casting/DeviceCastingServices.h"
#include "casting/DlnaCasting.h"
#include "casting/chromecast/ChromecastController.h"
#include "casting/dlna/DlnaController.h"
#include "casting/relay/CastRelayServer.h"
#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/sync/CatalogSync.h"
#include "core/records/CatalogLanguageFilter.h"
#include "core/sources/ListCache.h"
#include "core/sources/PlaylistClient.h"
#include "core/stores/FavoritesStore.h"
#include "core/stores/WatchHistoryStore.h"
#include "downloads/AppDownloadServices.h"
#include "enrichment/AppEnrichmentServices.h"
#include "enrichment/UpdateChecker.h"
#include "library/AppLibraryServices.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "platform/RandomSource.h"
#include "platform/Spawn.h"
#include "platform/UrlOpener.h"
#include "platform/http/BodyBudget.h"
#include "platform/http/HttpClient.h"
#include "platform/process/MemoryPressureMonitor.h"
#include "platform/process/ScreenSaverInhibitor.h"
#include "playback/notifications/LoggingNotificationPresenter.h"
#include "playback/notifications/NotificationService.h"
#include "playback/screen/PlayerCastSheet.h"
#include "remote/RemoteServices.h"
#include "remote/client/RemoteClient.h"
#include "settings/ParentalControls.h"
#include "settings/ProfileStore.h"
#include "settings/SettingsServices.h"
#include "settings/backup/BackupService.h"
#include "shell/services/AppPlayerHooks.h"
#include "shell/services/AppVersion.h"

#include <QCoreApplication>
#include <QDir>

AppServices::AppServices(AppFolders folders, Clock* clock, QObject* parent)
    : QObject(parent)
    , m_folders(std::move(folders))
    , m_clock(clock ? clock : &Clock::system())
    , m_random(&RandomSource::system())
{
    // Has to come first: the preferences, the database and the list cache are given paths inside
    // these folders.
    m_folders.ensureExist();
    m_preferences = std::make_unique<PreferenceStore>(QDir(m_folders.support).filePath(preferencesFileName()));
    // As a child of this object it is deleted by ~QObject, which runs after the unique_ptr members
    // are gone, so the owned services that hold a reference to it are destroyed first.
    m_http = new HttpClient(this);
    m_providerBodies = std::make_unique<BodyBudget>(PlaylistClient::maxResponseBytes);
    m_database = new CatalogDatabase(m_folders.support, this);
    m_listCache = std::make_unique<ListCache>(m_folders.cache, *m_clock);
    m_profiles = std::make_unique<ProfileStore>(*m_preferences);
    m_watchHistory = std::make_unique<WatchHistoryStore>(*m_preferences, *m_profiles, *m_clock);
    m_favorites = std::make_unique<FavoritesStore>(*m_preferences, *m_profiles);
    m_parental = std::make_unique<ParentalControls>(*m_preferences);
    m_memoryPressure = new MemoryPressureMonitor(this);
    m_notifications = std::make_unique<NotificationService>(std::make_unique<LoggingNotificationPresenter>());
    // This object is still under construction here. The hooks just store the reference and look
    // services up when called, so casting, downloads and the others may be made further down.
    m_playerHooks = std::make_unique<AppPlayerHooks>(*this);
    m_backup = std::make_unique<BackupService>(*m_preferences, *m_clock, m_folders.documents);
    m_settings = std::make_unique<SettingsServices>(*m_preferences, m_backup.get());
    m_downloads = std::make_unique<AppDownloadServices>(
        *m_preferences, *m_http, *m_clock, m_folders.documents, m_notifications.get());
    // Casting's controllers live as long as the process: a cast outlives the player that started it.
    m_castRelay = new CastRelayServer(*m_http, this);
    // A TV left playing when the app leaves gets nothing more through it.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, m_castRelay, &CastRelayServer::forgetAll);
    m_dlna = new DlnaController(*m_http, *m_castRelay, this);
    m_dlnaCasting = new DlnaControllerCasting(*m_dlna, this);
    m_chromecast = new ChromecastController(ChromecastSearch {}, this);
    // Takes references to the two controllers, so both must exist by now; they belong to this
    // object and stay when setCasting replaces this one.
    m_casting = std::make_unique<DeviceCastingServices>(*m_dlnaCasting, *m_chromecast);
    m_remote = std::make_unique<RemoteServices>();
    // Kept in a local because two services need it: the endpoint is read from it first, and only
    // then is it moved into the enrichment services. A trailing slash is stripped from the
    // endpoint, so a path /api/ becomes /api.
    EnrichmentConfig enrichmentConfig = EnrichmentConfig::load(m_folders.support);
    // The update check needs the service's address only: it asks unsigned.
    const QString endpoint = enrichmentConfig.endpoint.isEmpty()
        ? QString()
        : enrichmentConfig.endpoint.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash);
    m_updates = std::make_unique<UpdateChecker>(
        endpoint, RunningBuild { appVersionNumber(), appBuildNumber() }, *m_preferences, *m_http);
    m_urlOpener = std::make_unique<UrlOpener>();
    m_updates->setUrlOpener(m_urlOpener.get());
    m_enrichment
        = std::make_unique<AppEnrichmentServices>(std::move(enrichmentConfig), *m_preferences, *m_http, *m_clock);
    // The lambda reads m_enrichment when it is called, not now, so person credits follow an
    // enrichment object installed later with setEnrichment.
    m_library = std::make_unique<AppLibraryServices>(
        *m_preferences, *m_database, [this](QString name) { return m_enrichment->personCredits(std::move(name)); });
    // Its synchronised signal, connected below, starts a detached task tagged "search"; m_library
    // is read when the signal arrives, so a replaced library prepares its own search.
    m_catalogSync = new CatalogSync(CatalogSync::Services { *m_database, *m_preferences, *m_clock }, this);
    // A search already used would otherwise pay for its forms and keys again at its next query.
    connect(m_catalogSync, &CatalogSync::synchronised, this,
        [this] { spawn(m_library->prepareCatalogSearch(), QStringLiteral("search")); });
}

// Defined here, where the forward-declared types are complete, as unique_ptr needs to delete them.
AppServices::~AppServices() = default;

PlaylistClient::Services AppServices::playlistClientServices() const
{
    PlaylistClient::Services services;
    services.http = m_http;
    services.bodyBudget = m_providerBodies.get();
    services.listCache = m_listCache.get();
    services.clock = m_clock;
    services.keeps = [](const QString& name) { return CatalogLanguageFilter::keeps(name); };
    return services;
}

PlayerServices AppServices::playerScreenServices() const
{
    // A snapshot of pointers: castSheet and screenSaver are null until installed, and a bundle
    // taken earlier does not pick up one installed later.
    PlayerServices services;
    services.preferences = m_preferences.get();
    services.clock = m_clock;
    services.hooks = m_playerHooks.get();
    services.history = m_watchHistory.get();
    services.favorites = m_favorites.get();
    services.notifications = m_notifications.get();
    services.playerOptions = m_extraPlayerOptions;
    services.castSheet = m_castDeviceSheet.get();
    services.screenSaver = m_screenSaver.get();
    return services;
}

void AppServices::setCastDeviceSheet(std::unique_ptr<PlayerCastSheet> sheet)
{
    m_castDeviceSheet = std::move(sheet);
}

void AppServices::setScreenSaverInhibitor(std::unique_ptr<ScreenSaverInhibitor> inhibitor)
{
    m_screenSaver = std::move(inhibitor);
}

void AppServices::setNotificationPresenter(std::unique_ptr<NotificationPresenter> presenter)
{
    // The presenter is swapped inside the existing service because the downloads were given that
    // service's pointer at construction and the player bundles carry it too.
    m_notifications->setPresenter(std::move(presenter));
}

std::shared_ptr<PlaylistClient> AppServices::makePlaylistClient(const PlaylistConfig& config) const
{
    return std::make_shared<PlaylistClient>(config, playlistClientServices());
}

QString AppServices::preferencesFileName()
{
    return QStringLiteral("preferences.json");
}

void AppServices::setLibrary(std::unique_ptr<LibraryServices> library)
{
    // Destroys the previous library at once, so a reference taken from library() before this call
    // is no longer valid. The setters below do the same to their own services.
    m_library = std::move(library);
}
void AppServices::setSettings(std::unique_ptr<SettingsServices> settings)
{
    m_settings = std::move(settings);
}
void AppServices::setDownloads(std::unique_ptr<DownloadServices> downloads)
{
    m_downloads = std::move(downloads);
}
void AppServices::setCasting(std::unique_ptr<CastingServices> casting)
{
    m_casting = std::move(casting);
}
void AppServices::setRemote(std::unique_ptr<RemoteServices> remote)
{
    m_remote = std::move(remote);
}
RemoteClient& AppServices::remoteClient()
{
    // The returned reference stays valid until this object is destroyed, since nothing resets
    // m_remoteClient once it is made.
    if (!m_remoteClient)
        m_remoteClient = std::make_unique<RemoteClient>(preferences(), clock(), random(), RemoteClient::Limits {});
    return *m_remoteClient;
}

void AppServices::setEnrichment(std::unique_ptr<EnrichmentServices> enrichment)
{
    m_enrichment = std::move(enrichment);
}
