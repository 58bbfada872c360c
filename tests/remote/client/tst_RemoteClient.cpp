/*
 * Takes the phone's side of the remote protocol through its handshake, its session and its saved
 * data, against a scripted WebSocket peer on loopback and, in one test, against the real pairing
 * host. An attempt runs hello, challenge, prove, then paired or denied; the script decides each
 * reply, and the test reads the client's state and failure once the attempt is done. Attempts run
 * beside the test on the same event loop, so a test can move the fake clock or look at the frames
 * while one is under way. The client, clock and preferences are new for each test, while the
 * random source is shared and is healed before each one.
 */
#include "core/input/PairingLink.h"
#include "core/log/AppLog.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "remote/client/RemoteClient.h"
#include "remote/host/PairingHost.h"
#include "remote/protocol/RemoteCrypto.h"
#include "remote/protocol/RemoteMessage.h"
#include "support/FailingRandomSource.h"
#include "support/FakeClock.h"
#include "support/LoadedMachine.h"
#include "support/LoopbackPorts.h"
#include "support/TempAppFolders.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

// The data table stores its columns as QVariant, and these declarations let the two enums be kept
// there and fetched again. They have to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(RemoteConnectionState)
Q_DECLARE_METATYPE(RemoteFailure)

namespace {

// One repeated character makes values that are easy to tell apart and can be built again for a
// comparison.
QByteArray bytesOf(char fill, int size)
{
    return QByteArray(size, fill);
}

QString b64(const QByteArray& bytes)
{
    return RemoteCrypto::encodeBase64Url(bytes);
}

// A missing field or bad base64 gives an empty array, so the mistake surfaces as a failed size or
// proof comparison instead of a crash.
QByteArray unb64(const QJsonValue& value)
{
    return RemoteCrypto::decodeBase64Url(value.toString()).value_or(QByteArray());
}

// QJsonObject sorts its keys by name, so a frame does not leave in the order in which the test
// wrote its fields.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A screen that answers by script: each frame the phone sends is kept and handed to the script with the socket.
class FakeScreen : public QObject
{
public:
    using Script = std::function<void(FakeScreen&, const QJsonObject&)>;

    // Port 0 lets the system pick a free port, which port() then reports. The peer lives in the
    // test's own thread, so it accepts and answers only while the test runs the event loop in one
    // of its waits.
    explicit FakeScreen(Script script)
        : m_script(std::move(script))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            m_peer = m_server.nextPendingConnection();
            m_peer->setParent(this); // the server hands its sockets over unowned
            connect(m_peer, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                // Text that is not a JSON object becomes an empty one; it is still recorded, and
                // the script sees a frame without a type.
                const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
                received.append(object);
                // The nonce is kept before the script runs, because a script that calls
                // sendPaired() needs it for the proof.
                if (object.value(QStringLiteral("t")).toString() == QLatin1String("hello"))
                    clientNonce = unb64(object.value(QStringLiteral("cn")));
                m_script(*this, object);
            });
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    // There is no socket until the client has connected, so this is for scripts and for tests that
    // have already seen a frame arrive.
    void send(const QJsonObject& object) { m_peer->sendTextMessage(compact(object)); }
    // Closing takes a trip through the event loop, so tests wait for its effect rather than check
    // it on the next line.
    void closePeer() { m_peer->close(); }
    bool peerOpen() const { return m_peer && m_peer->state() == QAbstractSocket::ConnectedState; }

    // The pairing flag says whether the screen's pairing window is open. The nonce is fixed, which
    // lets a test work out the expected proof for itself.
    void sendChallenge(bool pairing, int version = 1)
    {
        send({ { "t", "challenge" }, { "hn", b64(hostNonce) }, { "v", version }, { "pairing", pairing } });
    }
    // A paired reply whose proof is made with secret (the real one, or another for an impostor).
    void sendPaired(const QByteArray& secret)
    {
        // Made for the host role; the client's own proof covers the same two nonces and secret but
        // is made for the client role.
        send({ { "t", "paired" },
            { "hp", b64(RemoteCrypto::pairingProof(clientNonce, hostNonce, RemoteCrypto::ProofRole::host, secret)) },
            { "name", "Fake screen" } });
    }
    // Looks at the frames received so far, so a false answer means something only once the attempt
    // is over.
    bool sawType(const QString& type) const
    {
        return std::any_of(received.begin(), received.end(),
            [&](const QJsonObject& object) { return object.value(QStringLiteral("t")).toString() == type; });
    }

