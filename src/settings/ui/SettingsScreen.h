#pragma once

#include "core/ui/window/Page.h"
#include "settings/SettingsScreenState.h"

#include <QPointer>

class QVBoxLayout;
class SettingsHost;
class TvScrollArea;

// The one settings screen: a header with the back button and the title, then the sections in a scrolling list
// (interface language, playlists, profiles, parental controls, content warnings, account, player, EPG,
// playlist sharing, backup and restore, general, legal, and the Logout button). Every row that acts
// takes the focus and runs on Select or Enter; Back closes the top dialog, then the screen.
//
// The screen rebuilds its list from SettingsScreenState whenever the state changes, and keeps the focus on the row
// of the same name. Dialogs run as coroutines that check the screen is still there after every wait.
class SettingsScreen : public Page
{
    Q_OBJECT
public:
    SettingsScreen(
        SettingsScreenArgs args, SettingsScreenServices services, SettingsHost& host, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    SettingsScreenState& state() { return *m_state; }
    QWidget* focusOnReturn() const override;

private:
    void rebuild();
    void addLanguageSection();
    void addPlaylistsSection();
    void addProfilesSection();
    void addParentalSection();
    void addContentWarningsSection();
    void addAccountSection();
    void addPlayerSection();
    void addEpgSection();
    void addPhoneRemoteSection();
    void addSharingSection();
    void addBackupSection();
    void addGeneralSection();
    void addLegalSection();
    void addLogoutButton();
    void addSection(const QString& heading, const QList<QWidget*>& rows);

    QCoro::Task<> pickAppLanguage();
    QCoro::Task<> openPlaylistMenu(Playlist playlist);
    QCoro::Task<> renamePlaylist(Playlist playlist);
    QCoro::Task<> deletePlaylist(Playlist playlist);
    void openAddPlaylistScreen();
    void openDiagnostics();
    QCoro::Task<> createProfile();
    QCoro::Task<> deleteProfile(Profile profile);
    QCoro::Task<> showSetPinDialog(bool isChange);
    QCoro::Task<> removePin();
    QCoro::Task<> toggleParentalLock();
    QCoro::Task<> editLockedCategories();
    QCoro::Task<bool> verifyPinDialog();
    QCoro::Task<> pickSynopsisLanguage();
    QCoro::Task<> pickFilterMode();
    QCoro::Task<> pickCustomCategories();
    // A picker of whole-number values; the choice is handed to apply.
    QCoro::Task<> pickNumber(QString title, QList<int> values, int current, std::function<QString(int)> label,
        void (SettingsScreenState::*apply)(int));
    QCoro::Task<> clearOldEpg();
    QCoro::Task<> sharePlaylist();
    QCoro::Task<> createBackupAndShow();
    QCoro::Task<> restoreFromFile();
    // Opens a page in the desktop's browser, or names it on screen when there is none.
    QCoro::Task<> openOutside(QUrl url);
    QCoro::Task<> openPhoneRemote(bool pairing);
    QCoro::Task<> showLogViewer();
    QCoro::Task<> confirmLogout();
    // Shows a dialog over the window; none when the screen has no window.
    QCoro::Task<QVariant> ask(QWidget* panel);
    void run(QCoro::Task<> task);
    void showMessage(const QString& text);

    SettingsScreenState* m_state;
    SettingsHost& m_host;
    TvScrollArea* m_scroll;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_column = nullptr;
    // The name of the control that had the focus, to find its successor after a rebuild.
    QString m_focusName;
    QPointer<QWidget> m_addPlaylistPage;
};
