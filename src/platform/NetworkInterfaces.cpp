/*
 * Lists the machine's IPv4 addresses and picks one for use on the local network.
 * listNetworkInterfaces filters what Qt reports, and both pickers work on such a list, so they can
 * also be given one made by hand; their overloads without arguments read the system afresh at each
 * call. lanIpv4Address takes the first address that is not loopback, while findLanAddress scores
 * each by interface name and range and keeps the best.
 */
#include "platform/NetworkInterfaces.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <array>

QList<NetworkInterface> listNetworkInterfaces()
{
    QList<NetworkInterface> interfaces;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& system : all) {
        NetworkInterface entry { system.name(), {} };
        const QList<QNetworkAddressEntry> entries = system.addressEntries();
        for (const QNetworkAddressEntry& address : entries) {
            const QHostAddress ip = address.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal()) {
                continue;
            }
            entry.ipv4Addresses.append(ip.toString());
        }
        // An interface left with no address is listed too, with an empty address list.
        interfaces.append(entry);
    }
    return interfaces;
}

std::optional<QString> lanIpv4Address(const QList<NetworkInterface>& interfaces)
{
    for (const NetworkInterface& entry : interfaces) {
        for (const QString& address : entry.ipv4Addresses) {
            if (!QHostAddress(address).isLoopback()) {
                return address;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> lanIpv4Address()
{
    return lanIpv4Address(listNetworkInterfaces());
}

int scoreInterfaceAddress(const QString& interfaceName, const QString& address)
{
    if (address.startsWith(QLatin1String("169.254."))) {
        return unreachableAddressScore;
    }
    static constexpr std::array<const char*, 6> physical { "wlan", "eth", "en", "wl", "rndis", "usb" };
    static constexpr std::array<const char*, 11> virtualOnes { "tun", "tap", "ppp", "utun", "ipsec", "wg", "dummy",
        "docker", "veth", "bridge", "rmnet" };
    const QString name = interfaceName.toLower();
    const auto startsWithAny = [&name](const auto& prefixes) {
        for (const char* prefix : prefixes) {
            if (name.startsWith(QLatin1String(prefix))) {
                return true;
            }
        }
        return false;
    };
    int score = 0;
    if (startsWithAny(physical)) {
        score += 100;
    } else if (startsWithAny(virtualOnes)) {
        score -= 100;
    }
    static const QRegularExpression privateMiddleRange(QStringLiteral("^172\\.(1[6-9]|2\\d|3[01])\\."));
    if (address.startsWith(QLatin1String("192.168."))) {
        score += 30;
    } else if (privateMiddleRange.match(address).hasMatch()) {
        score += 20;
    } else if (address.startsWith(QLatin1String("10."))) {
        score += 5;
    } else {
        score += 1;
    }
    return score;
}

std::optional<QString> findLanAddress(const QList<NetworkInterface>& interfaces)
{
    std::optional<QString> best;
    int bestScore = unreachableAddressScore;
    for (const NetworkInterface& entry : interfaces) {
        for (const QString& address : entry.ipv4Addresses) {
            const int score = scoreInterfaceAddress(entry.name, address);
            // Strictly greater, so a link-local address, which scores exactly the starting value,
            // is not picked even when it is alone.
            if (score > bestScore) {
                best = address;
                bestScore = score;
            }
        }
    }
    return best;
}

std::optional<QString> findLanAddress()
{
    return findLanAddress(listNetworkInterfaces());
}
