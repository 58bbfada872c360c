/*
 * Runs a PairingHost on loopback and plays its clients against it: TestPhone speaks the pairing
 * protocol, while raw sockets send half-finished or plain HTTP requests. A test opens a pairing
 * window, reads the secret out of the link, lets a phone say hello and prove that secret, then
 * looks at the replies, the stored records, the log and the commands handed on. Host and clients
 * share one thread, so a test must keep the event loop turning while it waits for an answer.
 * Preferences and first port outlive a restart of the host within a test, which is how
 * reconnecting by token is tested.
 */
#include "core/input/PairingLink.h"
#include "core/log/AppLog.h"
#include "platform/PreferenceKeys.h"
#include "remote/host/PairingHost.h"
#include "support/FailingRandomSource.h"
#include "support/LoopbackPorts.h"
#include "support/TempAppFolders.h"
#include "support/TestPhone.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The screen runs on this thread's event loop, so the request is sent and read without blocking it.
QByteArray rawRequest(quint16 port, const QByteArray& request)
{
    // The loop ends when the connection is closed or after 10 seconds, whichever comes first. A
    // refused connection also returns the socket to the unconnected state, so the caller then gets
    // an empty answer rather than a hang.
    QTcpSocket socket;
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    QDeadlineTimer deadline(10000);
    while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        QTest::qWait(10);
    // Picks up bytes still buffered when the loop stops, since the socket can be read after it has
    // disconnected.
    return answer + socket.readAll();
}

// A missing or non-text "t" gives an empty string, so the empty object that stands for "no reply"
// fails a comparison with a real type instead of crashing.
QString typeOf(const QJsonObject& object)
{
    return object.value(QStringLiteral("t")).toString();
}

} // namespace

// One instance serves all test functions, so whatever a test changes in the members must be put
// back by init() or cleanup(). The host is given a reference to the preferences and a pointer to
// the random source, and both must outlive it.
class TestPairingHost : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempAppFolders> m_folders;
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<PairingHost> m_host;
    // Declared after the host and therefore destroyed before it; cleanup() has to drop the host
    // first. It is shared by every host a test starts, so a failure switched on stays on across a
    // restart until heal().
    FailingRandomSource m_random;
    // One entry per command handed on, as the type alone ("up") or the type, a space and the text
    // ("text héllo"). A restart of the host does not clear it.
    QStringList m_commands;
    // Start of the run of free ports found by init(); 0 means none was found. It stays the same
    // for the whole test, so a restarted host looks in the same range.
    quint16 m_firstPort = 0;

    // The defaults are long enough that a test is not disturbed by a timeout; tests about expiry
    // or crowding pass their own values.
    PairingHost::Options options(std::chrono::milliseconds window = 180s, std::chrono::milliseconds prove = 10s)
    {
        PairingHost::Options options;
        options.firstPort = m_firstPort;
        options.bindAddress = QHostAddress::LocalHost;
        options.pairingWindow = window;
        options.proveTimeout = prove;
        // A fixed address keeps the offered link independent of the network the machine happens to
        // be on.
        options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        options.random = &m_random;
        return options;
    }

    // A (re)started host over the same preferences, recording the commands it hands on.
    void startHost(std::chrono::milliseconds window = 180s, std::chrono::milliseconds prove = 10s)
    {
        // The old host goes first because it was built on the preferences replaced in the next
        // step, and because it holds the port the new one should find free.
        m_host.reset();
        m_preferences = m_folders->openPreferences();
        m_host = std::make_unique<PairingHost>(*m_preferences, options(window, prove));
        // The sink writes into this object, which is fine as long as the host is dropped in
        // cleanup(), before the members go away.
        m_host->setCommandSink([this](const RemoteMessage& message) {
            QString entry = message.type;
            if (const auto text = message.text("text"))
                entry += QLatin1Char(' ') + *text;
            m_commands.append(entry);
        });
        // A failure here marks the test as failed but leaves only this helper, so a test body that
        // called it runs on.
        QVERIFY(m_host->start());
    }

    // The secret the QR code carries, read back from the link as a phone would.
    QByteArray openWindow()
    {
        // No offer means no secret. Callers get an empty array, which shows up as a wrong size or
        // a failed pairing further on.
        const auto offer = m_host->openPairingWindow(QStringLiteral("Kelvora on PC"));
        if (!offer)
            return {};
        const auto read = parsePairingLink(PairingHost::linkOf(*offer));
        // The port is compared too, so a link that points to another port counts as unreadable
        // even if its secret is intact.
        return read && read->port == m_host->port() ? read->secret : QByteArray();
    }

