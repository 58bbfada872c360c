#pragma once

#include "remote/RemoteCommands.h"
#include "remote/RemoteServices.h"
#include "remote/host/PairingHost.h"

#include <memory>

class PreferenceStore;

// The working phone remote: the pairing host, made and started at start-up, hands every command it decrypts to
// the command handling, and the player's state goes out through it. One per process; everything on the event
// loop.
class AppRemoteServices : public RemoteServices
{
public:
    // options.lanAddress defaults to the machine's best-scored LAN address (a home network's over tunnels and
    // containers).
    AppRemoteServices(PreferenceStore& preferences, PairingHost::Options options = {});
    ~AppRemoteServices() override;

    void installCommands() override;
    QCoro::Task<bool> startHost() override;
    void setCommandHandler(CommandHandler handler) override;
    void restoreDefaultCommandHandler() override;
    void handleCommand(const RemoteMessage& message) override;
    void broadcastState(const nlohmann::ordered_json& state) override;
    void setScreen(std::unique_ptr<RemoteScreen> screen) override;
    PairingHost* host() override { return m_host.get(); }

private:
    RemoteCommands m_commands;
    std::unique_ptr<PairingHost> m_host;
};
