#pragma once

#include "core/input/AddPlaylistController.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppRootState;
class AppWindow;
class PlaylistClient;
class RemoteServices;

// The root screen: it puts the splash, the add-playlist screen or the home screen at the base of the window's
// navigator as the root state says, replaces the home whenever the catalog source changes (pages pushed over
// it stay), and shows the root's messages.
class AppRoot : public QObject
{
    Q_OBJECT
public:
    // Builds the pages the root shows.
    struct Pages
    {
        // The add-playlist screen opened by the root (not from the settings), running onAdded with the
        // configuration it has checked.
        std::function<QWidget*(AddPlaylistController::AddedHandler onAdded)> addPlaylist;
        // The home screen of the root state's current source.
        std::function<QWidget*(AppRootState& state)> home;
    };

    AppRoot(AppWindow& window, AppRootState& state, Pages pages, RemoteServices& remote, QObject* parent = nullptr);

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
    Pages m_pages;
    RemoteServices& m_remote;
    QPointer<QWidget> m_page;
    int m_shown = -1;
    const void* m_homeClientId = nullptr;
};
