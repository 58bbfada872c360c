#pragma once

#include "core/ui/screens/AddPlaylistScreen.h"
#include "library/LibraryPages.h"
#include "settings/diagnostics/ConnectionDiagnostics.h"
#include "settings/ui/SettingsHost.h"
#include "shell/home/HomePageOpener.h"
#include "shell/ui/root/AppRoot.h"

#include <QObject>
#include <QPointer>

#include <optional>

class AppRootState;
class AppServices;
class AppWindow;
class HomeScreen;

// The one place pages are made: every screen of the program is created here from the process's services and
// handed the typed services it uses. It opens the pages over the window's navigator for the root (the
// add-playlist screen and the home), the home's rows and the library's pages (player, details, search, person
// titles, saved downloads), and serves the add-playlist screen (account check, file picking, disclaimer). It lives as
// long as the shell that made it; pages it opened may outlive it and then open nothing further.
class ScreenFactory : public QObject,
                      public RootPages,
                      public AddPlaylistHost,
                      public HomePageOpener,
                      public LibraryPages,
                      public SettingsHost
{
    Q_OBJECT
public:
    ScreenFactory(AppServices& services, AppWindow& window, QObject* parent = nullptr);
    ~ScreenFactory() override;

    // The root whose playlist operations the settings run; until it is set they do nothing.
    void setRootState(AppRootState& root);
    // Where the settings pages reach the root, the add-playlist page and the browser; the factory itself unless
    // another host is set (a test records what the settings ask).
    void setSettingsHost(SettingsHost& host) { m_settingsHost = &host; }
    // Where the connection diagnosis looks (its landmark of the internet and its name resolver); a test points it
    // at this computer. Its database is always the program's catalog.
    void setDiagnosticsEnvironment(DiagnosticsEnvironment environment) { m_diagnostics = std::move(environment); }

    QWidget* addPlaylistPage(AddPlaylistController::AddedHandler onAdded) override;
    QWidget* homePage(AppRootState& state) override;

    // Each returns a new page owned by the caller.
    // The player screen; null when none can be made, the reason shown in the window's snackbar.
    QWidget* playerPage(PlayerScreenArgs args);
    QWidget* detailsPage(const ContentDetailsArgs& args);
    QWidget* searchPage(SearchScreenRequest request);
    QWidget* placeholderPage(HomePlaceholder placeholder);
    QWidget* settingsPage(SettingsScreenRequest request);

    QCoro::Task<QString> checkAccount(PlaylistConfig config) override;
    QCoro::Task<std::optional<QString>> pickPlaylistFile() override;
    QCoro::Task<> openRemoteControl(std::optional<PairingOffer> offer) override;
    QCoro::Task<> openPhonePairing() override;
    QCoro::Task<> showDisclaimer(QWidget* screen) override;

    QCoro::Task<bool> open(HomeOpenRequest request) override;
    std::function<void()> savedContentAction(const PlaylistConfig& config) override;
    QCoro::Task<> play(PlayerScreenArgs args) override;
    QCoro::Task<> openDetails(ContentDetailsArgs args) override;
    void showPersonTitles(QWidget* page, const ContentDetailsArgs& from, const QString& name) override;

    // The settings' way to the root's playlist operations, the add-playlist page and the browser.
    void switchToPlaylist(const Playlist& playlist) override;
    void removeActivePlaylist() override;
    QWidget* createAddPlaylistPage(AddPlaylistController::AddedHandler onAdded) override;
    QCoro::Task<bool> openExternalUrl(QUrl url) override;
    QWidget* createDiagnosticsPage(const PlaylistConfig& config) override;
    QCoro::Task<std::optional<QString>> pickBackupFile() override;
    QCoro::Task<> openPhonePairingScreen(QString screenName) override;
    QCoro::Task<> openRemoteControlScreen() override;

private:
    QWidget* pageFor(HomeOpenRequest request);
    // The home header's ways into the saved downloads: the recordings chip and the "Saved" button.
    void addSavedContentEntries(HomeScreen& home, const PlaylistConfig& config);

    AppServices& m_services;
    QPointer<AppWindow> m_window;
    QPointer<AppRootState> m_root;
    SettingsHost* m_settingsHost = this;
    DiagnosticsEnvironment m_diagnostics;
    // The folder of the last playlist file picked in this run.
    QString m_lastPickFolder;
};
