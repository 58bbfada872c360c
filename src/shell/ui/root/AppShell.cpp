#include "shell/ui/root/AppShell.h"

#include "casting/ui/CastDeviceSheet.h"
#include "core/catalog/sync/CatalogSource.h"
#include "core/catalog/sync/CatalogSync.h"
#include "core/sources/PlaylistClient.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/artwork/ArtworkLoader.h"
#include "core/ui/window/AppWindow.h"
#include "platform/Spawn.h"
#include "platform/process/MemoryPressureMonitor.h"
#include "platform/process/ScreenSaverInhibitor.h"
#include "playback/screen/PlayerCastSheet.h"
#include "playback/ui/TrayNotificationPresenter.h"
#include "remote/RemoteScreen.h"
#include "remote/RemoteServices.h"
#include "remote/ui/WindowRemoteScreen.h"
#include "shell/root/AppRootCatalog.h"
#include "shell/root/AppRootState.h"
#include "shell/root/AppStartupSteps.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeBody.h"
#include "shell/ui/root/AppRoot.h"
#include "shell/ui/root/ScreenFactory.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QTimer>

#include <chrono>

namespace {

// The bus connection that memory warnings need is made this long after the start, off the way to the first frame:
// nothing in the first seconds of a run is worth a warning.
constexpr std::chrono::milliseconds memoryWarningsFrom { 2000 };

// Casting's device sheet over the casting services of the moment (a later subsystem may replace them).
class CastDeviceSheetOverServices : public PlayerCastSheet
{
public:
    explicit CastDeviceSheetOverServices(AppServices& services)
        : m_services(services)
    {
    }

    QCoro::Task<> showOver(PlayerScreenState& state, QWidget* screen) override
    {
        return CastDeviceSheet::showOver(m_services.casting(), state, screen);
    }

private:
    AppServices& m_services;
};

} // namespace

AppShell::AppShell(AppServices& services, AppWindow& window, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_steps(std::make_unique<AppStartupSteps>(services))
    , m_pages(new ScreenFactory(services, window, this))
{
    // Reminders go to the desktop's notification area, or into this window where the desktop has none.
    services.setNotificationPresenter(std::make_unique<TrayNotificationPresenter>(&window));
    // Pictures come through the process's HTTP client, like every other exchange, and are kept on disk: the next
    // start shows the home's pictures from its first frame instead of asking the provider for them again.
    m_artwork = std::make_shared<HttpArtworkLoader>(
        services.http(), QDir(services.folders().cache).filePath(QStringLiteral("artwork")));
    ArtworkImage::setLoader(m_artwork);
    // The home's first rows, when read ahead, have their kept pictures decoded beside the making of the window.
    connect(&services.catalogSync(), &CatalogSync::rowsReadAhead, this, &HomeBody::prepareKeptPictures);
    // A playing player keeps the desktop's screen saver away.
    services.setScreenSaverInhibitor(std::make_unique<DBusScreenSaverInhibitor>(QCoreApplication::applicationName()));
    // The players' cast button opens casting's device sheet.
    services.setCastDeviceSheet(std::make_unique<CastDeviceSheetOverServices>(services));
    // A paired phone's commands act on this window.
    services.remote().setScreen(std::make_unique<WindowRemoteScreen>(window));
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
    m_pages->setRootState(*m_state);

    m_root = new AppRoot(window, *m_state, *m_pages, services.remote(), this);
    // The system's low-memory warnings clear the root's pictures.
    connect(&services.memoryPressure(), &MemoryPressureMonitor::lowMemory, m_root, &AppRoot::onMemoryPressure);
}

AppShell::~AppShell()
{
    // The loader holds the services' client, which may go before the last picture is asked for.
    if (ArtworkImage::loader() == m_artwork)
        ArtworkImage::setLoader(nullptr);
}

void AppShell::start()
{
    m_root->start();
    QTimer::singleShot(memoryWarningsFrom, &m_services.memoryPressure(),
        [monitor = &m_services.memoryPressure()] { monitor->listen(QDBusConnection::sessionBus()); });
}