    QList<QJsonObject> received;
    QByteArray clientNonce;
    QByteArray hostNonce = bytesOf('h', 16);

private:
    Script m_script;
    QWebSocketServer m_server { QStringLiteral("fake screen"), QWebSocketServer::NonSecureMode };
    // Null before the first connection and again after the socket is deleted, which is why
    // peerOpen() checks it first.
    QPointer<QWebSocket> m_peer;
};

// Both ends use this one: start() hands it to the client by default, and scripts prove themselves
// with it.
const QByteArray theSecret = bytesOf('s', 20);

// Runs an attempt beside the test so the test can move the fake clock while it waits.
struct RunningAttempt
{
    // Kept apart from result because false there is both the starting value and the outcome of a
    // failed attempt.
    bool done = false;
    bool result = false;
    QCoro::Task<> task;
};

} // namespace

class TestRemoteClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempAppFolders> m_folders;
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<FakeClock> m_clock;
    FailingRandomSource m_random;
    // Built on the preferences, clock and random source above, so it is declared after them and
    // has to go before them.
    std::unique_ptr<RemoteClient> m_client;

    // Begins an attempt and returns while it is still under way. The coroutine writes into the
    // returned object, so the caller has to hold on to it until done is true.
    std::unique_ptr<RunningAttempt> start(std::optional<QString> id, quint16 port, QByteArray secret = theSecret)
    {
        auto running = std::make_unique<RunningAttempt>();
        RunningAttempt* raw = running.get();
        // The coroutine gets the raw address, which stays the same when the unique_ptr is moved to
        // the caller. The id and secret are parameters, so the coroutine keeps its own copies.
        running->task = [](RemoteClient* client, RunningAttempt* into, std::optional<QString> id, quint16 port,
                            QByteArray secret) -> QCoro::Task<> {
            into->result = co_await client->connectToScreen(
                id, QStringLiteral("127.0.0.1"), QStringLiteral("Given name"), port, secret);
            // Set last, so whoever sees done can read result.
            into->done = true;
        }(m_client.get(), raw, std::move(id), port, std::move(secret));
        return running;
    }

