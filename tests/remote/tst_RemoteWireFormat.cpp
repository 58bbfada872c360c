/*
 * Holds the code to the worked example in the protocol document. The example's "name = value"
 * lines are read once, then used in three ways: to recompute its derivations, to play the phone
 * against the real PairingHost, and to play the screen against the real RemoteClient. Random draws
 * are scripted with the example's values, so whole frames can be compared byte for byte. Each
 * value looked up through example() is noted, and cleanupTestCase uses these notes to find lines
 * of the document that no check has touched.
 */
#include "core/input/PairingLink.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "remote/client/RemoteClient.h"
#include "remote/host/PairingHost.h"
#include "remote/protocol/RemoteCrypto.h"
#include "remote/protocol/RemoteMessage.h"
#include "remote/protocol/SealedEnvelope.h"
#include "support/FakeClock.h"
#include "support/LoopbackPorts.h"
#include "support/ScriptedRandomSource.h"
#include "support/TaskWait.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace RemoteCrypto;

namespace {

// The "name = value" lines of the worked example in the wire format's document, as written there.
QMap<QString, QString> readExample()
{
    // The path comes from the build, so the test reads the document in the source tree wherever it
    // is started. A missing file or heading gives an empty map, which initTestCase reports.
    QFile file(QStringLiteral(KELVORA_SOURCE_DIR "/docs/remote-protocol.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // Searching with the line break in front finds the heading only at the start of a line.
    // Everything from there to the end of the document is read.
    const qsizetype start = text.indexOf(QStringLiteral("\n## Worked example"));
    if (start < 0)
        return {};
    QMap<QString, QString> values;
    bool inBlock = false;
    const QStringList lines = text.mid(start).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("```"))) {
            // Only a line that is exactly ```text opens a block, and any fence closes an open one.
            // A block in another language is skipped, since neither its first nor its last fence
            // turns inBlock on.
            inBlock = !inBlock && line == QStringLiteral("```text");
            continue;
        }
        const qsizetype equals = line.indexOf(QStringLiteral(" = "));
        // Splits at the first " = ", so a value may contain another one: "a = b = c" gives the
        // name "a" and the value "b = c". A name that occurs twice keeps its last value.
        if (inBlock && equals > 0)
            values.insert(line.left(equals), line.mid(equals + 3));
    }
    return values;
}

QByteArray hexOf(const QString& text)
{
    return QByteArray::fromHex(text.toLatin1());
}

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// Builds the bytes the tag covers without help from the code under test: direction byte, counter,
// nonce, ciphertext. Direction 2 with counter 1 starts 02 00 00 00 00 00 00 00 01.
QByteArray macInput(char direction, quint64 counter, const QByteArray& nonce, const QByteArray& ciphertext)
{
    QByteArray data(1, direction);
    // Starts at the top byte, so the counter is written big-endian in eight bytes whatever the
    // machine's own byte order.
    for (int shift = 56; shift >= 0; shift -= 8)
        data.append(char((counter >> shift) & 0xff));
    return data + nonce + ciphertext;
}

// A socket on the test's side of the exchange that keeps every text frame it receives.
struct RecordingSocket
{
    // Not owned; whoever created the socket deletes it.
    QWebSocket* socket = nullptr;
    QStringList frames;

    // The lambda holds this recorder's address, and the connection lasts as long as the socket, so
    // the recorder must not be moved while frames can arrive.
    void attach(QWebSocket* s)
    {
        socket = s;
        QObject::connect(s, &QWebSocket::textMessageReceived, s, [this](const QString& text) { frames.append(text); });
    }
    // The count is the total since attach and not the number of new frames, so callers ask for 1,
    // then 2, then 3.
    bool waitFor(qsizetype count)
    {
        return QTest::qWaitFor([&] { return frames.size() >= count; }, 15000);
    }
};

} // namespace

class TestRemoteWireFormat : public QObject
{
    Q_OBJECT

    QMap<QString, QString> m_example;
    // Every value the checks below compared with the document, and how many of the checks ran.
    QSet<QString> m_checked;
    // Raised in the last line of each check. A failed QCOMPARE or QVERIFY returns from the slot
    // before that, so only passed checks count.
    int m_checksRun = 0;

