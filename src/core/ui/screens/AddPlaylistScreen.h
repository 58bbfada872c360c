#pragma once

#include "core/input/AddPlaylistController.h"
#include "core/ui/window/Page.h"

#include <QPointer>

#include <functional>

enum class AppIcon;
class FocusableTile;
class IconView;
class QLineEdit;
class QPlainTextEdit;
class StyledLabel;
class TextArea;
class TextField;
class TvButton;
class WideLayout;

// What the add-playlist screen reaches outside itself; the program's screen factory is the working one.
class AddPlaylistHost
{
public:
    virtual ~AddPlaylistHost() = default;

    // The provider's account status for a configuration ("Active" when usable). Throws with the provider
    // client's message when the check fails.
    virtual QCoro::Task<QString> checkAccount(PlaylistConfig config) = 0;
    // A native file-open dialog: the chosen full path, or nothing when cancelled. May throw.
    virtual QCoro::Task<std::optional<QString>> pickPlaylistFile() = 0;
    // The phone-side remote screen (with a pasted pairing link's offer, or none); completes when closed.
    virtual QCoro::Task<> openRemoteControl(std::optional<PairingOffer> offer) = 0;
    // The screen-side pairing page that shows a QR code; completes when closed.
    virtual QCoro::Task<> openPhonePairing() = 0;
    // Shows the content disclaimer over the given screen unless it was accepted before; completes when it is
    // closed. Asked once, after the first frame, and only of the first-run screen.
    virtual QCoro::Task<> showDisclaimer(QWidget* screen) = 0;
};

// The first screen of a new installation, and the settings' way to add one more playlist: a link, Xtream
// Codes credentials or a local file, then Connect. Wide, it puts "Add from your phone" first; narrow, it offers
// to use the phone as a remote instead. Every field shows its label and icon above the text it holds; while a
// connect runs the fields take no edits. A change of width rebuilds the form and keeps the focus on the same
// control; a change of language re-reads its texts in place.
class AddPlaylistScreen : public Page
{
    Q_OBJECT
public:
    // The host outlives the screen.
    AddPlaylistScreen(AddPlaylistHost& host, AddPlaylistController::AddedHandler onAdded, bool fromSettings,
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
    QLineEdit* serverField() const;
    QLineEdit* usernameField() const;
    QLineEdit* passwordField() const;
    QString errorShown() const;
    QString subtitleShown() const;
    // The label shown above a field (the URL field, or one of the Xtream tab's).
    static QString fieldLabel(const QWidget* field);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void apply();
    void retranslate();
    QWidget* buildBrandPanel();
    QWidget* buildForm(bool wide);
    QWidget* buildPhoneCard();
    QWidget* buildTabBar();
    QWidget* buildUrlTab(bool wide);
    QWidget* buildXtreamTab(bool wide);
    QWidget* buildFileTab();
    TextField* makeField(const QString& name, const QString& label, AppIcon icon, const QString& hint, bool wide);
    void startConnect();
    void moveAlongForm(QWidget* from, int step);
    static bool caretHasLineTowards(const QPlainTextEdit* area, int step);

    AddPlaylistHost& m_host;
    bool m_fromSettings;
    AddPlaylistController* m_controller;
    WideLayout* m_layout;
    bool m_builtWide = false;
    bool m_disclaimerChecked = false;
    bool m_introStarted = false;

    QWidget* m_content = nullptr;
    QPointer<QWidget> m_urlField;
    QPointer<TextField> m_server;
    QPointer<TextField> m_username;
    QPointer<TextField> m_password;
    QList<QPointer<FocusableTile>> m_tabs;
    QList<QPointer<StyledLabel>> m_tabLabels;
    QList<QPointer<IconView>> m_tabIcons;
    // The tabs' pages, one above the other, only the selected one shown.
    QPointer<QWidget> m_pages;
    // Wide: the room below the form that the taller pages would take.
    QPointer<QWidget> m_pageReserve;
    QPointer<QWidget> m_errorBox;
    QPointer<StyledLabel> m_errorLabel;
    QPointer<TvButton> m_connect;
    QPointer<FocusableTile> m_browse;
    QPointer<StyledLabel> m_browseTitle;
    QPointer<StyledLabel> m_browseHint;
    QPointer<IconView> m_browseIcon;
    QPointer<FocusableTile> m_phone;
    QPointer<TvButton> m_remote;
    QPointer<StyledLabel> m_subtitle;
    // The focusable parts of the form in visual order, for Up and Down around the fields.
    QList<QPointer<QWidget>> m_order;
};
