/*
 * Checks that pairing links are read, written and judged consistently. parsePairingLink() turns a
 * link into an offer, pairingLinkOf() turns an offer into a link, and classifyPairingLink() sorts
 * a link into accepted or one of the reasons for refusal. Qt Test calls the private slots one
 * after another, and a slot ending in _data fills the table of rows for the slot it is named
 * after.
 */
#include "core/input/PairingLink.h"

#include <QTest>

// QTest::addColumn and QFETCH carry values through QVariant, so the enum has to be known to the
// meta-type system.
Q_DECLARE_METATYPE(PairingScanResult)

namespace {
// 20 bytes, padded base64url with its "=" percent-encoded, as the screen writes it.
const QString secret20 = QStringLiteral("AAXJHhBBTgyDSWcUGS6IDxAREhM%3D");
// Twenty base64 characters without padding stand for 20 / 4 * 3 = 15 bytes, so this decodes
// cleanly and can fail only on length.
const QString secret15 = QStringLiteral("AAXJHhBBTgyDSWcUGS6I");
} // namespace

class TestPairingLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsAWellFormedLink()
    {
        // The blanks around the link must be ignored, and each "+" in the name must read as a
        // blank.
        const auto offer = parsePairingLink(QStringLiteral("  kelvora://pair?v=1&h=192.168.1.20&p=47654&s=") + secret20
            + QStringLiteral("&n=Kelvora+on+PC "));
        QVERIFY(offer);
        QCOMPARE(offer->host, QStringLiteral("192.168.1.20"));
        QCOMPARE(offer->port, 47654);
        QCOMPARE(offer->secret.size(), 20);
        QCOMPARE(offer->secret.at(19), char(19));
        QCOMPARE(offer->name, QStringLiteral("Kelvora on PC"));
        QCOMPARE(offer->version, 1);
    }

    // What a QR code shows must read back to the offer it was made from, whatever the name holds.
    void aWrittenLinkReadsBackToItsOffer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedLink");
        QByteArray secret;
        for (int i = 0; i < 20; ++i)
            secret.append(char(i));
        QTest::newRow("blanks") << QStringLiteral("Kelvora on PC")
                                << QStringLiteral("kelvora://pair?v=1&h=192.168.1.20&p=47654&s=") + secret20
                + QStringLiteral("&n=Kelvora+on+PC");
        // Each of these characters has a meaning in a query, so an unescaped one would cut the
        // name short or change it. The empty second column means that only the round trip is
        // checked, not the exact link.
        QTest::newRow("query characters") << QStringLiteral("Den & Co = 100%+") << QString();
        QTest::newRow("non-Latin") << QStringLiteral("شاشة المعيشة") << QString();
    }

    void aWrittenLinkReadsBackToItsOffer()
    {
        QFETCH(QString, name);
        QFETCH(QString, expectedLink);
        // Bytes 0 to 19 are what secret20 encodes, which lets the "blanks" row compare the whole
        // link.
        QByteArray secret;
        for (int i = 0; i < 20; ++i)
            secret.append(char(i));
        const PairingOffer offer { QStringLiteral("192.168.1.20"), 47654, secret, name, 1 };
        const QString link = pairingLinkOf(offer);
        if (!expectedLink.isEmpty())
            QCOMPARE(link, expectedLink);
        QCOMPARE(classifyPairingLink(link), PairingScanResult::valid);
        const auto read = parsePairingLink(link);
        QVERIFY(read);
        QCOMPARE(read->host, offer.host);
        QCOMPARE(read->port, offer.port);
        QCOMPARE(read->secret, offer.secret);
        QCOMPARE(read->name, offer.name);
        QCOMPARE(read->version, offer.version);
    }

    void classifiesLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<PairingScanResult>("result");
        // Starts at the second parameter, so a row using it varies only the scheme, the host part
        // or the version.
        const QString tail = QStringLiteral("&h=10.0.0.2&p=47654&s=") + secret20;
        QTest::newRow("valid") << "kelvora://pair?v=1" + tail << PairingScanResult::valid;
        QTest::newRow("version 0, no name") << "kelvora://pair?v=0" + tail << PairingScanResult::valid;
        QTest::newRow("newer version") << "kelvora://pair?v=2" + tail << PairingScanResult::unsupportedVersion;
        // Version 0 is accepted above, so a missing version must not be mistaken for 0.
        QTest::newRow("no version") << QStringLiteral("kelvora://pair?h=10.0.0.2&p=1&s=") + secret20
                                    << PairingScanResult::malformed;
        QTest::newRow("short secret") << QStringLiteral("kelvora://pair?v=1&h=a&p=1&s=") + secret15
                                      << PairingScanResult::malformed;
        // These 27 characters hold all 20 bytes (6 groups of 3, then 2 more), so the missing "="
        // alone causes the refusal.
        QTest::newRow("unpadded secret") << QStringLiteral("kelvora://pair?v=1&h=a&p=1&s=AAXJHhBBTgyDSWcUGS6IDxAREhM")
                                         << PairingScanResult::malformed;
        QTest::newRow("port 0") << QStringLiteral("kelvora://pair?v=1&h=a&p=0&s=") + secret20
                                << PairingScanResult::malformed;
        // The first value past the 16-bit range; with the row above it fences valid ports to 1
        // through 65535.
        QTest::newRow("port 65536") << QStringLiteral("kelvora://pair?v=1&h=a&p=65536&s=") + secret20
                                    << PairingScanResult::malformed;
        QTest::newRow("blank host") << QStringLiteral("kelvora://pair?v=1&h=%20&p=1&s=") + secret20
                                    << PairingScanResult::malformed;
        // The rest of this link is valid, so the host part alone decides that it is foreign.
        QTest::newRow("other host") << "kelvora://remote?v=1" + tail << PairingScanResult::notKelvora;
        QTest::newRow("other scheme") << "http://pair?v=1" + tail << PairingScanResult::notKelvora;
        QTest::newRow("no link") << "hello" << PairingScanResult::notKelvora;
    }
    void classifiesLinks()
    {
        QFETCH(QString, link);
        QFETCH(PairingScanResult, result);
        QCOMPARE(classifyPairingLink(link), result);
        // Both functions must agree: an offer comes back exactly when the link is classified as
        // valid.
        QCOMPARE(parsePairingLink(link).has_value(), result == PairingScanResult::valid);
    }

    void emptyNameBecomesKelvora()
    {
        // The name decodes to a single blank, which counts as empty. It also stands before the
        // secret here, so parameter order must not matter.
        const auto offer = parsePairingLink(QStringLiteral("kelvora://pair?v=1&h=a&p=9&n=%20&s=") + secret20);
        QVERIFY(offer);
        QCOMPARE(offer->name, QStringLiteral("Kelvora"));
    }
};

QTEST_GUILESS_MAIN(TestPairingLink)
#include "tst_PairingLink.moc"
