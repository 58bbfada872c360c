#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// What the shell uses of the phone remote on the screen side. Until the remote host exists, no server is
// started and no command ever arrives.
class RemoteServices
{
public:
    // Runs a playlist that a paired phone sent (url, username or none, password or none).
    using PlaylistReceiver
        = std::function<QCoro::Task<>(QString url, std::optional<QString> username, std::optional<QString> password)>;

    virtual ~RemoteServices() = default;

    // Makes the default command handler current; the root calls it once at its start.
    virtual void installCommands() { }
    // The operation a "playlist" command runs.
    void setPlaylistReceiver(PlaylistReceiver receiver) { m_playlistReceiver = std::move(receiver); }
    const PlaylistReceiver& playlistReceiver() const { return m_playlistReceiver; }
    // Binds the phone-remote server; false when it could not. Started without waiting at start-up.
    virtual QCoro::Task<bool> startHost() { co_return false; }

private:
    PlaylistReceiver m_playlistReceiver;
};
