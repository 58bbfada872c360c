#pragma once

#include "core/input/AddPlaylistController.h"
#include "core/ui/Page.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

class FocusableTile;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;
class WideLayout;

// The first screen of a new installation, and the settings' way to add one more playlist: a link, Xtream
// Codes credentials or a local file, then Connect. Wide, it puts "Add from your phone" first; narrow, it offers
// to use the phone as a remote instead.
class AddPlaylistScreen : public Page
{
    Q_OBJECT
public:
    // What the screen reaches outside itself.
    struct Services
    {
        AddPlaylistController::AccountCheck accountCheck;
        AddPlaylistController::FilePicker filePicker;
        // The phone-side remote screen (with a pasted pairing link's offer, or none); completes when closed.
        AddPlaylistController::RemoteOpener openRemoteControl;
        // The screen-side pairing page that shows a QR code; completes when closed.
        std::function<QCoro::Task<>()> openPhonePairing;
        // Shows the content disclaimer over the given screen unless it was accepted before; completes when it is
        // closed. Asked once, after the first frame, and only of the first-run screen.
        std::function<QCoro::Task<>(QWidget* screen)> showDisclaimer;
    };

    AddPlaylistScreen(Services services, AddPlaylistController::AddedHandler onAdded, bool fromSettings,
                      QWidget* parent = nullptr);
    ~AddPlaylistScreen() override;

    AddPlaylistController& controller() { return *m_controller; }
    bool fromSettings() const { return m_fromSettings; }

    // For tests and the remote: the parts a user acts on.
    QWidget* connectButton() const;
    QWidget* phoneButton() const;
    QWidget* remoteButton() const;
    QWidget* tabButton(int index) const;
    QWidget* browseBox() const;
    QWidget* urlField() const;
    QLineEdit* serverField() const { return m_server; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QString errorShown() const;
    QString subtitleShown() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void apply();
    QWidget* buildForm(bool wide);
    QWidget* buildTabBar(bool wide);
    QWidget* buildUrlTab(bool wide);
    QWidget* buildXtreamTab(bool wide);
    QWidget* buildFileTab();
    QLineEdit* makeField(const QString& label, const QString& hint, bool wide);
    void startConnect();
    void moveAlongForm(QWidget* from, int step);

    Services m_services;
    bool m_fromSettings;
    AddPlaylistController* m_controller;
    WideLayout* m_layout;
    bool m_builtWide = false;
    bool m_disclaimerChecked = false;
    bool m_introStarted = false;

    QWidget* m_content = nullptr;
    QPointer<QWidget> m_urlField;
    QPointer<QLineEdit> m_server;
    QPointer<QLineEdit> m_username;
    QPointer<QLineEdit> m_password;
    QList<QPointer<FocusableTile>> m_tabs;
    QPointer<QStackedWidget> m_stack;
    QPointer<QWidget> m_errorBox;
    QPointer<QLabel> m_errorLabel;
    QPointer<FocusableTile> m_connect;
    QPointer<QLabel> m_connectLabel;
    QPointer<QWidget> m_connectSpinner;
    QPointer<FocusableTile> m_browse;
    QPointer<QLabel> m_browseTitle;
    QPointer<QLabel> m_browseHint;
    QPointer<QLabel> m_browseIcon;
    QPointer<FocusableTile> m_phone;
    QPointer<FocusableTile> m_remote;
    QPointer<QLabel> m_subtitle;
    // The focusable parts of the form in visual order, for Up and Down around the fields.
    QList<QPointer<QWidget>> m_order;
};
