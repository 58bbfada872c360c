#include "remote/AppRemoteServices.h"

#include "remote/RemoteScreen.h"

#include <QNetworkInterface>

namespace {

// The first IPv4 address of an interface that is up, neither loopback nor link-local.
std::optional<QString> firstLanAddress()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && !address.isLinkLocal())
                return address.toString();
        }
    }
    return std::nullopt;
}

} // namespace

AppRemoteServices::AppRemoteServices(PreferenceStore& preferences, PairingHost::Options options)
    : m_commands(*this)
{
    if (!options.lanAddress)
        options.lanAddress = firstLanAddress;
    m_host = std::make_unique<PairingHost>(preferences, std::move(options));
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
