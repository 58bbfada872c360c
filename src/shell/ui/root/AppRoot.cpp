/*
 * Keeps the window's base page in step with AppRootState. Each change of the state leads to show,
 * which builds the page for the current screen and hands it to the navigator, unless the page
 * already up still fits. The state's messages become snackbars, and start connects the remote
 * services before it sets the state going.
 */
#include "shell/ui/root/AppRoot.h"

#include "core/log/AppLog.h"
#include "core/ui/artwork/ArtworkCache.h"
#include "core/ui/screens/AddPlaylistScreen.h"
#include "core/ui/window/AppWindow.h"
#include "platform/Spawn.h"
#include "remote/RemoteServices.h"
#include "shell/root/AppRootState.h"
#include "shell/ui/root/SplashScreen.h"

#include <QCoreApplication>
#include <QPixmapCache>

AppRoot::AppRoot(AppWindow& window, AppRootState& state, RootPages& pages, RemoteServices& remote, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_state(state)
    , m_pages(pages)
    , m_remote(remote)
{
    connect(&m_state, &AppRootState::changed, this, &AppRoot::show);
    connect(&m_state, &AppRootState::message, this,
        [this](const QString& text) { spawn(m_window.showSnackbar(text), QStringLiteral("root")); });
}

// The order counts: commands and playlist receiver are in place before the host starts, so its
// first request finds them, and a page is up before the state's start-up runs.
void AppRoot::start()
{
    m_remote.installCommands();
    QPointer<AppRootState> state(&m_state);
    m_remote.setPlaylistReceiver(
        [state](QString url, std::optional<QString> username, std::optional<QString> password) -> QCoro::Task<> {
            if (state)
                co_await state->addPlaylistFromRemote(std::move(url), std::move(username), std::move(password));
        });
    spawn(m_remote.startHost(), QStringLiteral("remote"));
    show();
    spawn(m_state.startUp(), QStringLiteral("uncaught"));
}

void AppRoot::onMemoryPressure()
{
    AppLog::log(QStringLiteral("mem"), QStringLiteral("memory pressure — clearing image cache"));
    ArtworkCache::shared().clear();
    // Qt keeps this pixmap cache apart from the artwork cache, so each is cleared on its own.
    QPixmapCache::clear();
}

void AppRoot::show()
{
    const auto screen = m_state.screen();
    const int kind = static_cast<int>(screen);
    if (screen == AppRootState::Screen::home) {
        // The home is keyed by the identity of its source: a new source gets a fresh home that starts over.
        if (m_shown == kind && m_homeClientId == m_state.client().get() && m_page)
            return;
    } else if (m_shown == kind && m_page) {
        return;
    }
    QWidget* page = nullptr;
    switch (screen) {
    case AppRootState::Screen::splash:
        page = new SplashScreen;
        break;
    case AppRootState::Screen::addPlaylist: {
        QPointer<AppRootState> state(&m_state);
        // The screen passes its own result on; it learns of a refusal through the slot filled below.
        auto screenSlot = std::make_shared<QPointer<QWidget>>();
        page = m_pages.addPlaylistPage([state, screenSlot](const PlaylistConfig& config) {
            // Read when the callback runs, by which time the slot has been filled with the
            // finished page.
            QPointer<QWidget> addScreen = *screenSlot;
            // Queued: the root replaces the add-playlist screen, which must not happen inside its own call.
            QMetaObject::invokeMethod(
                qApp,
                [state, addScreen, config] {
                    // The coroutine takes its values as parameters, which are copied into its
                    // frame. Captures would live in the closure, which is gone once this call
                    // returns, while the coroutine may still be waiting.
                    spawn(
                        [](QPointer<AppRootState> state, QPointer<QWidget> addScreen,
                            PlaylistConfig config) -> QCoro::Task<> {
                            if (!state)
                                co_return;
                            const bool added = co_await state->addPlaylistAndActivate(config);
                            // The page may have been replaced during the wait, so its guarded
                            // pointer is tested again before the refusal is shown on it.
                            if (!added && addScreen) {
                                if (auto* screen = qobject_cast<AddPlaylistScreen*>(addScreen.data()))
                                    screen->controller().showMessage(AppRootState::playlistLimitMessage());
                            }
                        }(state, addScreen, config),
                        QStringLiteral("uncaught"));
                },
                Qt::QueuedConnection);
        });
        *screenSlot = page;
        break;
    }
    case AppRootState::Screen::home:
        page = m_pages.homePage(m_state);
        m_homeClientId = m_state.client().get();
        break;
    }
    // Recorded before the swap, so a change signalled during it finds the new page already noted
    // and doesn't build a second one for the same screen.
    m_shown = kind;
    m_page = page;
    m_window.navigator().replaceBase(page);
}
