/*
 * Keeps the playlists as one JSON array under a single preference key, with no copy in memory:
 * each operation that touches the list parses it afresh, and each change writes the whole array
 * back. One entry is meant to carry the active flag, and adding, removing and looking up playlists
 * each help to keep it set. The catalog source comes from a builder passed in at construction.
 */
#include "shell/AppRootCatalog.h"

#include "core/AppLog.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "settings/PreferenceKeys.h"
#include "shell/AppServices.h"

AppRootCatalog::AppRootCatalog(AppServices& services, SourceBuilder buildSource)
    : m_services(services)
    , m_buildSource(std::move(buildSource))
{
}

QList<Playlist> AppRootCatalog::read() const
{
    const QString text = m_services.preferences().stringOr(PreferenceKeys::playlistsList.key(), QString());
    QList<Playlist> playlists;
    if (text.isEmpty())
        return playlists;
    // A parse error or an entry that fromJson rejects by throwing discards the whole result,
    // including entries already converted, so callers see an empty list and no exception.
    try {
        const Json list = Json::parse(text.toStdString());
        if (!list.is_array())
            return {};
        for (const Json& element : list)
            playlists << Playlist::fromJson(element);
    } catch (const std::exception&) {
        return {};
    }
    return playlists;
}

void AppRootCatalog::write(const QList<Playlist>& playlists)
{
    Json list = Json::array();
    for (const Playlist& playlist : playlists)
        list.push_back(playlist.toJson());
    m_services.preferences().setString(PreferenceKeys::playlistsList.key(), QString::fromStdString(list.dump()));
}

QCoro::Task<QList<Playlist>> AppRootCatalog::loadPlaylists()
{
    co_return read();
}

QCoro::Task<bool> AppRootCatalog::addPlaylist(Playlist playlist)
{
    QList<Playlist> playlists = read();
    if (playlists.size() >= maxPlaylists())
        co_return false;
    // The first playlist becomes active whatever flag the caller set; later ones keep theirs.
    if (playlists.isEmpty())
        playlist.isActive = true;
    playlists << playlist;
    write(playlists);
    co_return true;
}

// Replaces the stored entry whole, active flag included. An unknown id writes nothing.
QCoro::Task<> AppRootCatalog::updatePlaylist(Playlist playlist)
{
    QList<Playlist> playlists = read();
    for (Playlist& stored : playlists) {
        if (stored.id == playlist.id) {
            stored = playlist;
            write(playlists);
            break;
        }
    }
    co_return;
}

// An unknown id clears the flag on every entry; activePlaylist() then falls back to the first.
QCoro::Task<> AppRootCatalog::setActivePlaylist(QString id)
{
    QList<Playlist> playlists = read();
    for (Playlist& stored : playlists)
        stored.isActive = stored.id == id;
    write(playlists);
    co_return;
}

QCoro::Task<> AppRootCatalog::removePlaylist(QString id)
{
    QList<Playlist> playlists = read();
    bool removedActive = false;
    // Runs backwards so that removeAt does not shift entries still to be visited.
    for (qsizetype i = playlists.size() - 1; i >= 0; --i) {
        if (playlists[i].id == id) {
            removedActive = removedActive || playlists[i].isActive;
            playlists.removeAt(i);
        }
    }
    // Removing active B from A, B, C makes A active; removing C leaves B active.
    if (removedActive) {
        for (qsizetype i = 0; i < playlists.size(); ++i)
            playlists[i].isActive = i == 0;
    }
    write(playlists);
    co_return;
}

QCoro::Task<std::optional<Playlist>> AppRootCatalog::activePlaylist()
{
    QList<Playlist> playlists = read();
    if (playlists.isEmpty())
        co_return std::nullopt;
    for (const Playlist& playlist : playlists) {
        if (playlist.isActive)
            co_return playlist;
    }
    co_await setActivePlaylist(playlists.first().id);
    // This local list was read before the flag was stored, so the returned copy needs it set by
    // hand.
    Playlist first = playlists.first();
    first.isActive = true;
    co_return first;
}

QString AppRootCatalog::newPlaylistId()
{
    return QStringLiteral("pl_") + QString::number(m_services.clock().nowMs());
}

QCoro::Task<> AppRootCatalog::clearCatalog()
{
    // TODO(catalog): CatalogDatabase::clearCatalog once the database is merged.
    co_return;
}

QCoro::Task<std::shared_ptr<PlaylistClient>> AppRootCatalog::buildCatalogSource()
{
    // Without a builder the result is a null pointer, which the caller must check.
    if (!m_buildSource)
        co_return std::shared_ptr<PlaylistClient>();
    co_return co_await m_buildSource();
}
