#pragma once

#include "settings/ui/SettingsHost.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

#include <memory>

class AppRoot;
class AppRootCatalog;
class AppRootState;
class AppServices;
class AppStartupSteps;
class AppWindow;
class HomeScreen;
struct PlaylistConfig;

// The program's objects above the services, wired together: the start-up steps, the root's catalog, the root
// state and the root screen in a window. main makes one; end-to-end tests make one per simulated start.
class AppShell : public QObject, public SettingsHost
{
    Q_OBJECT
public:
    AppShell(AppServices& services, AppWindow& window, QObject* parent = nullptr);
    ~AppShell() override;

    // The root state's start: hooks, the remote host, then the start-up sequence (none of it awaited).
    void start();

    AppRootState& rootState() const { return *m_state; }
    AppRoot& root() const { return *m_root; }

    // SettingsHost: the settings screen's way to the root, the add-playlist page and the browser.
    void switchToPlaylist(const Playlist& playlist) override;
    void removeActivePlaylist() override;
    QWidget* createAddPlaylistPage(AddPlaylistController::AddedHandler onAdded) override;
    void openExternalUrl(const QUrl& url) override;

private:
    QCoro::Task<std::optional<QString>> pickPlaylistFile();
    QWidget* makeAddPlaylistPage(AddPlaylistController::AddedHandler onAdded, bool fromSettings);

    // The home header's ways into the saved downloads: the recordings chip and the "Saved" button.
    void addSavedContentEntries(HomeScreen& home, const PlaylistConfig& config);
    AppServices& m_services;
    AppWindow& m_window;
    std::unique_ptr<AppStartupSteps> m_steps;
    std::unique_ptr<AppRootCatalog> m_catalog;
    AppRootState* m_state;
    AppRoot* m_root;
    // The folder of the last playlist file picked in this run.
    QString m_lastPickFolder;
};
