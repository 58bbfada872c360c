#pragma once

#include "core/records/playlists/Playlist.h"
#include "core/records/playlists/PlaylistConfig.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class PlaylistClient;
class RootCatalog;
class StartupSteps;

// The state behind the root screen: the active playlist's configuration, its name and the catalog source built
// for it, and whether the start-up sequence is still running. It owns the operations that change the active
// playlist. The root screen shows the splash, the add-playlist screen or the home screen from it and rebuilds
// on changed().
//
// startUp never throws. The operations that change the active playlist throw what the root catalog throws
// (SqliteError, AppException) and leave the state at their last completed step; the screens start them through
// spawn, which logs such a failure. Everything runs on the event loop.
class AppRootState : public QObject
{
    Q_OBJECT
public:
    enum class Screen { splash, addPlaylist, home };

    static QString playlistLimitMessage();
    static QString addedFromPhoneMessage();
    static QString unreadableFromPhoneMessage();

    AppRootState(StartupSteps& steps, RootCatalog& catalog, QObject* parent = nullptr);
    ~AppRootState() override;

    // Runs the start-up sequence: the steps in their fixed order under one guard. An error that escapes an
    // awaited step ends the sequence silently; what was restored so far stays. Loading ends either way.
    QCoro::Task<> startUp();

    bool loading() const { return m_loading; }
    const std::optional<PlaylistConfig>& config() const { return m_config; }
    const std::optional<QString>& playlistName() const { return m_playlistName; }
    const std::shared_ptr<PlaylistClient>& client() const { return m_client; }
    // The screen the root shows now.
    Screen screen() const;

    // Stores a new active playlist for the configuration and rebuilds the source. False, with nothing changed,
    // when the store already holds the most playlists it can; message() then tells the user.
    QCoro::Task<bool> addPlaylistAndActivate(PlaylistConfig config);
    // Builds a new catalog source for the current configuration and shows it.
    QCoro::Task<> reloadCatalogSource();
    // Uses that playlist from now on; callers mark it active first when the switch is to last.
    QCoro::Task<> switchToPlaylist(Playlist playlist);
    // Deletes the active playlist and goes on with the first remaining one, or with none.
    QCoro::Task<> removeActivePlaylist();
    // A playlist a paired phone sent.
    QCoro::Task<> addPlaylistFromRemote(QString url, std::optional<QString> username, std::optional<QString> password);

Q_SIGNALS:
    // Something the root screen shows changed; it rebuilds.
    void changed();
    // A short message for the user (a snackbar).
    void message(const QString& text);

private:
    QCoro::Task<> runSteps();
    QCoro::Task<> clearCatalog();

    StartupSteps& m_steps;
    RootCatalog& m_catalog;
    std::optional<PlaylistConfig> m_config;
    std::optional<QString> m_playlistName;
    bool m_loading = true;
    std::shared_ptr<PlaylistClient> m_client;
};