    // Looks a value up and notes it as checked. A name the document lacks gives an empty string,
    // so a renamed line shows up as a failed comparison.
    QString example(const QString& name)
    {
        m_checked.insert(name);
        return m_example.value(name);
    }
    QByteArray exampleBytes(const QString& name) { return hexOf(example(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        m_example = readExample();
        // Without this an empty map would let later checks run on empty inputs.
        QVERIFY2(m_example.size() > 20, "the worked example was not found in docs/remote-protocol.md");
    }

    // Every key, proof and byte layout of the example, computed with the code's own functions from the example's
    // fixed inputs.
    void theExamplesDerivationsAreWhatTheCodeComputes()
    {
        const QByteArray secret = exampleBytes(QStringLiteral("pairing secret"));
        const QByteArray cn = exampleBytes(QStringLiteral("client nonce cn"));
        const QByteArray hn = exampleBytes(QStringLiteral("host nonce hn"));
        QCOMPARE(pairingLinkText(QStringLiteral("192.168.1.20"), 47654, secret, QStringLiteral("Kelvora on PC")),
            example(QStringLiteral("pairing link")));

        // The salt is the client's nonce followed by the host's. The order matters, since swapping
        // them gives another key on one side.
        const QByteArray proofKey = hkdfSha256(pairLabel, cn + hn, secret);
        QCOMPARE(hex(proofKey), example(QStringLiteral("proof key")));
        const QByteArray clientProof = pairingProof(cn, hn, ProofRole::client, secret);
        const QByteArray hostProof = pairingProof(cn, hn, ProofRole::host, secret);
        QCOMPARE(encodeBase64Url(clientProof), example(QStringLiteral("client proof")));
        QCOMPARE(encodeBase64Url(hostProof), example(QStringLiteral("host proof")));
        // The proof messages as written are the ones the proofs sign.
        QCOMPARE(hmacSha256(proofKey, example(QStringLiteral("client proof message")).toUtf8()), clientProof);
        QCOMPARE(hmacSha256(proofKey, example(QStringLiteral("host proof message")).toUtf8()), hostProof);
        const QByteArray sessionKey = deriveSessionKey(cn, hn, secret);
        QCOMPARE(hex(sessionKey), example(QStringLiteral("session key")));

        RemoteMessage token;
        token.type = QStringLiteral("token");
        token.payload["token"] = encodeBase64Url(exampleBytes(QStringLiteral("device token"))).toStdString();
        // The message carries the token as base64url text, while the example lists the raw bytes
        // in hex.
        QCOMPARE(token.encode(), example(QStringLiteral("token message")));

        // directionByte repeats direction as the number the MAC input starts with, so that the
        // layout is checked against the document and not against the enum. keysShown is false
        // where the example leaves out the keys, keystream and ciphertext.
        struct Sealing
        {
            QString prefix;
            RemoteDirection direction;
            char directionByte;
            quint64 counter;
            bool keysShown;
        };
        // Each direction counts for itself: the token and the state both go to the phone and carry
        // 1 and 2, and the command going the other way starts at 1 again.
        for (const Sealing& sealing : { Sealing { QStringLiteral("token"), RemoteDirection::screenToPhone, 2, 1, true },
                 Sealing { QStringLiteral("command"), RemoteDirection::phoneToScreen, 1, 1, true },
                 Sealing { QStringLiteral("state"), RemoteDirection::screenToPhone, 2, 2, false } }) {
            const QString& p = sealing.prefix;
            const QByteArray nonce = exampleBytes(p + QStringLiteral(" envelope nonce"));
            const QString plaintext = example(p + QStringLiteral(" message"));
            const SealedEnvelope envelope
                = sealWithNonce(sessionKey, sealing.direction, sealing.counter, nonce, plaintext);
            // The layout ends with the ciphertext, so this comparison covers the state's
            // ciphertext too, although its own line is skipped below.
            const QByteArray layout = macInput(sealing.directionByte, sealing.counter, nonce, envelope.ciphertext);
            QCOMPARE(hex(layout), example(p + QStringLiteral(" MAC input")));
            QCOMPARE(hex(envelope.tag), example(p + QStringLiteral(" tag")));
            QCOMPARE(openEnvelope(sessionKey, sealing.direction, envelope), plaintext);
            if (!sealing.keysShown)
                continue;
            // Both keys use the envelope's nonce as salt and differ only in the label, so every
            // envelope has its own pair.
            const QByteArray encKey = hkdfSha256(encryptionLabel, nonce, sessionKey);
            const QByteArray macKey = hkdfSha256(macLabel, nonce, sessionKey);
            QCOMPARE(hex(encKey), example(p + QStringLiteral(" encryption key")));
            QCOMPARE(hex(macKey), example(p + QStringLiteral(" MAC key")));
            // The keystream's length is the plaintext's size in UTF-8 bytes; the QString's length
            // would be too short for a text with é.
            QCOMPARE(
                hex(keystream(encKey, nonce, plaintext.toUtf8().size())), example(p + QStringLiteral(" keystream")));
            QCOMPARE(hex(envelope.ciphertext), example(p + QStringLiteral(" ciphertext")));
            // The tag is the MAC of the layout as the document draws it.
            QCOMPARE(hmacSha256(macKey, layout), envelope.tag);
        }
        ++m_checksRun;
    }

    // The screen, given the example's random draws and sent the example's frames, answers with the example's frames
    // byte for byte.
    void theScreenSendsTheExamplesFrames()
    {
        // The values are queued in the order the exchange uses them: the secret for the offer, the
        // nonce for the challenge, the id and token for the new device, then one nonce per sealed
        // envelope. A change in the host's draws means a change here.
        ScriptedRandomSource random;
        for (const char* name : { "pairing secret", "host nonce hn", "device id bytes", "device token",
                 "token envelope nonce", "state envelope nonce" })
            random.queue(exampleBytes(QString::fromLatin1(name)));
        PreferenceStore preferences;
        PairingHost::Options options;
        options.firstPort = freeLoopbackPortRun(12);
        options.bindAddress = QHostAddress::LocalHost;
        // A fixed answer keeps the host independent of the network the machine happens to be on.
        options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        // The host gets only a pointer; random is declared first and so outlives it.
        options.random = &random;
        PairingHost host(preferences, options);
        QStringList commands;
        host.setCommandSink([&](const RemoteMessage& message) { commands.append(message.encode()); });
        const auto offer = host.openPairingWindow(QStringLiteral("Kelvora on PC"));
        QVERIFY(offer);
        QCOMPARE(offer->secret, exampleBytes(QStringLiteral("pairing secret")));

        QWebSocket phone;
        RecordingSocket recorded;
        recorded.attach(&phone);
        // The port is asked from the host, which gets only a first port to start from.
        phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.port())));
        // open() returns before the handshake is done, and a frame sent before the connection
        // stands would be lost.
        QVERIFY(QTest::qWaitFor([&] { return phone.state() == QAbstractSocket::ConnectedState; }, 15000));
        phone.sendTextMessage(example(QStringLiteral("hello frame")));
        QVERIFY(recorded.waitFor(1));
        QCOMPARE(recorded.frames.at(0), example(QStringLiteral("challenge frame")));
        phone.sendTextMessage(example(QStringLiteral("prove frame")));
        QVERIFY(recorded.waitFor(2));
        QCOMPARE(recorded.frames.at(1), example(QStringLiteral("paired frame")));
        QCOMPARE(host.devices().size(), 1);
        // The same id that the phone's check below expects to find in its saved screen.
        QCOMPARE(host.devices().first().id, QStringLiteral("QEFCQ0RFRkdISUpL"));

