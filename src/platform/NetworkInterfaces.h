#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One network interface of this machine as the LAN code sees it: its name and its IPv4 addresses, loopback and
// link-local ones left out.
struct NetworkInterface
{
    QString name;
    QStringList ipv4Addresses;

    bool operator==(const NetworkInterface&) const = default;
};

// The machine's interfaces in the order the operating system lists them.
QList<NetworkInterface> listNetworkInterfaces();

// The first address over the interfaces, in their order, that is not a loopback address; none when there is none.
std::optional<QString> lanIpv4Address(const QList<NetworkInterface>& interfaces);
std::optional<QString> lanIpv4Address();

// How likely an address is the one a phone or TV on the same network reaches us at: wired and Wi-Fi adapters over
// tunnels, bridges and containers, private home ranges over the rest. A link-local address scores
// unreachableAddressScore, which never counts.
constexpr int unreachableAddressScore = -1'073'741'824;
int scoreInterfaceAddress(const QString& interfaceName, const QString& address);

// The best scored address over the interfaces (the first listed among equals); none when no address scores above
// unreachableAddressScore.
std::optional<QString> findLanAddress(const QList<NetworkInterface>& interfaces);
std::optional<QString> findLanAddress();
