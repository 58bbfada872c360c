/*
 * Pins the remote protocol's cryptography and parsing to fixed answers: HMAC and HKDF, pairing
 * proofs, the session key, sealed envelopes, base64url, messages, frame limits and pairing links.
 * The fixed nonces and secret below give one session key, and sealWithNonce combines it with a
 * chosen nonce so that its output can be compared as text. RemoteChannel draws its nonces from a
 * random source and keeps the counters, so its tests check which envelopes open, not their bytes.
 * Slots ending in _data supply the rows for the slot of the same name. Each test builds its own
 * channels, so the tests need no order among themselves.
 */
#include "core/input/PairingLink.h"
#include "remote/protocol/RemoteCrypto.h"
#include "remote/protocol/RemoteMessage.h"
#include "remote/protocol/SealedEnvelope.h"
#include "support/FailingRandomSource.h"

#include <QTest>

using nlohmann::ordered_json;
using namespace RemoteCrypto;

// Lets a direction travel in a QVariant, which is how addColumn and QFETCH hand a row's values to
// its test.
Q_DECLARE_METATYPE(RemoteDirection)

namespace {

// Builds count consecutive byte values starting at from. The cast to char keeps the low eight
// bits, so run(0xa0, 20) yields a0 to b3 even where char is signed.
QByteArray run(int from, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(from + i));
    return bytes;
}

// fromHex skips characters that are not hex digits, so a mistyped vector gives shorter bytes and a
// failed comparison, not an error here.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The exchange of the cross-check vectors: cn = 00..0f, hn = 10..1f, secret = a0..b3.
const QByteArray clientNonce = run(0x00, 16);
const QByteArray hostNonce = run(0x10, 16);
const QByteArray secret = run(0xa0, 20);
// Fixed so that the envelopes' bytes can be repeated; these 16 bytes, 20..2f, are the "n" value of
// the expected JSON.
const QByteArray envelopeNonce = run(0x20, 16);
// 27 characters but 28 bytes, because é takes two bytes in UTF-8; the ciphertext is as long as the
// bytes.
const QString helloText = QStringLiteral(R"({"t":"text","text":"héllo"})");

// Phone and screen hold the same key, so this one function serves both ends; the direction is what
// tells their envelopes apart.
QByteArray sessionKey()
{
    return deriveSessionKey(clientNonce, hostNonce, secret);
}

} // namespace

class TestRemoteProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // hkdfSha256 takes info, salt and key material, in that order. All three are byte arrays, so
    // swapped arguments would still compile and only the vectors would show it.
    void macAndKeyDerivationMatchTheStandardsVectors()
    {
        // RFC 4231 test case 1.
        QCOMPARE(hmacSha256(QByteArray(20, '\x0b'), "Hi There").toHex(),
            QByteArray("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"));
        // RFC 4231 test case 2: a key shorter than the block.
        QCOMPARE(hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
            QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
        // RFC 5869 A.1: the first 32 bytes of the output.
        QCOMPARE(
            hkdfSha256(hex("f0f1f2f3f4f5f6f7f8f9"), hex("000102030405060708090a0b0c"), QByteArray(22, '\x0b')).toHex(),
            QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"));
        // RFC 5869 A.3: an empty salt stands for 32 zero bytes.
        QCOMPARE(hkdfSha256(QByteArray(), QByteArray(), QByteArray(22, '\x0b')).toHex(),
            QByteArray("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"));
    }

    // Both proofs cover the same nonces and secret and differ only in the role. Each is 32 bytes,
    // hence 44 characters of padded base64url.
    void pairingProofsAndSessionKeyMatchTheCrossCheckVectors()
    {
        QCOMPARE(encodeBase64Url(pairingProof(clientNonce, hostNonce, ProofRole::client, secret)),
            QStringLiteral("JqTc3TSniba9wWFoPzsoCnT58B8VEhEAhRHqLI6zBJs="));
        QCOMPARE(encodeBase64Url(pairingProof(clientNonce, hostNonce, ProofRole::host, secret)),
            QStringLiteral("9_MHeJiCytz8Yv1vNPttdC0GThf8CpRqOi56bWCavqM="));
        QCOMPARE(sessionKey().toHex(), QByteArray("b6f1018fb4c0bde804a3dbc6e0b75fd548b9e7d377400a7d65f4f90670758dd0"));
        // The phone's proof never passes as the screen's.
        QVERIFY(!constantTimeEquals(pairingProof(clientNonce, hostNonce, ProofRole::client, secret),
            pairingProof(clientNonce, hostNonce, ProofRole::host, secret)));
    }

    // The rows vary only the direction and the counter. The tag differs in each row while the
    // expected ciphertext is one constant, so both values enter the MAC but not the keystream.
    void sealedEnvelopesMatchTheirVectors_data()
    {
        QTest::addColumn<RemoteDirection>("direction");
        QTest::addColumn<quint64>("counter");
        QTest::addColumn<QString>("tag");
        QTest::newRow("phone to screen, first") << RemoteDirection::phoneToScreen << quint64(1)
                                                << QStringLiteral("irnkNB0-vxyGery5d_P5ZchXASeeVLErRqm9dr34UQ0=");
        QTest::newRow("screen to phone, first") << RemoteDirection::screenToPhone << quint64(1)
                                                << QStringLiteral("kmeehIEtZg1WDb-MymYxgG9jlmYiR23TlhM8dHsboZ4=");
        QTest::newRow("phone to screen, seventh") << RemoteDirection::phoneToScreen << quint64(7)
                                                  << QStringLiteral("LR43cpiqfMQZIe7Hlarig7L82c9is8Xh1oAAk3v6ZOs=");
    }

    void sealedEnvelopesMatchTheirVectors()
    {
        QFETCH(RemoteDirection, direction);
        QFETCH(quint64, counter);
        QFETCH(QString, tag);
        const SealedEnvelope envelope = sealWithNonce(sessionKey(), direction, counter, envelopeNonce, helloText);
        // The ciphertext is the keystream's (counters 0 and 1 for 28 bytes), as in the cross-check vector.
        QCOMPARE(encodeBase64Url(envelope.ciphertext), QStringLiteral("YiHQR5Nv4TTO0n0lJwexkE4qaNXkliZBJZswkQ=="));
        QCOMPARE(encodeBase64Url(envelope.tag), tag);
        // ordered_json keeps insertion order, so comparing the dumped text also fixes the order of
        // the fields: n, c, t, q.
        const ordered_json json = envelope.toJson();
        QCOMPARE(QString::fromStdString(json.dump()),
            QStringLiteral(R"({"n":"ICEiIyQlJicoKSorLC0uLw==","c":"YiHQR5Nv4TTO0n0lJwexkE4qaNXkliZBJZswkQ==","t":")")
                + tag + QStringLiteral(R"(","q":)") + QString::number(counter) + QLatin1Char('}'));
        QCOMPARE(openEnvelope(sessionKey(), direction, envelope), helloText);
    }

    // 70 bytes need three HMAC blocks of 32 (32 + 32 + 6), so this covers the step from block to
    // block and the cut in the last one.
    void keystreamRunsOnPastOneBlock()
    {
        const QByteArray key = run(0x40, 32);
        const QByteArray stream = keystream(key, envelopeNonce, 70);
        QCOMPARE(stream.size(), 70);
        QByteArray expected;
        // Each block is the MAC of the nonce followed by a four-byte big-endian block number from
        // 0, so the third block ends in 00 00 00 02. The three blocks make 96 bytes, of which the
        // first 70 must match.
        for (char counter = 0; counter < 3; ++counter)
            expected.append(hmacSha256(key, envelopeNonce + QByteArray(3, '\0') + QByteArray(1, counter)));
        QCOMPARE(stream, expected.left(70));
    }

    void tamperedOrForeignEnvelopesDoNotOpen_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("tag of 31 bytes") << QStringLiteral("short tag");
        QTest::newRow("one bit of the ciphertext") << QStringLiteral("flip");
        QTest::newRow("another counter") << QStringLiteral("counter");
        QTest::newRow("sent the other way") << QStringLiteral("reflected");
        QTest::newRow("another session") << QStringLiteral("key");
        QTest::newRow("plaintext not UTF-8") << QStringLiteral("utf8");
    }

    // Every row starts from the same correct envelope with counter 3 and changes one thing about
    // it or about how it is opened. The result must be nullopt, not garbled text and not an
    // exception.
    void tamperedOrForeignEnvelopesDoNotOpen()
    {
        QFETCH(QString, change);
        const auto direction = RemoteDirection::phoneToScreen;
        QByteArray key = sessionKey();
        SealedEnvelope envelope = sealWithNonce(key, direction, 3, envelopeNonce, helloText);
        // For the reflected row the envelope stays as it was sealed; only the direction it is
        // opened with changes.
        auto openAs = direction;
        if (change == QLatin1String("short tag"))
            envelope.tag.chop(1);
        else if (change == QLatin1String("flip"))
            envelope.ciphertext[5] = char(envelope.ciphertext[5] ^ 0x01);
        else if (change == QLatin1String("counter"))
            envelope.counter = 4;
        else if (change == QLatin1String("reflected"))
            openAs = RemoteDirection::screenToPhone;
        else if (change == QLatin1String("key"))
            key[0] = char(key[0] ^ 0x80);
        else if (change == QLatin1String("utf8")) {
            // Correctly sealed bytes that are no UTF-8: a lone continuation byte and a cut sequence.
            const QByteArray bad = "\x80 ok \xc3";
            // The encryption key belongs to this one envelope: its salt is the envelope's nonce
            // and its input the session key.
            const auto keys = hkdfSha256(encryptionLabel, envelopeNonce, key);
            // Sealing an empty text only fills in the nonce and counter; the ciphertext and tag
            // are both replaced below. A QString could not carry the bad bytes through
            // sealWithNonce.
            envelope = sealWithNonce(key, direction, 3, envelopeNonce, QString());
            QByteArray cipher(bad.size(), '\0');
            const QByteArray stream = keystream(keys, envelopeNonce, bad.size());
            // Encryption is an XOR with the keystream, so the same step with the same key and
            // nonce gives the bad bytes back on opening.
            for (int i = 0; i < bad.size(); ++i)
                cipher[i] = char(bad[i] ^ stream[i]);
            envelope.ciphertext = cipher;
            // Re-tag as the sender would have, so only the UTF-8 check can refuse it.
            QByteArray data(1, '\x01');
            // The MAC covers the direction byte (01 for phone to screen), the counter as eight
            // big-endian bytes, the nonce and then the ciphertext. This 3 must equal the counter
            // passed to sealWithNonce above.
            data.append(QByteArray::fromHex("0000000000000003"));
            data.append(envelopeNonce);
            data.append(cipher);
            envelope.tag = hmacSha256(hkdfSha256(macLabel, envelopeNonce, key), data);
        }
        QCOMPARE(openEnvelope(key, openAs, envelope), std::nullopt);
    }

    // A channel is built with the direction it sends in and opens envelopes of the other one. The
    // phone's four seals share one running counter.
    void channelsRefuseReplayedReorderedAndReflectedEnvelopes()
    {
        RemoteChannel phone(sessionKey(), RemoteDirection::phoneToScreen, RandomSource::system());
        RemoteChannel screen(sessionKey(), RemoteDirection::screenToPhone, RandomSource::system());
        const auto first = phone.seal(QStringLiteral("first"));
        const auto second = phone.seal(QStringLiteral("second"));
        const auto third = phone.seal(QStringLiteral("third"));
        QVERIFY(first && second && third);
        // Two seals of one text under one key differ completely.
        const auto again = phone.seal(QStringLiteral("first"));
        QVERIFY(again->nonce != first->nonce && again->ciphertext != first->ciphertext);

        // A gap is allowed: opening counter 2 first works although 1 never arrived. From then on
        // only higher counters open, so 2 again and 1 are refused and 3 is accepted.
        QCOMPARE(screen.open(*second), QStringLiteral("second"));
        QCOMPARE(screen.open(*second), std::nullopt); // replayed
        QCOMPARE(screen.open(*first), std::nullopt); // reordered
        QCOMPARE(screen.open(*third), QStringLiteral("third"));
        // The screen's own envelope sent back to it.
        const auto own = screen.seal(QStringLiteral("state"));
        QVERIFY(own);
        QCOMPARE(screen.open(*own), std::nullopt);
        // The two directions count separately: the phone has sealed four envelopes but opened
        // none, so the screen's first one still opens.
        QCOMPARE(phone.open(*own), QStringLiteral("state"));
    }

    // Reading involves no key: the nonce and tag only have to decode to the right form, and
    // whether the tag fits is a question for openEnvelope.
    void envelopesAreReadOnlyWhenEveryFieldDecodes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("reads");
        const QString n = QStringLiteral("ICEiIyQlJicoKSorLC0uLw==");
        const QString t = QStringLiteral("C2Qsnup64znhqw-m4rF53z6DO5OpMQnEGLmIb1MLTkc=");
        // The counter text brings its own leading comma, so an empty q leaves the field out and
        // the JSON stays valid. The four-argument arg() replaces all places in one pass.
        const auto object = [&](const QString& c, const QString& q) {
            return QStringLiteral(R"({"n":"%1","c":"%2","t":"%3"%4})").arg(n, c, t, q);
        };
        QTest::newRow("complete") << object(QStringLiteral("YWJj"), QStringLiteral(R"(,"q":1)")) << true;
        QTest::newRow("empty ciphertext") << object(QString(), QStringLiteral(R"(,"q":1)")) << false;
        // Two bytes need the form "YWI="; without the sign the field is refused, not repaired.
        QTest::newRow("unpadded ciphertext") << object(QStringLiteral("YWI"), QStringLiteral(R"(,"q":1)")) << false;
        QTest::newRow("no counter") << object(QStringLiteral("YWJj"), QString()) << false;
        // Counters start at 1, so 0 is not a value a sender uses.
        QTest::newRow("counter 0") << object(QStringLiteral("YWJj"), QStringLiteral(R"(,"q":0)")) << false;
        // A negative number must be refused and not converted to a huge unsigned counter.
        QTest::newRow("negative counter") << object(QStringLiteral("YWJj"), QStringLiteral(R"(,"q":-2)")) << false;
        QTest::newRow("counter as text") << object(QStringLiteral("YWJj"), QStringLiteral(R"(,"q":"1")")) << false;
        QTest::newRow("no tag") << QStringLiteral(R"({"n":"%1","c":"YWJj","q":1})").arg(n) << false;
    }

    void envelopesAreReadOnlyWhenEveryFieldDecodes()
    {
        QFETCH(QString, json);
        QFETCH(bool, reads);
        // All rows are valid JSON, so the parser does not throw and a false result comes from
        // fromJson itself.
        QCOMPARE(SealedEnvelope::fromJson(ordered_json::parse(json.toStdString())).has_value(), reads);
    }

    void base64UrlIsAlwaysPadded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes"); // -1: refused
        QTest::newRow("16 bytes") << QStringLiteral("AAECAwQFBgcICQoLDA0ODw==") << 16;
        QTest::newRow("20 bytes") << QStringLiteral("oKGio6SlpqeoqaqrrK2ur7CxsrM=") << 20;
        QTest::newRow("url-safe characters") << QStringLiteral("-_-_") << 3;
        // An empty text is refused and not read as zero bytes, which is also why an envelope with
        // an empty ciphertext does not read.
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("missing padding") << QStringLiteral("oKGio6SlpqeoqaqrrK2ur7CxsrM") << -1;
        QTest::newRow("standard alphabet") << QStringLiteral("+/+/") << -1;
        QTest::newRow("padding inside") << QStringLiteral("YQ==YQ==") << -1;
        QTest::newRow("blank") << QStringLiteral("YW Jj") << -1;
        // "YR==" and "YQ==" carry the same single byte and differ only in the unused low bits.
        // Refusing nonzero ones leaves each byte string one accepted spelling.
        QTest::newRow("stray bits") << QStringLiteral("YR==") << -1;
    }

    void base64UrlIsAlwaysPadded()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        const auto decoded = decodeBase64Url(text);
        QCOMPARE(decoded ? int(decoded->size()) : -1, bytes);
        // Whatever decodes must encode back to the very same text, which holds only if one
        // spelling per value is accepted.
        if (decoded)
            QCOMPARE(encodeBase64Url(*decoded), text);
        // 32 bytes make eleven groups of three, the last one filled up, so 11 * 4 = 44 characters.
        QCOMPARE(encodeBase64Url(run(0, 32)).size(), 44);
        QCOMPARE(decodeBase64Url(std::nullopt), std::nullopt);
    }

    void messagesKeepTheirTypeFirstAndTheirKeysInOrder()
    {
        // Sorted keys would give playing, position, title; the expected text has position last, as
        // inserted.
        RemoteMessage message;
        message.type = QStringLiteral("state");
        message.payload["playing"] = true;
        message.payload["title"] = "Zulu";
        message.payload["position"] = 3;
        const QString expected = QStringLiteral(R"({"t":"state","playing":true,"title":"Zulu","position":3})");
        QCOMPARE(message.encode(), expected);
        // The type may stand anywhere in incoming text. It moves into type and is gone from the
        // payload, whose other keys keep their order.
        const auto parsed = RemoteMessage::parse(QStringLiteral("{\"z\":1,\"t\":\"playlist\",\"url\":\"http://a\"}"));
        QVERIFY(parsed);
        QCOMPARE(parsed->type, QStringLiteral("playlist"));
        QCOMPARE(parsed->text("url"), QStringLiteral("http://a"));
        const QString payload = QStringLiteral("{\"z\":1,\"url\":\"http://a\"}");
        QCOMPARE(QString::fromStdString(parsed->payload.dump()), payload);
        // In turn: an empty type, a type that is no string, an array, text that is no JSON, and an
        // object without a type.
        for (const char* bad : { R"({"t":""})", R"({"t":3})", R"(["t"])", "not json", R"({"x":1})" })
            QVERIFY2(!RemoteMessage::parse(QString::fromUtf8(bad)), bad);
    }

    void framesAreBounded()
    {
        // The outer object counts as a level too: 1 + 65 makes 66 here and is refused, while the
        // limit case below reaches 1 + 63 = 64 and still reads.
        const QByteArray deep = QByteArray(65, '[') + QByteArray(65, ']');
        QCOMPARE(int(RemoteFrames::read("{\"a\":" + deep + "}").kind), int(RemoteFrames::FrameKind::tooDeep));
        // Brackets inside strings are text, not nesting.
        const QByteArray quoted = "{\"a\":\"" + QByteArray(200, '[') + "\\\"\"}";
        // The brackets are followed by an escaped quote and then the real closing one, so the
        // depth scan has to honour backslashes to find where the string ends.
        QCOMPARE(int(RemoteFrames::read(quoted).kind), int(RemoteFrames::FrameKind::object));
        const QByteArray limit = "{\"a\":" + QByteArray(63, '[') + QByteArray(63, ']') + "}";
        QCOMPARE(int(RemoteFrames::read(limit).kind), int(RemoteFrames::FrameKind::object));
        // Valid JSON that is not an object is ignored, as are bytes that are not UTF-8 such as ff.
        QCOMPARE(int(RemoteFrames::read("[1]").kind), int(RemoteFrames::FrameKind::ignored));
        QCOMPARE(int(RemoteFrames::read("{\"t\":\"\xff\"}").kind), int(RemoteFrames::FrameKind::ignored));
    }

    void pairingLinksReadBackAsTheyWereWritten()
    {
        // The secret's padding sign is written as %3D and spaces as plus signs, so the writer has
        // to escape a real plus in a name.
        QCOMPARE(pairingLinkText(QStringLiteral("192.168.1.20"), 47654, secret, QStringLiteral("Kelvora on PC")),
            QStringLiteral(
                "kelvora://pair?v=1&h=192.168.1.20&p=47654&s=oKGio6SlpqeoqaqrrK2ur7CxsrM%3D&n=Kelvora+on+PC"));
        // Names with characters of the link's own syntax, and percent signs that look like placeholders.
        const QString name = QStringLiteral("Living room & 100%3 + “TV”");
        const auto offer = parsePairingLink(pairingLinkText(QStringLiteral("10.0.0.2"), 47655, secret, name));
        QVERIFY(offer);
        QCOMPARE(offer->name, name);
        QCOMPARE(offer->secret, secret);
        QCOMPARE(offer->port, 47655);
        QCOMPARE(offer->host, QStringLiteral("10.0.0.2"));
    }

    void aChannelWithoutFreshNoncesSealsNothing()
    {
        FailingRandomSource random;
        RemoteChannel phone(sessionKey(), RemoteDirection::phoneToScreen, random);
        RemoteChannel screen(sessionKey(), RemoteDirection::screenToPhone, RandomSource::system());
        // Failure is switched on after the channel is built, so it is the draw made while sealing
        // that fails.
        random.failDrawsOf(nonceBytes);
        QCOMPARE(phone.seal(QStringLiteral("up")).has_value(), false);
        // The failed seal used no counter: the next one is the first the screen sees, and it opens.
        random.heal();
        const auto next = phone.seal(QStringLiteral("down"));
        QVERIFY(next);
        QCOMPARE(next->counter, quint64(1));
        QCOMPARE(screen.open(*next), QStringLiteral("down"));
    }
};

// The moc output is included at the end because the Q_OBJECT class is declared in this .cpp and
// not in a header.
QTEST_GUILESS_MAIN(TestRemoteProtocol)
#include "tst_RemoteProtocol.moc"