        phone.sendTextMessage(example(QStringLiteral("command frame")));
        QVERIFY(QTest::qWaitFor([&] { return !commands.isEmpty(); }, 15000));
        QCOMPARE(commands, QStringList { example(QStringLiteral("command message")) });
        // broadcastState takes only the payload, so the type has to come from the host for the
        // frame to match.
        const auto state = RemoteMessage::parse(example(QStringLiteral("state message")));
        QVERIFY(state);
        host.broadcastState(state->payload);
        QVERIFY(recorded.waitFor(3));
        QCOMPARE(recorded.frames.at(2), example(QStringLiteral("state frame")));

        // Replayed, the command is refused; the connection stays up.
        phone.sendTextMessage(example(QStringLiteral("command frame")));
        // A refused frame gives no sign to wait for, so the test allows a fixed time and then
        // checks that no second command came in.
        QTest::qWait(200);
        QCOMPARE(commands.size(), 1);
        QCOMPARE(phone.state(), QAbstractSocket::ConnectedState);
        // Every scripted value must have been used and nothing drawn beyond them; an extra draw
        // would mean that the exchange no longer follows the example.
        QVERIFY(random.allDrawn());
        QCOMPARE(random.unscriptedDraws(), 0);
        ++m_checksRun;
    }

    // The phone, given the example's random draws and answered with the example's frames, sends the example's
    // frames byte for byte and keeps the token the example hands over.
    void thePhoneSendsTheExamplesFrames()
    {
        // The client's three draws: its nonce and id for pairing, then the nonce for sealing the
        // one command it sends.
        ScriptedRandomSource random;
        for (const char* name : { "client nonce cn", "client id bytes", "command envelope nonce" })
            random.queue(exampleBytes(QString::fromLatin1(name)));
        QWebSocketServer screen(QStringLiteral("example screen"), QWebSocketServer::NonSecureMode);
        // Port 0 lets the system pick a free port, which is put into the offer below.
        QVERIFY(screen.listen(QHostAddress::LocalHost, 0));
        RecordingSocket recorded;
        QObject::connect(&screen, &QWebSocketServer::newConnection, &screen, [&] {
            QWebSocket* socket = screen.nextPendingConnection();
            socket->setParent(&screen); // the server hands its sockets over unowned
            // Attached before the answering lambda, so each frame is recorded before its answer
            // goes out.
            recorded.attach(socket);
            // Plays the screen with two canned answers. The handshake frames are plain JSON, so
            // their type can be found by text; sealed frames match neither test and are only
            // recorded.
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [&, socket](const QString& text) {
                // Read straight from the map and not through example(): sending a frame proves
                // nothing about it, so it must not count as checked here.
                if (text.contains(QStringLiteral("\"t\":\"hello\"")))
                    socket->sendTextMessage(m_example.value(QStringLiteral("challenge frame")));
                else if (text.contains(QStringLiteral("\"t\":\"prove\"")))
                    socket->sendTextMessage(m_example.value(QStringLiteral("paired frame")));
            });
        });

        PreferenceStore preferences;
        FakeClock clock;
        RemoteClient client(preferences, clock, random, RemoteClient::Limits {});
        const auto link = parsePairingLink(example(QStringLiteral("pairing link")));
        QVERIFY(link);
        // The example's link names an address and port that do not exist here. Only these two are
        // replaced; the secret must stay, or the proofs would not match the example.
        PairingOffer offer = *link;
        offer.host = QStringLiteral("127.0.0.1");
        offer.port = screen.serverPort();
        QVERIFY(waitForTask(client.pairWith(offer), 60000));
        QVERIFY(client.isConnected());
        QCOMPARE(recorded.frames.value(0), example(QStringLiteral("hello frame")));
        QCOMPARE(recorded.frames.value(1), example(QStringLiteral("prove frame")));
        // After pairing the client shows this name and not the one in the pairing link.
        QCOMPARE(client.screenName(), QStringLiteral("Linux PC"));
        const QList<SavedScreen> saved = client.loadSavedScreens();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().id, QStringLiteral("QEFCQ0RFRkdISUpL"));
        QCOMPARE(saved.first().token, exampleBytes(QStringLiteral("device token")));

        client.sendText(QStringLiteral("héllo"));
        // The third frame after hello and prove, and the first sealed one from the phone, so it
        // carries counter 1.
        QVERIFY(recorded.waitFor(3));
        QCOMPARE(recorded.frames.at(2), example(QStringLiteral("command frame")));
        // Carries counter 2, because the token took 1 in this direction; the client has to have
        // opened the token first.
        recorded.socket->sendTextMessage(example(QStringLiteral("state frame")));
        QVERIFY(QTest::qWaitFor([&] { return client.isPlaying(); }, 15000));
        QCOMPARE(client.nowPlayingTitle(), QStringLiteral("News"));
        QVERIFY(random.allDrawn());
        QCOMPARE(random.unscriptedDraws(), 0);
        ++m_checksRun;
    }

    // Nothing in the example goes unchecked (known once every check above has run and passed).
    void cleanupTestCase()
    {
        // If a check failed, or only some were selected to run, names would be missing for that
        // reason alone and this would report a second, misleading failure.
        if (m_checksRun < 3)
            return;
        // keys() returns a new list on each call, so it is kept in a variable: begin() and end()
        // must belong to the same list.
        const QStringList names = m_example.keys();
        const QSet<QString> written(names.begin(), names.end());
        // A line added to the example fails here until some check looks it up through example().
        QCOMPARE(written - m_checked, QSet<QString>());
    }
};

// Sockets, timers and the client's tasks need an event loop, but nothing here opens a window.
QTEST_GUILESS_MAIN(TestRemoteWireFormat)
#include "tst_RemoteWireFormat.moc"
