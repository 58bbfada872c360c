/*
 * Answers the root's catalog requests by passing them on to the playlist store, the catalog
 * database and the builder given at construction. The playlist operations work on m_store and
 * finish without suspending; they are tasks because the interface asks for them. Clearing the
 * catalog and building a source are the two that await other work.
 */
#include "shell/root/AppRootCatalog.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/sync/CatalogSync.h"
#include "core/log/AppLog.h"
#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "settings/ParentalControls.h"
#include "shell/services/AppServices.h"

AppRootCatalog::AppRootCatalog(AppServices& services, SourceBuilder buildSource)
    : m_services(services)
    , m_store(services.preferences(), services.clock())
    , m_buildSource(std::move(buildSource))
{
    // The store receives the address of the services' parental controls, and m_services is a
    // reference, so the services have to outlive this object.
    m_store.setLockRemapper(&services.parental());
}

QCoro::Task<QList<Playlist>> AppRootCatalog::loadPlaylists()
{
    co_return m_store.load();
}

QCoro::Task<bool> AppRootCatalog::addPlaylist(Playlist playlist)
{
    // The store refuses the eleventh before it changes anything.
    co_return m_store.add(std::move(playlist));
}

QCoro::Task<> AppRootCatalog::updatePlaylist(Playlist playlist)
{
    m_store.update(playlist);
    co_return;
}

QCoro::Task<> AppRootCatalog::setActivePlaylist(QString id)
{
    m_store.setActive(id);
    co_return;
}

QCoro::Task<> AppRootCatalog::removePlaylist(QString id)
{
    m_store.remove(id);
    co_return;
}

QCoro::Task<std::optional<Playlist>> AppRootCatalog::activePlaylist()
{
    co_return m_store.active();
}

QString AppRootCatalog::newPlaylistId()
{
    return m_store.newPlaylistId();
}

QCoro::Task<> AppRootCatalog::clearCatalog()
{
    // The synchronisation of the old source must stop writing before the catalog empties, not only once the new
    // source stands.
    m_services.catalogSync().clearSource();
    co_await m_services.database().clearCatalog();
}

QCoro::Task<std::shared_ptr<PlaylistClient>> AppRootCatalog::buildCatalogSource()
{
    // Without a builder the result is a null client, which AppRootState shows as the add-playlist
    // screen once loading is over.
    if (!m_buildSource)
        co_return std::shared_ptr<PlaylistClient>();
    co_return co_await m_buildSource();
}
