#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

#include <memory>

class AppRoot;
class ArtworkLoader;
class AppRootCatalog;
class AppRootState;
class AppServices;
class AppStartupSteps;
class AppWindow;
class HomeScreen;
struct PlaylistConfig;

// The program's objects above the services, wired together: the start-up steps, the root's catalog, the root
// state and the root screen in a window. main makes one; end-to-end tests make one per simulated start.
class AppShell : public QObject
{
    Q_OBJECT
public:
    AppShell(AppServices& services, AppWindow& window, QObject* parent = nullptr);
    ~AppShell() override;

    // The root state's start: hooks, the remote host, then the start-up sequence (none of it awaited).
    void start();

    AppRootState& rootState() const { return *m_state; }
    AppRoot& root() const { return *m_root; }

private:
    QCoro::Task<std::optional<QString>> pickPlaylistFile();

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
    // Where every picture is fetched from while this shell lives.
    std::shared_ptr<ArtworkLoader> m_artwork;
};
