#pragma once

#include "core/input/PairingLink.h"
#include "core/records/playlists/PlaylistConfig.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The state and connect logic behind the add-playlist screen: it turns a pasted link, Xtream Codes credentials
// or a local file into a PlaylistConfig, proves it with the provider and hands it to the owner. Every outcome
// ends in errorText or in the added handler; nothing raises to the caller. The screen owns this object, so its
// lifetime is the screen's: results that arrive after it is gone are dropped.
class AddPlaylistController : public QObject
{
    Q_OBJECT
public:
    enum class Tab { url = 0, xtream = 1, file = 2 };

    // The provider's account status for a configuration ("Active" when usable); for an M3U configuration it loads
    // and parses the whole list. Throws with the provider client's message when that fails.
    using AccountCheck = std::function<QCoro::Task<QString>(PlaylistConfig)>;
    // Opens the phone-side remote screen (with the offer of a pasted pairing link, or none) and completes when it
    // is closed.
    using RemoteOpener = std::function<QCoro::Task<>(std::optional<PairingOffer>)>;
    // A native file-open dialog: the chosen full path, or nothing when cancelled. May throw.
    using FilePicker = std::function<QCoro::Task<std::optional<QString>>()>;
    using AddedHandler = std::function<void(const PlaylistConfig&)>;

    // The fixed texts of the connect logic.
    struct Messages
    {
        static QString pasteUrl();
        static QString couldNotParse();
        static QString xtreamRequired();
        static QString selectFile();
        static QString fileNotFound();
        static QString invalidM3uFile();
        static QString notActive();
        static QString restricted();
        static QString cannotConnect();
        static QString timedOut();
        static QString newerPairingVersion();
        static QString damagedPairingCode();
    };

    AddPlaylistController(AccountCheck accountCheck, AddedHandler onAdded, QObject* parent = nullptr);

    void setRemoteOpener(RemoteOpener opener) { m_remoteOpener = std::move(opener); }

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const QString& urlText() const { return m_urlText; }
    void setUrlText(const QString& text) { m_urlText = text; }
    const QString& nameText() const { return m_nameText; }
    const QString& serverText() const { return m_serverText; }
    void setServerText(const QString& text) { m_serverText = text; }
    const QString& usernameText() const { return m_usernameText; }
    void setUsernameText(const QString& text) { m_usernameText = text; }
    const QString& passwordText() const { return m_passwordText; }
    void setPasswordText(const QString& text) { m_passwordText = text; }
    const std::optional<QString>& pickedFile() const { return m_pickedFile; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    // Builds, checks and hands on the configuration of the selected tab. Does nothing while busy. Never throws:
    // every failure ends in errorText. Runs on the event loop (the account check may work off it).
    QCoro::Task<> connectPlaylist();
    // True when the text was a pairing link and has been dealt with, so the connect logic must stop. Throws only
    // what the remote opener throws.
    QCoro::Task<bool> handlePairingLink(QString text);
    // Runs the picker and keeps the chosen path. Never throws: a failing picker ends in errorText.
    QCoro::Task<> pickM3uFile(FilePicker picker);

    // Shows a message under the form and ends the busy state (an owner that could not take the playlist).
    void showMessage(const QString& message) { show(message); }

    // The message shown for a failed account check or playlist load.
    static QString connectFailureMessage(const QString& failureText);
    // The configuration a local playlist file stands for, or nothing when it is no playlist. Throws AppException
    // when the file cannot be read or is not UTF-8.
    static std::optional<PlaylistConfig> configFromFile(const QString& path);
    // The configuration a pasted link stands for, or nothing.
    static std::optional<PlaylistConfig> configFromLink(const QString& trimmedText);

Q_SIGNALS:
    // Any change of busy, errorText, pickedFile, tab or the URL text made by the logic.
    void changed();

private:
    void show(const QString& message);
    std::optional<PlaylistConfig> xtreamTabConfig();
    std::optional<PlaylistConfig> fileTabConfig();

    AccountCheck m_accountCheck;
    AddedHandler m_onAdded;
    RemoteOpener m_remoteOpener;

    Tab m_tab = Tab::url;
    QString m_urlText;
    QString m_nameText = QStringLiteral("My IPTV");
    QString m_serverText;
    QString m_usernameText;
    QString m_passwordText;
    std::optional<QString> m_pickedFile;
    bool m_busy = false;
    std::optional<QString> m_errorText;
};
