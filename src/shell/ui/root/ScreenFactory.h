#pragma once

#include "core/ui/screens/AddPlaylistScreen.h"
#include "library/LibraryPages.h"
#include "shell/home/HomePageOpener.h"
#include "shell/ui/root/AppRoot.h"

#include <QObject>
#include <QPointer>

#include <optional>

class AppServices;
class AppWindow;
class HomeScreen;

// The one place pages are made: every screen of the program is created here from the process's services and
// handed the typed services it uses. It opens the pages over the window's navigator for the root (the
// add-playlist screen and the home), the home's rows and the library's pages (player, details, search, person
// titles, saved downloads), and serves the add-playlist screen (account check, file picking, disclaimer). It lives as long as the shell that made it; pages it opened may outlive it and then
// open nothing further.
class ScreenFactory : public QObject,
                      public RootPages,
                      public AddPlaylistHost,
                      public HomePageOpener,
                      public LibraryPages
{
    Q_OBJECT
public:
    ScreenFactory(AppServices& services, AppWindow& window, QObject* parent = nullptr);
    ~ScreenFactory() override;

    QWidget* addPlaylistPage(AddPlaylistController::AddedHandler onAdded) override;
    QWidget* homePage(AppRootState& state) override;

    // Each returns a new page owned by the caller.
    // The player screen; null when none can be made, the reason shown in the window's snackbar.
    QWidget* playerPage(PlayerScreenArgs args);
    QWidget* detailsPage(const ContentDetailsArgs& args);
    QWidget* searchPage(SearchScreenRequest request);
    QWidget* placeholderPage(HomePlaceholder placeholder);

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

private:
    QWidget* pageFor(HomeOpenRequest request);
    // The home header's ways into the saved downloads: the recordings chip and the "Saved" button.
    void addSavedContentEntries(HomeScreen& home, const PlaylistConfig& config);

    AppServices& m_services;
    QPointer<AppWindow> m_window;
    // The folder of the last playlist file picked in this run.
    QString m_lastPickFolder;
};