private Q_SLOTS:
    // Runs before each test function and before each row of a data-driven one, so every row starts
    // with new folders, no paired devices and a host of its own.
    void init()
    {
        m_folders = std::make_unique<TempAppFolders>();
        m_commands.clear();
        // Undoes a failure that an earlier test or row left switched on; without it the next host
        // could not draw its random bytes.
        m_random.heal();
        // Twelve ports in a row, the same number that the port range test occupies one by one.
        m_firstPort = freeLoopbackPortRun(12);
        QVERIFY(m_firstPort);
        startHost();
    }

    void cleanup()
    {
        // Host before preferences: it was handed a reference to the store and must not outlive it.
        m_host.reset();
        m_preferences.reset();
    }

    void aPhonePairsFromTheLinkAndReconnectsByTokenAfterARestart()
    {
        const QByteArray secret = openWindow();
        QCOMPARE(secret.size(), 20);
        TestPhone phone;
        QVERIFY(phone.connectTo(m_host->port()));
        // The challenge tells the phone whether a window is open: true here, false for the second
        // phone below, after the window has closed.
        QCOMPARE(phone.hello().value(QStringLiteral("pairing")).toBool(), true);
        const QJsonObject paired = phone.prove(secret);
        QCOMPARE(typeOf(paired), QStringLiteral("paired"));
        QVERIFY(phone.screenProofValid());
        QCOMPARE(phone.deviceId().size(), 16);
        QCOMPARE(phone.token().size(), 32);
        QCOMPARE(phone.screenName(), QStringLiteral("Test phone"));
        // The lasting token is never readable on the wire or in the log.
        const QString token = TestPhone::b64(phone.token());
        // Looks for the token's value and also for a "token" key, so a token sent in another
        // encoding under its own name would be caught as well.
        for (const QString& frame : phone.receivedFrames())
            QVERIFY2(!frame.contains(token) && !frame.contains(QStringLiteral("\"token\"")), qPrintable(frame));
        QVERIFY(!AppLog::memoryText().contains(token));
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[remote] paired with Test phone")));
        // The record was stored before the reply.
        QCOMPARE(m_preferences->stringListOr(PreferenceKeys::remotePairedDevices.key()).size(), 1);

        phone.sendCommand(QStringLiteral("text"), { { QStringLiteral("text"), QStringLiteral("héllo") } });
        // The command travels through the event loop, so the comparison is retried until it holds
        // or times out.
        QTRY_COMPARE(m_commands, QStringList { QStringLiteral("text héllo") });

        // The window closed with the pairing: a second phone scanning the same code is turned away.
        TestPhone second(QStringLiteral("Other"), QStringLiteral("cid-2"));
        QVERIFY(second.connectTo(m_host->port()));
        QCOMPARE(second.hello().value(QStringLiteral("pairing")).toBool(), false);
        QCOMPARE(second.prove(secret).value(QStringLiteral("reason")).toString(), QStringLiteral("not_pairing"));
        QVERIFY(second.waitClosed());

        // Both ends restart: the phone comes back with its id and token, and nothing new is issued.
        const QString deviceId = phone.deviceId();
        const QByteArray deviceToken = phone.token();
        phone.disconnectFromScreen();
        startHost();
        TestPhone again;
        QVERIFY(again.connectTo(m_host->port()));
        // The same call as a first pairing, with the stored token in place of the QR secret and
        // the device id to say which record it belongs to.
        QVERIFY(again.pair(deviceToken, deviceId));
        QVERIFY(!again.receivedFrames().last().contains(QStringLiteral("\"id\"")));
        again.sendCommand(QStringLiteral("up"));
        // Two, because the list carries over the restart: "text héllo" from the first session and
        // "up" from this one.
        QTRY_COMPARE(m_commands.size(), 2);
        QCOMPARE(m_commands.last(), QStringLiteral("up"));
        QCOMPARE(m_host->devices().size(), 1);
    }

    // Rows with "not_pairing" expect exactly one refusal before the socket closes. Rows with an
    // empty reply break the protocol itself and expect the connection to end without a refusal.
    void attemptsWithoutAKnownSecretAreTurnedAway_data()
    {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<QString>("reply"); // "" when the screen closes without one
        QTest::newRow("no window open") << QStringLiteral("closed window") << QStringLiteral("not_pairing");
        QTest::newRow("window expired") << QStringLiteral("expired") << QStringLiteral("not_pairing");
        QTest::newRow("token never issued") << QStringLiteral("unknown id") << QStringLiteral("not_pairing");
        QTest::newRow("15-byte client nonce") << QStringLiteral("short nonce") << QString();
        QTest::newRow("prove before hello") << QStringLiteral("prove first") << QString();
        QTest::newRow("prove without proof") << QStringLiteral("no proof") << QString();
        QTest::newRow("other message before pairing") << QStringLiteral("command first") << QString();
        QTest::newRow("JSON nested 65 deep") << QStringLiteral("deep") << QString();
        QTest::newRow("10 MB frame") << QStringLiteral("huge") << QString();
    }

    void attemptsWithoutAKnownSecretAreTurnedAway()
    {
        QFETCH(QString, attempt);
        QFETCH(QString, reply);
        // A window of 300 ms can be waited out; the default of 180 s would outlast the test's
        // patience.
        if (attempt == QLatin1String("expired"))
            startHost(300ms);
        // Has the length of a real secret but was not issued, so the refusal cannot be put down to
        // its size.
        QByteArray secret = QByteArray(20, 'x');
        if (attempt == QLatin1String("expired")) {
            // Here the secret is the genuine one, which leaves the expired window as the only
            // reason to refuse it.
            secret = openWindow();
            QTRY_VERIFY(!m_host->isPairingWindowOpen());
        }
        TestPhone phone;
        QVERIFY(phone.connectTo(m_host->port()));
        if (attempt == QLatin1String("short nonce")) {
            phone.hello(QByteArray(15, 'n'));
        } else if (attempt == QLatin1String("prove first")) {
            phone.sendRaw(QStringLiteral(R"({"t":"prove","p":"AAAA"})"));
        } else if (attempt == QLatin1String("no proof")) {
            phone.hello();
            // A complete hello comes first, so this is the one silent row in which a challenge may
            // have been sent.
            phone.sendRaw(QStringLiteral(R"({"t":"prove"})"));
        } else if (attempt == QLatin1String("command first")) {
            phone.sendRaw(QStringLiteral(R"({"t":"up"})"));
        } else if (attempt == QLatin1String("deep")) {
            // The 65 brackets sit inside the outer object, and the text is otherwise well-formed
            // JSON, so depth is what sets it apart.
            phone.sendRaw(QStringLiteral("{\"t\":\"hello\",\"x\":") + QString(65, QLatin1Char('['))
                + QString(65, QLatin1Char(']')) + QLatin1Char('}'));
        } else if (attempt == QLatin1String("huge")) {
            phone.sendRaw(QStringLiteral("{\"t\":\"hello\",\"x\":\"") + QString(10 * 1024 * 1024, QLatin1Char('a'))
                + QStringLiteral("\"}"));
        } else {
            phone.hello();
            // The made-up id has 16 characters, the length of an issued one. The other rows that
            // end up here pass no id and so present their secret as a pairing code.
            phone.prove(
                secret, attempt == QLatin1String("unknown id") ? QStringLiteral("AAAAAAAAAAAAAAAA") : QString());
        }
        QVERIFY(phone.waitClosed());
        const QStringList replies = phone.receivedFrames().filter(QStringLiteral("denied"));
        if (reply.isEmpty()) {
            QVERIFY2(replies.isEmpty(), qPrintable(replies.join(QLatin1Char('\n'))));
            // Silence covers the challenge too: a malformed opening must not get the handshake
            // started. Only "no proof" got past hello.
            QVERIFY(phone.receivedFrames().filter(QStringLiteral("challenge")).isEmpty()
                || attempt == QLatin1String("no proof"));
        } else {
            QCOMPARE(replies.size(), 1);
            QVERIFY(replies.first().contains(reply));
        }
        // Holds for every row: however the attempt ended, no device was recorded and no command
        // was handed on.
        QVERIFY(m_host->devices().isEmpty());
        QVERIFY(m_commands.isEmpty());
    }

    // Two limits are told apart: three wrong proofs end a connection, five end the window. The
    // first part stays on one connection, the second spreads the attempts so that no connection
    // reaches its own limit.
    void wrongProofsAreLimitedPerConnectionAndPerWindow()
    {
        QByteArray secret = openWindow();
        const QByteArray wrong(20, 'w');
        // Three wrong proofs on one connection: each answered, then the socket closes.
        TestPhone stubborn;
        QVERIFY(stubborn.connectTo(m_host->port()));
        for (int i = 0; i < 3; ++i) {
            // Each attempt begins with a new hello, and so with a new challenge to prove against.
            stubborn.hello();
            QCOMPARE(stubborn.prove(wrong).value(QStringLiteral("reason")).toString(), QStringLiteral("bad_proof"));
        }
        QVERIFY(stubborn.waitClosed());

        // A fresh window survives four wrong proofs from four connections and closes silently at the fifth.
        secret = openWindow();
        std::vector<std::unique_ptr<TestPhone>> phones;
        for (int i = 0; i < 5; ++i) {
            phones.push_back(std::make_unique<TestPhone>());
            QVERIFY(phones.back()->connectTo(m_host->port()));
            phones.back()->hello();
            const QJsonObject answer = phones.back()->prove(wrong);
            // Phones 0 to 3 are told "bad_proof"; phone 4 brings the fifth wrong proof and gets no
            // reply, only a closed socket.
            if (i < 4) {
                QCOMPARE(answer.value(QStringLiteral("reason")).toString(), QStringLiteral("bad_proof"));
                // Refused, the phone hangs up (one address holds only a few unpaired places).
                phones.back()->disconnectFromScreen();
            } else {
                QVERIFY(answer.isEmpty());
            }
        }
        QVERIFY(phones.back()->waitClosed());
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("too many bad pairing attempts — window closed")));
        TestPhone late;
        QVERIFY(late.connectTo(m_host->port()));
        late.hello();
        // This proof uses the right secret, so the refusal shows that the window is really gone.
        QCOMPARE(late.prove(secret).value(QStringLiteral("reason")).toString(), QStringLiteral("not_pairing"));
        QVERIFY(m_host->devices().isEmpty());
    }

    // A dropped envelope leaves no reply to wait for. The test therefore sends the bad frames
    // between good commands and compares the exact list of what came through.
    void envelopesThatAreReplayedReorderedReflectedOrForgedAreDropped()
    {
        const QByteArray secret = openWindow();
        TestPhone phone;
        QVERIFY(phone.connectTo(m_host->port()));
        QVERIFY(phone.pair(secret));

        phone.sendCommand(QStringLiteral("up"));
        QTRY_COMPARE(m_commands.size(), 1);
        // Kept in its sealed form, so that the very same envelope can be sent a second time.
        const QJsonObject first = phone.lastEnvelope();
        // The same envelope again.
        phone.sendRaw(QString::fromUtf8(QJsonDocument(first).toJson(QJsonDocument::Compact)));
        // Two sealed out of order: the later one passes, the earlier one then comes too late.
        phone.sendCommand(QStringLiteral("left"));
        const QJsonObject left = phone.lastEnvelope();
        // Takes "up" out of the list, so the next comparison expects just "left" and "right"; a
        // replayed "up" handed on later would spoil it.
        m_commands.clear();
        phone.sendCommand(QStringLiteral("right"));
        QTRY_COMPARE(m_commands, QStringList({ QStringLiteral("left"), QStringLiteral("right") }));
        // "left" has been handed on once already, ahead of "right"; handing it on again would add
        // a third entry.
        phone.sendRaw(QString::fromUtf8(QJsonDocument(left).toJson(QJsonDocument::Compact)));
        // The screen's own state envelope sent back to it.
        m_host->broadcastState(nlohmann::ordered_json { { "playing", true }, { "title", "Zulu" } });
        const QJsonObject state = phone.nextState();
        QCOMPARE(state.value(QStringLiteral("title")).toString(), QStringLiteral("Zulu"));
        // The last frame received is the state envelope just read, returned unchanged.
        phone.sendRaw(phone.receivedFrames().last());
        // Garbage, a text frame that is no envelope, a binary frame.
        phone.sendRaw(QStringLiteral(R"({"n":"AAAA","c":"","t":"AAAA","q":99})"));
        phone.sendRaw(QStringLiteral("not json"));
        phone.socket().sendBinaryMessage("{}");
        // Still connected, and nothing more arrived than the two in order.
        phone.sendCommand(QStringLiteral("down"));
        QTRY_COMPARE(m_commands.size(), 3);
        QCOMPARE(m_commands, QStringList({ QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("down") }));
        QVERIFY(phone.isConnected());
    }

    // The size picks the draw that fails, the stage when failing starts. Both are needed because
    // 16 bytes are drawn twice: with "hello" the host nonce fails, with "prove" that one is
    // already drawn and the nonce of the sealed token fails.
    void aRandomSourceThatFailsAbortsThePairingAndKeepsNothing_data()
    {
        QTest::addColumn<QString>("stage"); // when the draws start failing
        QTest::addColumn<int>("size");
        QTest::newRow("pairing secret") << QStringLiteral("window") << 20;
        QTest::newRow("host nonce") << QStringLiteral("hello") << 16;
        QTest::newRow("device id") << QStringLiteral("prove") << 12;
        QTest::newRow("device token") << QStringLiteral("prove") << 32;
        QTest::newRow("nonce of the sealed token") << QStringLiteral("prove") << 16;
    }

    void aRandomSourceThatFailsAbortsThePairingAndKeepsNothing()
    {
        QFETCH(QString, stage);
        QFETCH(int, size);
        // Bound to the host that init() started; a restart within this test would leave the spy
        // watching a destroyed one.
        QSignalSpy announced(m_host.get(), &PairingHost::phonePaired);
        if (stage == QLatin1String("window")) {
            m_random.failDrawsOf(size);
            QCOMPARE(m_host->openPairingWindow(QStringLiteral("Kelvora on PC")).has_value(), false);
            QVERIFY(!m_host->isPairingWindowOpen());
            QVERIFY(AppLog::memoryText().contains(QStringLiteral("random source failed — pairing window not opened")));
            // Without a window there is no code to pair with, so the handshake below does not
            // apply to this row.
            return;
        }
        const QByteArray secret = openWindow();
        TestPhone phone;
        QVERIFY(phone.connectTo(m_host->port()));
        if (stage == QLatin1String("hello"))
            m_random.failDrawsOf(size);
        const QJsonObject challenge = phone.hello();
        if (stage == QLatin1String("prove")) {
            // Makes sure the handshake got as far as the challenge before draws begin to fail, so
            // the failure falls into the proving step.
            QCOMPARE(typeOf(challenge), QStringLiteral("challenge"));
            m_random.failDrawsOf(size);
            QCOMPARE(phone.prove(secret), QJsonObject());
        } else {
            QCOMPARE(challenge, QJsonObject());
        }
        // No reply, no record, no announcement: the phone learns nothing and the window stays open.
        QVERIFY(phone.waitClosed());
        // Shows that a draw of the chosen size was really attempted, so the missing reply comes
        // from the random source and not from something else.
        QVERIFY(m_random.failures() > 0);
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[remote] random source failed — pairing aborted")));
        QVERIFY(phone.receivedFrames().filter(QStringLiteral("paired")).isEmpty());
        QVERIFY(m_host->devices().isEmpty());
        QVERIFY(m_preferences->stringListOr(PreferenceKeys::remotePairedDevices.key()).isEmpty());
        QCOMPARE(announced.size(), 0);
        QVERIFY(m_host->isPairingWindowOpen());

        // Nothing of the failure lingers: with the source back, the same code pairs.
        m_random.heal();
        TestPhone again;
        QVERIFY(again.connectTo(m_host->port()));
        QVERIFY(again.pair(secret));
        QCOMPARE(again.token().size(), 32);
        QCOMPARE(m_host->devices().size(), 1);
        // One announcement in total, from the second attempt; the aborted one added none.
        QCOMPARE(announced.size(), 1);
    }

    void aSessionThatCannotSealEnds()
    {
        const QByteArray secret = openWindow();
        TestPhone phone;
        QVERIFY(phone.connectTo(m_host->port()));
        QVERIFY(phone.pair(secret));
        // Switched on only after pairing, which needs 16-byte draws itself. The state sent next
        // needs a fresh nonce, cannot be sealed, and costs the session its connection.
        m_random.failDrawsOf(16);
        m_host->broadcastState(nlohmann::ordered_json { { "playing", true }, { "title", "Zulu" } });
        QVERIFY(phone.waitClosed());
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("could not seal a message — connection closed")));
        QCOMPARE(m_host->connectionCount(), 0);
    }

    void strangersCannotCrowdOutAPairedPhone()
    {
        // Phones get 1.5 s to prove themselves, so the idle sockets can be seen both holding
        // places and losing them within the test.
        startHost(180s, 1500ms);
        const QByteArray secret = openWindow();
        TestPhone phone;
        QVERIFY(phone.connectTo(m_host->port()));
        QVERIFY(phone.pair(secret));

        // A web page in a browser always sends an Origin.
        TestPhone browser;
        QVERIFY(!browser.connectTo(m_host->port(), QStringLiteral("http://127.0.0.1")));

        std::vector<std::unique_ptr<QWebSocket>> idle;
        for (int i = 0; i < 100; ++i) {
            idle.push_back(std::make_unique<QWebSocket>());
            // Opening does not block; the connections are made while the event loop runs in the
            // wait below.
            idle.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(m_host->port())));
        }
        QTest::qWait(500);
        // Of 100 sockets at most 8 hold an unpaired place. The paired phone is not counted among
        // them, so its command still gets through.
        QVERIFY(m_host->unpairedConnectionCount() <= 8);
        phone.sendCommand(QStringLiteral("ok"));
        QTRY_COMPARE(m_commands, QStringList { QStringLiteral("ok") });
        // The ones let in are closed when they do not prove in time.
        QTRY_COMPARE_WITH_TIMEOUT(m_host->unpairedConnectionCount(), 0, 10000);
        QVERIFY(phone.isConnected());
        m_host->broadcastState(nlohmann::ordered_json { { "playing", false }, { "title", "" } });
        // The fallback is true, so a state without "playing" would fail here rather than pass for
        // false.
        QCOMPARE(phone.nextState().value(QStringLiteral("playing")).toBool(true), false);
    }

    // One host on the network opens many connections and finishes none: it may hold a share of the places, never
    // all of them, so a phone on another address still gets "/health" and pairs.
    void oneHostHoldingHalfSentRequestsLeavesRoomForOtherPhones()
    {
        // Longer than the test, so nothing the stranger holds is let go before the phone comes.
        startHost(180s, 120s);
        const QByteArray secret = openWindow();
        const QHostAddress stranger(QStringLiteral("127.0.0.2"));
        std::vector<std::unique_ptr<QTcpSocket>> held;
        // The kernel completes the connection and takes the bytes without the screen's event loop.
        const auto open = [&](const QByteArray& bytes) {
            held.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* socket = held.back().get();
            // Binding before connecting gives the socket its own source address, so the screen
            // sees these connections as coming from a different host than the phone below.
            if (!socket->bind(stranger))
                return false;
            socket->connectToHost(QHostAddress::LocalHost, m_host->port());
            if (!socket->waitForConnected(10000))
                return false;
            socket->write(bytes);
            return socket->waitForBytesWritten(10000);
        };
        // Twenty upgrades that never say hello, each answered before the next step.
        for (int i = 0; i < 20; ++i) {
            QVERIFY(open("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
            QTcpSocket* socket = held.back().get();
            // Either outcome will do, an answer or a closed socket. The wait also lets the screen
            // work through this upgrade before the next is sent.
            QTRY_VERIFY_WITH_TIMEOUT(
                socket->bytesAvailable() > 0 || socket->state() == QAbstractSocket::UnconnectedState, 15000);
        }
        // Twenty requests whose head never ends.
        for (int i = 0; i < 20; ++i)
            QVERIFY(open("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
        QTRY_VERIFY(m_host->unpairedConnectionCount(stranger) > 0);
        // The other crowding test allows up to 8 unpaired places overall; one address staying
        // below that leaves at least one for someone else.
        QVERIFY(m_host->unpairedConnectionCount(stranger) < 8);

        // This request and the phone after it do not bind to the stranger's address, so they are
        // not charged to its share.
        const QByteArray health = rawRequest(m_host->port(), "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY2(health.endsWith(R"({"app":"kelvora","v":1})"), health.constData());
        TestPhone phone;
        QVERIFY(phone.connectTo(m_host->port()));
        QVERIFY(phone.pair(secret));
        phone.sendCommand(QStringLiteral("ok"));
        QTRY_COMPARE(m_commands, QStringList { QStringLiteral("ok") });
    }

    void theStateReachesOnlyPairedPhones()
    {
        const QByteArray secret = openWindow();
        TestPhone paired;
        QVERIFY(paired.connectTo(m_host->port()));
        QVERIFY(paired.pair(secret));
        TestPhone unpaired(QStringLiteral("Stranger"), QString());
        QVERIFY(unpaired.connectTo(m_host->port()));
        // Says hello but does not prove, which leaves it connected and unpaired when the state
        // goes out.
        unpaired.hello();
        const qsizetype before = paired.receivedFrames().size();
        m_host->broadcastState(nlohmann::ordered_json { { "playing", true }, { "title", "Zulu" }, { "position", 3 } });
        const QJsonObject state = paired.nextState();
        QCOMPARE(state.value(QStringLiteral("position")).toInt(), 3);
        // Exactly one more frame: the broadcast reached the paired phone once.
        QCOMPARE(paired.receivedFrames().size(), before + 1);
        // Gives a state sent to the wrong phone time to arrive; without the wait the next check
        // could pass too early.
        QTest::qWait(200);
        QCOMPARE(unpaired.receivedFrames().size(), 1); // the challenge only
    }

    void aPhonePairingAgainReplacesItsRecord()
    {
        // Four pairings leave three records: the two with the id "same" share one, while a phone
        // without a client id cannot be recognised and gets a new record each time (1 + 2 = 3).
        for (const QString& clientId : { QStringLiteral("same"), QStringLiteral("same"), QString(), QString() }) {
            const QByteArray secret = openWindow();
            TestPhone phone(QStringLiteral("Phone"), clientId);
            QVERIFY(phone.connectTo(m_host->port()));
            QVERIFY(phone.pair(secret));
        }
        QCOMPARE(m_host->devices().size(), 3);
        // The second count comes from a new host, so it shows that the replacement reached the
        // stored preferences and not just memory.
        startHost();
        QCOMPARE(m_host->devices().size(), 3);

        // A forgotten phone is cut off and its token no longer opens the screen.
        const QString forgotten = m_host->devices().first().id;
        const QByteArray token = m_host->devices().first().token;
        TestPhone phone;
        QVERIFY(phone.connectTo(m_host->port()));
        QVERIFY(phone.pair(token, forgotten));
        m_host->forgetDevice(forgotten);
        QVERIFY(phone.waitClosed());
        TestPhone again;
        QVERIFY(again.connectTo(m_host->port()));
        again.hello();
        QCOMPARE(
            again.prove(token, forgotten).value(QStringLiteral("reason")).toString(), QStringLiteral("not_pairing"));
        // Three records less the forgotten one; the removal is stored as well.
        QCOMPARE(m_preferences->stringListOr(PreferenceKeys::remotePairedDevices.key()).size(), 2);
    }

    void theHealthCheckAnswersAnyMethodAndOtherPathsAreNotFound()
    {
        for (const QByteArray method : { "GET", "POST", "HEAD" }) {
            const QByteArray answer = rawRequest(m_host->port(), method + " /health HTTP/1.1\r\nHost: x\r\n\r\n");
            QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
            QVERIFY(answer.contains("Content-Type: application/json"));
            // The body must close the answer for HEAD too, so all three methods are held to the
            // same reply.
            QVERIFY(answer.endsWith(R"({"app":"kelvora","v":1})"));
        }
        // The phones' WebSocket connections use this path as well; without the upgrade headers it
        // is an ordinary request to an unknown page.
        QVERIFY(rawRequest(m_host->port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 404"));
    }

    void theServerTakesTheFirstFreePortOfItsRange()
    {
        // The host from init() sits on a port of the range and would keep the loop below from
        // taking it. The preferences stay, since the local host is built on them.
        m_host.reset();
        std::vector<std::unique_ptr<QTcpServer>> taken;
        for (int i = 0; i < 12; ++i) {
            taken.push_back(std::make_unique<QTcpServer>());
            QVERIFY(taken.back()->listen(QHostAddress::LocalHost, quint16(m_firstPort + i)));
        }
        PairingHost host(*m_preferences, options());
        QVERIFY(!host.start());
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("could not bind any port for the remote host")));
        // With no port bound there is nothing a link could point to, so no window is offered.
        QVERIFY(!host.openPairingWindow(QStringLiteral("Kelvora")));
        // Destroying a server frees its port. Offsets 0 to 3 stay taken and 4 to 11 become free,
        // so with a first port of 50000 the host must settle on 50004.
        taken.erase(taken.begin() + 4, taken.end());
        // The same object is started again, so a failed start must leave it able to try once more.
        QVERIFY(host.start());
        QCOMPARE(host.port(), quint16(m_firstPort + 4));
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("host listening on %1").arg(m_firstPort + 4)));
    }
};

// Runs the tests with an event loop but without a GUI, which sockets and timers do not need.
QTEST_GUILESS_MAIN(TestPairingHost)
#include "tst_PairingHost.moc"
