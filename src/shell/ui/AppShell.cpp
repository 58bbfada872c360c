#include "shell/ui/AppShell.h"

#include "casting/ui/CastDeviceSheet.h"
#include "core/catalog/CatalogSource.h"
#include "core/sources/PlaylistClient.h"
#include "core/ui/AddPlaylistScreen.h"
#include "core/ui/AppWindow.h"
#include "core/ui/FileOpenPanel.h"
#include "core/ui/FocusableTile.h"
#include "downloads/DownloadServices.h"
#include "downloads/ui/RecordingsIndicator.h"
#include "downloads/ui/SavedContentEntry.h"
#include "platform/ScreenSaverInhibitor.h"
#include "platform/Spawn.h"
#include "playback/ui/TrayNotificationPresenter.h"
#include "shell/home/HomeScreenState.h"
#include "shell/root/AppRootCatalog.h"
#include "shell/root/AppRootState.h"
#include "shell/root/AppStartupSteps.h"
#include "shell/services/AppServices.h"
#include "shell/ui/AppRoot.h"
#include "shell/ui/ContentDetailsFactory.h"
#include "shell/ui/DisclaimerDialog.h"
#include "shell/ui/HomeOpener.h"
#include "shell/ui/HomeScreen.h"
#include "shell/ui/SavedContentPage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>

AppShell::AppShell(AppServices& services, AppWindow& window, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_window(window)
    , m_steps(std::make_unique<AppStartupSteps>(services))
{
    // Reminders go to the desktop's notification area, or into this window where the desktop has none.
    services.setNotificationPresenter(std::make_unique<TrayNotificationPresenter>(&window));
    // A playing player keeps the desktop's screen saver away.
    services.setScreenSaverInhibitor(std::make_unique<DBusScreenSaverInhibitor>(QCoreApplication::applicationName()));
    // The players' cast button opens casting's device sheet over the casting services of the moment.
    AppServices* castingHolder = &services;
    services.setCastDeviceSheet([castingHolder](PlayerScreenState& state, QWidget* screen) {
        return CastDeviceSheet::showOver(castingHolder->casting(), state, screen);
    });
    // The details pages of movies and series that the home, the search and the person sheet open.
    installContentDetailsFactory(services, window);
    // The active playlist's client, merged over the other enabled playlists.
    m_catalog = std::make_unique<AppRootCatalog>(services, [this]() -> QCoro::Task<std::shared_ptr<PlaylistClient>> {
        auto choosing = m_catalog->activePlaylist();
        const std::optional<Playlist> active = co_await std::move(choosing);
        if (!active)
            co_return std::shared_ptr<PlaylistClient>();
        auto loading = m_catalog->loadPlaylists();
        const QList<Playlist> playlists = co_await std::move(loading);
        co_return ::buildCatalogSource(active->config, playlists, m_services.playlistClientServices());
    });
    m_state = new AppRootState(*m_steps, *m_catalog, this);

    AppRoot::Pages pages;
    pages.addPlaylist = [this](AddPlaylistController::AddedHandler onAdded) -> QWidget* {
        return makeAddPlaylistPage(std::move(onAdded), false);
    };
    pages.home = [this](AppRootState& state) -> QWidget* {
        const quint64 epoch = state.sourceEpoch();
        QPointer<AppRootState> root(&state);
        auto* home = new HomeScreenState(m_services, state.client(), state.config().value_or(PlaylistConfig()),
            state.playlistName(), [root, epoch] { return root && root->sourceEpoch() == epoch; });
        home->setOpener(makeHomeOpener(m_services, m_window, *this, *home));
        // Made in the window it is shown in: it lays itself out for the window's width at once (a page made apart
        // is narrow until it moves in, and is then built again), and moving a built page under the window would
        // have its whole tree polished again under the application's style sheet.
        auto* screen = new HomeScreen(home, &m_window);
        addSavedContentEntries(*screen, state.config().value_or(PlaylistConfig()));
        return screen;
    };
    m_root = new AppRoot(window, *m_state, std::move(pages), services.remote(), this);
}

AppShell::~AppShell() = default;

QWidget* AppShell::makeAddPlaylistPage(AddPlaylistController::AddedHandler onAdded, bool fromSettings)
{
    AddPlaylistScreen::Services screenServices;
    PreferenceStore* preferences = &m_services.preferences();
    screenServices.showDisclaimer
        = [preferences](QWidget* screen) { return showDisclaimerIfNeeded(screen, *preferences); };
    AppServices* appServices = &m_services;
    screenServices.accountCheck = [appServices](PlaylistConfig config) -> QCoro::Task<QString> {
        // A short-lived client of its own, with the default time-out, as the check asks.
        auto client = appServices->makePlaylistClient(config);
        const AccountInfo info = co_await client->getAccountInfo();
        co_return QString(info.status);
    };
    screenServices.filePicker = [this] { return pickPlaylistFile(); };
    // The phone-remote screens are not part of this program yet: nothing opens.
    screenServices.openRemoteControl = [](std::optional<PairingOffer>) -> QCoro::Task<> { co_return; };
    screenServices.openPhonePairing = []() -> QCoro::Task<> { co_return; };
    return new AddPlaylistScreen(screenServices, std::move(onAdded), fromSettings);
}

void AppShell::switchToPlaylist(const Playlist& playlist)
{
    spawn(m_state->switchToPlaylist(playlist), QStringLiteral("settings"));
}

void AppShell::removeActivePlaylist()
{
    spawn(m_state->removeActivePlaylist(), QStringLiteral("settings"));
}

QWidget* AppShell::createAddPlaylistPage(AddPlaylistController::AddedHandler onAdded)
{
    return makeAddPlaylistPage(std::move(onAdded), true);
}

void AppShell::openExternalUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

QCoro::Task<std::optional<QString>> AppShell::pickPlaylistFile()
{
    // In the window, starting where the last pick was made (the home folder at first).
    QPointer<AppShell> self(this);
    auto picking = pickFileToOpen(m_window, m_lastPickFolder);
    const std::optional<QString> path = co_await std::move(picking);
    if (self && path)
        m_lastPickFolder = QFileInfo(*path).absolutePath();
    co_return path;
}

void AppShell::addSavedContentEntries(HomeScreen& home, const PlaylistConfig& config)
{
    DownloadManager* downloads = m_services.downloads().manager();
    const std::function<void()> open = savedContentOpener(m_services, m_window, config);
    if (!downloads || !open)
        return;
    home.addHeaderAction(new RecordingsIndicator(*downloads, open));
    home.addHeaderAction(SavedContentEntry::makeButton(open));
}

void AppShell::start()
{
    m_root->start();
}
