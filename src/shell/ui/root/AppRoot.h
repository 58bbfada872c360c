#pragma once

#include "core/input/AddPlaylistController.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AppRootState;
class AppWindow;
class PlaylistClient;
class RemoteServices;

// Builds the pages the root shows; the program's screen factory is the working one.
class RootPages
{
public:
    virtual ~RootPages() = default;

    // The add-playlist screen opened by the root (not from the settings), running onAdded with the configuration
    // it has checked.
    virtual QWidget* addPlaylistPage(AddPlaylistController::AddedHandler onAdded) = 0;
    // The home screen of the root state's current source.
    virtual QWidget* homePage(AppRootState& state) = 0;
};

// The root screen: it puts the splash, the add-playlist screen or the home screen at the base of the window's
// navigator as the root state says, replaces the home whenever the catalog source changes (pages pushed over
// it stay), and shows the root's messages.
class AppRoot : public QObject
{
    Q_OBJECT
public:
    AppRoot(
        AppWindow& window, AppRootState& state, RootPages& pages, RemoteServices& remote, QObject* parent = nullptr);

    // The root state's start: lifecycle hooks, the remote's command handler and playlist receiver, the remote
    // host (not awaited), then the start-up sequence (not awaited).
    void start();

    // Memory pressure reported by the system: decoded pictures are dropped and loaded again as screens need
    // them.
    void onMemoryPressure();

    QWidget* currentPage() const { return m_page; }

private:
    void show();

    AppWindow& m_window;
    AppRootState& m_state;
    RootPages& m_pages;
    RemoteServices& m_remote;
    QPointer<QWidget> m_page;
    int m_shown = -1;
    const void* m_homeClientId = nullptr;
};
