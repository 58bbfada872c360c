/*
 * Joins the pairing host to the command handling: messages from the host go through the sink to
 * RemoteCommands, and the player's state goes out through the host.
 */
#include "remote/AppRemoteServices.h"

#include "platform/NetworkInterfaces.h"
#include "remote/RemoteScreen.h"

AppRemoteServices::AppRemoteServices(PreferenceStore& preferences, PairingHost::Options options)
    : m_commands(*this)
{
    // A lookup given by the caller is kept. This must come before options is moved into the host.
    if (!options.lanAddress)
        options.lanAddress = [] { return findLanAddress(); };
    m_host = std::make_unique<PairingHost>(preferences, std::move(options));
    // m_host is declared after m_commands and so is destroyed first: the commands outlive the host
    // that calls them.
    m_host->setCommandSink([this](const RemoteMessage& message) { m_commands.dispatch(message); });
}

AppRemoteServices::~AppRemoteServices() = default;

void AppRemoteServices::installCommands()
{
    m_commands.install();
}

QCoro::Task<bool> AppRemoteServices::startHost()
{
    co_return m_host->start();
}

void AppRemoteServices::setCommandHandler(CommandHandler handler)
{
    m_commands.setHandler(std::move(handler));
}

void AppRemoteServices::restoreDefaultCommandHandler()
{
    m_commands.restoreDefault();
}

void AppRemoteServices::handleCommand(const RemoteMessage& message)
{
    m_commands.handleCommand(message);
}

void AppRemoteServices::broadcastState(const nlohmann::ordered_json& state)
{
    m_host->broadcastState(state);
}

void AppRemoteServices::setScreen(std::unique_ptr<RemoteScreen> screen)
{
    m_commands.setScreen(std::move(screen));
}
