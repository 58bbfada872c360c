#pragma once

#include <QObject>

#include <memory>

class AppRoot;
class ArtworkLoader;
class AppRootCatalog;
class AppRootState;
class AppServices;
class AppStartupSteps;
class AppWindow;
class ScreenFactory;

// The program's objects above the services, wired together: the start-up steps, the root's catalog, the root
// state, the screen factory and the root screen in a window. main makes one; end-to-end tests make one per
// simulated start.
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

    // Where every page of this shell is made.
    ScreenFactory& pages() const { return *m_pages; }

private:
    AppServices& m_services;
    std::unique_ptr<AppStartupSteps> m_steps;
    ScreenFactory* m_pages;
    std::unique_ptr<AppRootCatalog> m_catalog;
    AppRootState* m_state;
    AppRoot* m_root;
    // Where every picture is fetched from while this shell lives.
    std::shared_ptr<ArtworkLoader> m_artwork;
};
