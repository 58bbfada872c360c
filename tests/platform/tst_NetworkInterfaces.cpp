/*
 * Checks how an IPv4 address is scored by its interface's name and its range, how one address is
 * then picked from a list, and what the real system list may hold. The expected scores fit a sum:
 * 100 for a wired, wireless or tethered name, 0 for an unknown one, -100 for a tunnel, bridge or
 * modem, plus 30, 20, 5 or 1 for the range. Two pickers run on the same lists, one going by order
 * and one by score, so their differences show side by side.
 */
#include "platform/NetworkInterfaces.h"

#include <QHostAddress>
#include <QTest>

// Lets a whole list of interfaces travel as one column of test data.
Q_DECLARE_METATYPE(QList<NetworkInterface>)

class TestNetworkInterfaces : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scoresInterfaceAddresses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("score");
        QTest::newRow("wifi, home range") << "wlan0"
                                          << "192.168.1.20" << 130;
        QTest::newRow("wired, upper case name") << "ETH0"
                                                << "192.168.0.2" << 130;
        QTest::newRow("macOS wired, middle range") << "en0"
                                                   << "172.16.0.4" << 120;
        QTest::newRow("end of the middle range") << "wlp2s0"
                                                 << "172.31.255.1" << 120;
        QTest::newRow("just past the middle range") << "wlp2s0"
                                                    << "172.32.0.1" << 101;
        QTest::newRow("just before the middle range") << "eth1"
                                                      << "172.15.0.1" << 101;
        QTest::newRow("usb tethering, large range") << "usb0"
                                                    << "10.0.0.3" << 105;
        QTest::newRow("rndis") << "rndis0"
                               << "100.64.1.1" << 101;
        QTest::newRow("vpn tunnel") << "tun0"
                                    << "10.8.0.2" << -95;
        // A home-range address does not rescue a tunnel: -100 + 30 = -70, still below an unknown
        // name's 20.
        QTest::newRow("wireguard") << "wg0"
                                   << "192.168.77.1" << -70;
        QTest::newRow("docker bridge") << "docker0"
                                       << "172.17.0.1" << -80;
        // The name contains "eth" yet must not pass for a wired card: -100 + 20 = -80. The same
        // holds for "vEthernet" below.
        QTest::newRow("container pair") << "veth12ab"
                                        << "172.18.0.1" << -80;
        QTest::newRow("phone modem") << "rmnet_data0"
                                     << "100.70.1.1" << -99;
        QTest::newRow("unknown name") << "lan0"
                                      << "172.20.0.1" << 20;
        QTest::newRow("Windows' virtual switch") << "vEthernet (WSL)"
                                                 << "172.20.0.1" << -80;
        // A link-local address gets the fixed score whatever the name; "wlan0" adds nothing here.
        QTest::newRow("link-local") << "wlan0"
                                    << "169.254.10.10" << unreachableAddressScore;
    }

    void scoresInterfaceAddresses()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(int, score);
        QCOMPARE(scoreInterfaceAddress(name, address), score);
    }

    void choosesTheLanAddress_data()
    {
        QTest::addColumn<QList<NetworkInterface>>("interfaces");
        // What lanIpv4Address must return, then what findLanAddress must return; an empty optional
        // means no address was found.
        QTest::addColumn<std::optional<QString>>("firstListed");
        QTest::addColumn<std::optional<QString>>("bestScored");
        const NetworkInterface docker { QStringLiteral("docker0"), { QStringLiteral("172.17.0.1") } };
        const NetworkInterface wifi { QStringLiteral("wlan0"), { QStringLiteral("192.168.1.20") } };
        const NetworkInterface wired { QStringLiteral("eth0"), { QStringLiteral("192.168.0.5") } };
        const NetworkInterface loopback { QStringLiteral("eth0"), { QStringLiteral("127.0.0.1") } };
        const NetworkInterface linkLocal { QStringLiteral("eth1"), { QStringLiteral("169.254.3.3") } };
        const NetworkInterface empty { QStringLiteral("wlan1"), {} };
        QTest::newRow("nothing") << QList<NetworkInterface>() << std::optional<QString>() << std::optional<QString>();
        // The interface without addresses is passed over by both. By order the bridge wins; by
        // score the wifi does, with 130 against -80.
        QTest::newRow("a bridge listed before the wifi")
            << QList { empty, docker, wifi } << std::optional<QString>("172.17.0.1")
            << std::optional<QString>("192.168.1.20");
        // Both score 100 + 30, so a later entry must score strictly higher to replace an earlier
        // one.
        QTest::newRow("equal scores: the first listed")
            << QList { wifi, wired } << std::optional<QString>("192.168.1.20")
            << std::optional<QString>("192.168.1.20");
        // The system's list never holds loopback; an injected one (as the tests of the hosts do) is scored by name.
        QTest::newRow("loopback") << QList { loopback, docker } << std::optional<QString>("172.17.0.1")
                                  << std::optional<QString>("127.0.0.1");
        // The two pickers part here: the one going by order still returns the link-local address,
        // the scoring one returns nothing.
        QTest::newRow("link-local never counts")
            << QList { linkLocal } << std::optional<QString>("169.254.3.3") << std::optional<QString>();
    }

    void choosesTheLanAddress()
    {
        QFETCH(QList<NetworkInterface>, interfaces);
        QFETCH(std::optional<QString>, firstListed);
        QFETCH(std::optional<QString>, bestScored);
        QCOMPARE(lanIpv4Address(interfaces), firstListed);
        QCOMPARE(findLanAddress(interfaces), bestScored);
    }

    // Runs on the machine's own interfaces, so it checks rules that hold anywhere and no fixed
    // addresses. On a machine with no network the loop has nothing to check and the test passes.
    void listsNoLoopbackOrLinkLocalAddress()
    {
        for (const NetworkInterface& entry : listNetworkInterfaces()) {
            QVERIFY(!entry.name.isEmpty());
            for (const QString& address : entry.ipv4Addresses) {
                const QHostAddress ip(address);
                QCOMPARE(ip.protocol(), QAbstractSocket::IPv4Protocol);
                QVERIFY2(!ip.isLoopback() && !ip.isLinkLocal(), qPrintable(address));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestNetworkInterfaces)
#include "tst_NetworkInterfaces.moc"