private Q_SLOTS:
    // The client gets default limits, and the eight-second timeout test counts on them.
    void init()
    {
        m_folders = std::make_unique<TempAppFolders>();
        m_preferences = m_folders->openPreferences();
        m_clock = std::make_unique<FakeClock>();
        m_random.heal();
        m_client = std::make_unique<RemoteClient>(*m_preferences, *m_clock, m_random, RemoteClient::Limits {});
    }

    // The client goes before what it uses. The folders stay until the next init() replaces them,
    // by which time the preferences kept in them are closed.
    void cleanup()
    {
        m_client.reset();
        m_clock.reset();
        m_preferences.reset();
    }

    // The answer column is a tag for the script in the test below. A tag without a branch of its
    // own takes the ordinary path, so challenge-closed and v2 can still end in a good proof.
    void eachScreenAnswerEndsInItsState_data()
    {
        QTest::addColumn<bool>("reconnecting");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<RemoteConnectionState>("state");
        QTest::addColumn<RemoteFailure>("failure");
        QTest::addColumn<bool>("proveSent");

        using S = RemoteConnectionState;
        using F = RemoteFailure;
        // This row and the next get the same challenge with the window flag off. Without a saved
        // id the client gives up before it proves anything; with one it goes on and connects.
        QTest::newRow("window closed") << false << "challenge-closed" << S::failed << F::screenNotPairing << false;
        QTest::newRow("saved screen ignores the window flag")
            << true << "challenge-closed" << S::connected << F::none << true;
        QTest::newRow("not_pairing") << false << "not_pairing" << S::failed << F::screenNotPairing << true;
        QTest::newRow("bad_proof") << false << "bad_proof" << S::failed << F::rejected << true;
        // Ends as rejected, just like bad_proof above; proveSent separates the two, since without
        // the screen's nonce there is nothing to make a proof from.
        QTest::newRow("challenge without a nonce") << false << "no-hn" << S::failed << F::rejected << false;
        QTest::newRow("impostor") << false << "impostor" << S::failed << F::impostor << true;
        // A missing proof counts the same as a wrong one: the screen has not shown that it knows
        // the secret.
        QTest::newRow("paired without a proof") << false << "no-hp" << S::failed << F::impostor << true;
        QTest::newRow("newer protocol version") << false << "v2" << S::connected << F::none << true;
        QTest::newRow("closed before an answer") << false << "close" << S::failed << F::unreachable << false;
    }

    void eachScreenAnswerEndsInItsState()
    {
        QFETCH(bool, reconnecting);
        QFETCH(QString, answer);
        QFETCH(RemoteConnectionState, state);
        QFETCH(RemoteFailure, failure);
        QFETCH(bool, proveSent);

        FakeScreen screen([&](FakeScreen& fake, const QJsonObject& frame) {
            const QString type = frame.value(QStringLiteral("t")).toString();
            // Answers that cut the exchange short are played here. The rest get a challenge and
            // part ways only when the prove arrives.
            if (type == QLatin1String("hello")) {
                if (answer == QLatin1String("close"))
                    fake.closePeer();
                else if (answer == QLatin1String("no-hn"))
                    fake.send({ { "t", "challenge" }, { "v", 1 }, { "pairing", true } });
                else
                    fake.sendChallenge(answer != QLatin1String("challenge-closed"), answer == "v2" ? 2 : 1);
            } else if (type == QLatin1String("prove")) {
                // For these two rows the tag is also the reason sent in the frame, so renaming it
                // would change what is tested.
                if (answer == QLatin1String("not_pairing") || answer == QLatin1String("bad_proof"))
                    fake.send({ { "t", "denied" }, { "reason", answer } });
                else if (answer == QLatin1String("impostor"))
                    fake.sendPaired(bytesOf('x', 20));
                else if (answer == QLatin1String("no-hp"))
                    fake.send({ { "t", "paired" }, { "name", "Fake screen" } });
                else
                    fake.sendPaired(theSecret);
            }
        });
        // An id makes this a return to a known screen, and no id makes it a first pairing.
        const auto running = start(
            reconnecting ? std::optional<QString>(QStringLiteral("device-id-12")) : std::nullopt, screen.port());
        // The fake clock stands still here, so the client's own timeout cannot fire and the
        // outcome has to come from the screen's answer. The ten seconds are real time.
        QTRY_VERIFY_WITH_TIMEOUT(running->done, 10000);

        QCOMPARE(m_client->state(), state);
        QCOMPARE(m_client->failure(), failure);
        QCOMPARE(running->result, state == RemoteConnectionState::connected);
        QCOMPARE(m_client->isConnected(), state == RemoteConnectionState::connected);
        QCOMPARE(screen.sawType(QStringLiteral("prove")), proveSent);
        // A failed attempt closes its socket; no attempt here saves a screen (no token was handed over).
        if (state == RemoteConnectionState::failed)
            QTRY_VERIFY(!screen.peerOpen());
        QVERIFY(m_client->loadSavedScreens().isEmpty());
        // The name in the paired frame wins over the "Given name" that start() passed in.
        if (state == RemoteConnectionState::connected)
            QCOMPARE(m_client->screenName(), QStringLiteral("Fake screen"));
    }

    void theHelloCarriesNonceDeviceAndClientIdAndTheProveTheSavedId()
    {
        // The script leaves the prove unanswered, which keeps the attempt open while both frames
        // are examined. The window flag is off, yet the saved id still makes the client prove
        // itself.
        FakeScreen screen([](FakeScreen& fake, const QJsonObject& frame) {
            if (frame.value(QStringLiteral("t")).toString() == QLatin1String("hello"))
                fake.sendChallenge(false);
        });
        const auto running = start(QStringLiteral("device-id-12"), screen.port());
        QTRY_COMPARE(screen.received.size(), 2);
        const QJsonObject hello = screen.received.at(0);
        // The five are t, v, cn, dev and cid, so a field added to the hello fails here.
        QCOMPARE(hello.keys().size(), 5);
        QCOMPARE(hello.value(QStringLiteral("v")).toInt(), 1);
        QCOMPARE(screen.clientNonce.size(), 16);
        // The device name follows the platform, so this expects a Linux machine.
        QCOMPARE(hello.value(QStringLiteral("dev")).toString(), QStringLiteral("Linux PC"));
        QCOMPARE(hello.value(QStringLiteral("cid")).toString(), m_client->clientId());
        const QJsonObject prove = screen.received.at(1);
        QCOMPARE(prove.value(QStringLiteral("id")).toString(), QStringLiteral("device-id-12"));
        // Worked out again from the nonce that really arrived, which ties the proof to this
        // exchange.
        QCOMPARE(unb64(prove.value(QStringLiteral("p"))),
            RemoteCrypto::pairingProof(
                screen.clientNonce, screen.hostNonce, RemoteCrypto::ProofRole::client, theSecret));
        // Lets the attempt run into its timeout, so that the coroutine has finished with running
        // before it is destroyed.
        m_clock->advance(8s);
        QTRY_VERIFY(running->done);
    }

    void aScreenThatNeverAnswersTimesOutAfterEightSeconds()
    {
        FakeScreen screen([](FakeScreen&, const QJsonObject&) {});
        const auto running = start(std::nullopt, screen.port());
        // The clock has not moved yet, so the deadline falls at 8000 ms wherever in the handshake
        // the wait began.
        QTRY_VERIFY(screen.sawType(QStringLiteral("hello")));
        m_clock->advance(7999ms);
        // Real time for the event loop, so that a timeout coming too early would have the chance
        // to show itself before the check.
        QTest::qWait(50);
        QVERIFY(!running->done);
        QCOMPARE(m_client->state(), RemoteConnectionState::pairing);
        // 7999 + 1 = 8000 ms, the first moment at which the attempt may give up.
        m_clock->advance(1ms);
        QTRY_VERIFY(running->done);
        QVERIFY(!running->result);
        QCOMPARE(m_client->state(), RemoteConnectionState::failed);
        QCOMPARE(m_client->failure(), RemoteFailure::timeout);
    }

    void nothingListeningIsUnreachable()
    {
        const auto running = start(std::nullopt, closedLoopbackPort());
        // A refused connection ends the attempt without the clock moving, which sets unreachable
        // apart from timeout.
        QTRY_VERIFY_WITH_TIMEOUT(running->done, 10000);
        QCOMPARE(m_client->state(), RemoteConnectionState::failed);
        QCOMPARE(m_client->failure(), RemoteFailure::unreachable);
    }

    void aSessionWhoseSocketClosesFailsAsUnreachable()
    {
        FakeScreen screen([](FakeScreen& fake, const QJsonObject& frame) {
            const QString type = frame.value(QStringLiteral("t")).toString();
            if (type == QLatin1String("hello"))
                fake.sendChallenge(true);
            else if (type == QLatin1String("prove"))
                fake.sendPaired(theSecret);
        });
        const auto running = start(std::nullopt, screen.port());
        QTRY_VERIFY(running->done);
        QVERIFY(m_client->isConnected());
        // The same failure as for a screen that was never reached, but now from a working session.
        // The screen's name has to go as well, so that nothing still presents it as connected.
        screen.closePeer();
        QTRY_COMPARE(m_client->state(), RemoteConnectionState::failed);
        QCOMPARE(m_client->failure(), RemoteFailure::unreachable);
        QVERIFY(!m_client->isConnected());
        QVERIFY(!m_client->screenName());
    }

    // The whole exchange against the real screen side: the token arrives sealed and is saved, commands reach the
    // screen, its state reaches the phone, and the saved token reconnects.
    void pairsWithARealScreenThenReconnectsWithTheSavedToken()
    {
        quint16 firstPort = 0;
        {
            // Borrows a free port from the system and lets go of it at the end of the block,
            // before the host needs to bind it.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            firstPort = probe.serverPort();
        }
        PairingHost::Options options;
        options.firstPort = firstPort;
        options.bindAddress = QHostAddress::LocalHost;
        // Puts loopback in the pairing link in place of a network address, so the phone connects
        // to this machine.
        options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        // The host has its own store, so its list of devices and the phone's list of screens can
        // agree only through what went over the wire. It is declared before the host, which uses
        // it to the end.
        auto hostPreferences = std::make_unique<PreferenceStore>();
        PairingHost host(*hostPreferences, options);
        QStringList commands;
        host.setCommandSink([&](const RemoteMessage& message) { commands.append(message.encode()); });
        const auto offer = host.openPairingWindow(QStringLiteral("Kelvora on PC"));
        QVERIFY(offer);
        // The phone starts from the link text alone, so this also covers writing the link and
        // reading it back.
        const auto read = parsePairingLink(PairingHost::linkOf(*offer));
        QVERIFY(read);

        QVERIFY(waitForResult(m_client->pairWith(*read)));
        QCOMPARE(m_client->state(), RemoteConnectionState::connected);
        const auto saved = m_client->loadSavedScreens();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().host, QStringLiteral("127.0.0.1"));
        // Compared with the port in use, not with firstPort, so the check holds whichever port the
        // host settled on.
        QCOMPARE(saved.first().port, int(host.port()));
        QCOMPARE(saved.first().name, QStringLiteral("Kelvora on PC"));
        QCOMPARE(saved.first().token, host.devices().first().token);
        QCOMPARE(saved.first().id, host.devices().first().id);

        m_client->sendCommand(QStringLiteral("up"));
        m_client->sendText(QStringLiteral("news"));
        m_client->sendPlaylist(QStringLiteral("http://127.0.0.1/list.m3u"), std::nullopt, QStringLiteral("pw"));
        // The sink keeps each message in its encoded form, so this checks order and exact fields.
        // The playlist argument given as nullopt is left out of the JSON altogether, not sent as
        // null or empty.
        QTRY_COMPARE(commands,
            QStringList({ QStringLiteral("{\"t\":\"up\"}"), QStringLiteral("{\"t\":\"text\",\"text\":\"news\"}"),
                QStringLiteral("{\"t\":\"playlist\",\"url\":\"http://127.0.0.1/list.m3u\",\"password\":\"pw\"}") }));

        host.broadcastState(nlohmann::ordered_json { { "playing", true }, { "title", "Evening news" } });
        QTRY_VERIFY(m_client->isPlaying());
        QCOMPARE(m_client->nowPlayingTitle(), QStringLiteral("Evening news"));

        // Leaving on purpose ends in idle, not failed, and clears what was playing. The saved
        // screen stays, ready for the reconnect.
        m_client->disconnectFromScreen();
        QCOMPARE(m_client->state(), RemoteConnectionState::idle);
        QVERIFY(!m_client->isPlaying());
        // The window closed with the first pairing: only the token gets this phone back in.
        QVERIFY(waitForResult(m_client->reconnect(saved.first())));
        QVERIFY(m_client->isConnected());
        // The reconnect did not add a second entry for the same screen.
        QCOMPARE(m_client->loadSavedScreens().size(), 1);
    }

    // The phone draws its nonce, its client id and each envelope's nonce; a draw that fails ends what needed it and
    // never sends weaker bytes.
    void aRandomSourceThatFailsSendsNothingItWouldHaveSecured()
    {
        FakeScreen screen([](FakeScreen& fake, const QJsonObject& frame) {
            const QString type = frame.value(QStringLiteral("t")).toString();
            if (type == QLatin1String("hello"))
                fake.sendChallenge(true);
            else if (type == QLatin1String("prove"))
                fake.sendPaired(theSecret);
        });
        m_random.failDrawsOf(RemoteCrypto::nonceBytes);
        m_random.failDrawsOf(RemoteCrypto::idBytes);
        const auto aborted = start(std::nullopt, screen.port());
        QTRY_VERIFY(aborted->done);
        QVERIFY(!aborted->result);
        QCOMPARE(m_client->state(), RemoteConnectionState::failed);
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[remote] random source failed — pairing aborted")));
        // With the draw failing, the id stays empty and nothing is stored, so a later call can
        // still make a proper one.
        QCOMPARE(m_client->clientId(), QString());
        QVERIFY(!m_preferences->contains(PreferenceKeys::remoteClientId.key()));
        // Real time in which a frame sent by mistake would still arrive, so the empty list below
        // means something.
        QTest::qWait(100);
        QVERIFY(screen.received.isEmpty());

        m_random.heal();
        // The same client is used again, which shows that an aborted attempt does not spoil the
        // next one.
        const auto paired = start(std::nullopt, screen.port());
        QTRY_VERIFY(paired->done);
        QVERIFY(m_client->isConnected());
        // The session is already up, so what fails now is the nonce that seals a single command;
        // the command is dropped and the connection stays usable.
        m_random.failDrawsOf(RemoteCrypto::nonceBytes);
        m_client->sendCommand(QStringLiteral("up"));
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("send failed: the command could not be sealed")));
        m_random.heal();
        m_client->sendCommand(QStringLiteral("down"));
        // The three are hello, prove and the sealed "down". The aborted attempt and the failed
        // "up" added none.
        QTRY_COMPARE(screen.received.size(), 3);
        // Only the command sealed with a fresh nonce left the phone, as the first of its session.
        QCOMPARE(screen.received.last().value(QStringLiteral("q")).toInt(), 1);
    }

    void savedScreensAreKeyedByHostAndPortNewestLast()
    {
        const SavedScreen a { QStringLiteral("10.0.0.2"), 47654, QStringLiteral("A"), QStringLiteral("id-a"),
            bytesOf('a', 32) };
        const SavedScreen b { QStringLiteral("10.0.0.3"), 47654, QStringLiteral("B"), QStringLiteral("id-b"),
            bytesOf('b', 32) };
        // Same host and port with a new name. The list goes from A to A, B and then to B, A
        // renamed: the old entry is taken out and the new one goes to the end.
        SavedScreen aAgain = a;
        aAgain.name = QStringLiteral("A renamed");
        m_client->saveScreen(a);
        m_client->saveScreen(b);
        m_client->saveScreen(aAgain);
        auto screens = m_client->loadSavedScreens();
        QCOMPARE(screens.size(), 2);
        QCOMPARE(screens.at(0).name, QStringLiteral("B"));
        QCOMPARE(screens.at(1).name, QStringLiteral("A renamed"));
        QCOMPARE(screens.at(1).token, bytesOf('a', 32));
        m_client->forgetScreen(b);
        QCOMPARE(m_client->loadSavedScreens().size(), 1);
    }

    void storedScreensReadWithTheirDefaults()
    {
        const QString token = b64(bytesOf('t', 32));
        // Of four entries only the first is usable, and it lacks a port, a name and an id, so the
        // defaults show. The others have no token, a token that does not decode, and text that is
        // not JSON; each is dropped without costing the good one.
        m_preferences->setStringList(PreferenceKeys::remoteSavedScreens.key(),
            { QStringLiteral("{\"host\":\"10.0.0.9\",\"token\":\"%1\"}").arg(token),
                QStringLiteral("{\"host\":\"10.0.0.8\",\"port\":1234,\"name\":\"No token\"}"),
                QStringLiteral("{\"host\":\"10.0.0.7\",\"token\":\"not base64\"}"), QStringLiteral("not json") });
        const auto screens = m_client->loadSavedScreens();
        QCOMPARE(screens.size(), 1);
        QCOMPARE(screens.first().port, 47654);
        QCOMPARE(screens.first().name, QStringLiteral("Screen"));
        QCOMPARE(screens.first().id, QString());
    }

    void theClientIdIsKeptFromTwelveCharacters_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        // The empty value means that nothing is stored at all, not that an empty string is.
        QTest::newRow("none") << QString() << false;
        QTest::newRow("11 characters") << QStringLiteral("abcdefghijk") << false;
        QTest::newRow("12 characters") << QStringLiteral("abcdefghijkl") << true;
    }

    void theClientIdIsKeptFromTwelveCharacters()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        if (!stored.isEmpty())
            m_preferences->setString(PreferenceKeys::remoteClientId.key(), stored);
        const QString id = m_client->clientId();
        // Eleven characters are too few, so a new id replaces them; twelve are enough and come
        // back unchanged.
        QCOMPARE(id == stored, kept);
        if (!kept)
            QCOMPARE(id.size(), 16);
        // A second call gives the same id, so a newly made one is kept rather than drawn again
        // each time.
        QCOMPARE(m_client->clientId(), id);
    }

private:
    // Runs the event loop until the task ends, which a plain wait could not do, since the sockets
    // and coroutines need that loop to move on. False means either that the task said no or that
    // time ran out.
    static bool waitForResult(QCoro::Task<bool> task)
    {
        bool done = false;
        bool result = false;
        auto runner = [](QCoro::Task<bool> inner, bool* into, bool* finished) -> QCoro::Task<> {
            *into = co_await std::move(inner);
            *finished = true;
        }(std::move(task), &result, &done);
        return QTest::qWaitFor([&] { return done; }, LoadedMachine::waitMs) && result;
    }
};

// Sockets and timers need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestRemoteClient)
#include "tst_RemoteClient.moc"
