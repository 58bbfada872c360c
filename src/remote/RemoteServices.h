#pragma once

#include "remote/protocol/RemoteMessage.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PairingHost;
class RemoteScreen;

// What the shell uses of the phone remote on the screen side. This base is inert: no server is started and no
// command ever arrives (tests and runs without a network use it); AppRemoteServices is the working one.
class RemoteServices
{
public:
    // Runs a playlist that a paired phone sent (url, username or none, password or none).
    using PlaylistReceiver
        = std::function<QCoro::Task<>(QString url, std::optional<QString> username, std::optional<QString> password)>;
    // Runs one command from a paired phone.
    using CommandHandler = std::function<void(const RemoteMessage&)>;
    // Takes a text typed on a phone.
    using SearchReceiver = std::function<void(const QString&)>;

    virtual ~RemoteServices() = default;

    // Makes the default command handler current; the root calls it once at its start.
    virtual void installCommands() { }
    // The operation a "playlist" command runs.
    void setPlaylistReceiver(PlaylistReceiver receiver) { m_playlistReceiver = std::move(receiver); }
    const PlaylistReceiver& playlistReceiver() const { return m_playlistReceiver; }
    // Binds the phone-remote server; false when it could not. Started without waiting at start-up.
    virtual QCoro::Task<bool> startHost() { co_return false; }

    // Where typed text goes while a search screen is open: the receiver lives as long as owner.
    void setSearchReceiver(QObject* owner, SearchReceiver receiver)
    {
        m_searchOwner = owner;
        m_searchReceiver = std::move(receiver);
    }
    // The receiver of the search screen that is still open, or none.
    SearchReceiver searchReceiver() const { return m_searchOwner ? m_searchReceiver : SearchReceiver(); }

    // The player makes its own handler current while it is shown and puts the default back when it closes.
    virtual void setCommandHandler(CommandHandler /*handler*/) { }
    virtual void restoreDefaultCommandHandler() { }
    // The default handling of one command (focus moves, OK, Back, Home, text, playlist).
    virtual void handleCommand(const RemoteMessage& /*message*/) { }
    // Sends the player's state to every paired phone.
    virtual void broadcastState(const nlohmann::ordered_json& /*state*/) { }
    // The window the commands act on; the shell installs it once its window exists.
    virtual void setScreen(std::unique_ptr<RemoteScreen> /*screen*/) { }
    // The pairing host, for the pairing screens; none while the remote is inert.
    virtual PairingHost* host() { return nullptr; }

private:
    PlaylistReceiver m_playlistReceiver;
    QPointer<QObject> m_searchOwner;
    SearchReceiver m_searchReceiver;
};
