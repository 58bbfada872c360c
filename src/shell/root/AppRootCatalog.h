#pragma once

#include "core/stores/PlaylistStore.h"
#include "shell/root/RootCatalog.h"

#include <functional>

class AppServices;

// The root's catalog over the program's services: the stored playlists under "playlists_list", the catalog
// database and the catalog source of the active playlist. Its tasks keep RootCatalog's contract.
class AppRootCatalog : public RootCatalog
{
public:
    // Builds the catalog source of the active playlist (merged with the other enabled ones).
    using SourceBuilder = std::function<QCoro::Task<std::shared_ptr<PlaylistClient>>()>;

    AppRootCatalog(AppServices& services, SourceBuilder buildSource);

    QCoro::Task<QList<Playlist>> loadPlaylists() override;
    QCoro::Task<bool> addPlaylist(Playlist playlist) override;
    QCoro::Task<> updatePlaylist(Playlist playlist) override;
    QCoro::Task<> setActivePlaylist(QString id) override;
    QCoro::Task<> removePlaylist(QString id) override;
    QCoro::Task<std::optional<Playlist>> activePlaylist() override;
    QString newPlaylistId() override;
    QCoro::Task<> clearCatalog() override;
    QCoro::Task<std::shared_ptr<PlaylistClient>> buildCatalogSource() override;

private:
    AppServices& m_services;
    PlaylistStore m_store;
    SourceBuilder m_buildSource;
};
