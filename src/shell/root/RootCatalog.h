#pragma once

#include "core/records/playlists/Playlist.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

class PlaylistClient;

// What the root state changes below it when the active playlist changes: the stored playlists, the catalog
// database and the catalog source built for the active playlist.
//
// Every task runs on the event loop (the catalog's statements on the database's thread) and throws what the part
// below throws: SqliteError when the catalog cannot be changed, AppException when a source cannot be built. No
// failure is reported as an empty result.
class RootCatalog
{
public:
    virtual ~RootCatalog() = default;

    virtual QCoro::Task<QList<Playlist>> loadPlaylists() = 0;
    // False, with nothing stored, when the store is full.
    virtual QCoro::Task<bool> addPlaylist(Playlist playlist) = 0;
    virtual QCoro::Task<> updatePlaylist(Playlist playlist) = 0;
    virtual QCoro::Task<> setActivePlaylist(QString id) = 0;
    virtual QCoro::Task<> removePlaylist(QString id) = 0;
    // The active playlist (marking the first one when none is marked), or none when none is stored.
    virtual QCoro::Task<std::optional<Playlist>> activePlaylist() = 0;
    virtual QString newPlaylistId() = 0;
    // The largest number of stored playlists.
    virtual int maxPlaylists() const { return 10; }

    virtual QCoro::Task<> clearCatalog() = 0;
    // The catalog source of the active playlist merged with the other enabled ones.
    virtual QCoro::Task<std::shared_ptr<PlaylistClient>> buildCatalogSource() = 0;
};
