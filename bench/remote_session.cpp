// The phone remote on loopback: the pairing round trip (hello to paired, by a known phone's token) and sealed
// commands per second through the screen's host, beside the same number of plain WebSocket echoes in the same run.
// Prints figures and asserts nothing about time.
#include "platform/PreferenceStore.h"
#include "platform/RandomSource.h"
#include "remote/host/PairingHost.h"
#include "remote/protocol/RemoteCrypto.h"
#include "remote/protocol/RemoteMessage.h"
#include "remote/protocol/SealedEnvelope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cstdio>
#include <optional>

using nlohmann::ordered_json;

namespace {

// Sockets deliver only while the event loop runs, so the wait turns the loop itself instead of
// sleeping. Without WaitForMoreEvents, processEvents returns once nothing is pending; the 5 ms is
// a ceiling for one slice, not a step the measured times are rounded to.
template <typename Predicate> bool waitUntil(Predicate done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked afresh, so a condition met in the very last slice still counts as success.
    return done();
}

// Lets the system pick a free port, then tries that one and the eleven above it, such as 40000 to
// 40011. A run with a taken port is dropped for a new pick, up to 50 times; 0 means none was
// found.
quint16 freePortRun()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 first = probe.serverPort();
        probe.close();
        // The sum is an int, so it cannot wrap as a quint16 would. 65523 is the highest start that
        // passes, and the last port tried is then 65534.
        bool free = first + 12 <= 65535;
        for (int i = 0; i < 12 && free; ++i) {
            // Each trial server closes at the end of its turn, which leaves the port free again
            // for the host.
            QTcpServer server;
            free = server.listen(QHostAddress::LocalHost, quint16(first + i));
        }
        if (free)
            return first;
    }
    return 0;
}

// A phone over the shared protocol layer: hello, prove, then sealed commands.
struct Phone
{
    QWebSocket socket;
    // Frames stay here in order of arrival and are never removed, so a reply is found by its
    // position.
    QStringList frames;
    QByteArray clientNonce;
    std::optional<RemoteChannel> channel;

    Phone()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) { frames << text; });
    }

    bool connectTo(quint16 port)
    {
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }

    // The index is an absolute position in frames, not a count from the last call. A frame that
    // does not come within the time-out gives a null value.
    ordered_json next(qsizetype index)
    {
        waitUntil([&] { return frames.size() > index; });
        return frames.size() > index ? RemoteFrames::read(frames.at(index).toUtf8()).object : ordered_json();
    }

    // hello to paired; the reply.
    ordered_json pair(const QByteArray& secret, const QString& deviceId)
    {
        clientNonce = *RandomSource::system().secureRandomBytes(RemoteCrypto::nonceBytes);
        ordered_json hello { { "t", "hello" }, { "v", 1 },
            { "cn", RemoteCrypto::encodeBase64Url(clientNonce).toStdString() }, { "dev", "Bench" },
            { "cid", "bench" } };
        // Taken before anything is sent: the challenge will land at this position and the answer
        // to the proof one after it, 0 and 1 on a new connection.
        const qsizetype at = frames.size();
        socket.sendTextMessage(QString::fromUtf8(RemoteFrames::write(hello)));
        const ordered_json challenge = next(at);
        const QByteArray hostNonce
            = *RemoteCrypto::decodeBase64Url(QString::fromStdString(challenge.value("hn", std::string())));
        ordered_json prove { { "t", "prove" } };
        // A first pairing has no id yet and proves the window's secret; a known phone names itself
        // and proves its token instead.
        if (!deviceId.isEmpty())
            prove["id"] = deviceId.toStdString();
        prove["p"] = RemoteCrypto::encodeBase64Url(
            RemoteCrypto::pairingProof(clientNonce, hostNonce, RemoteCrypto::ProofRole::client, secret))
                         .toStdString();
        socket.sendTextMessage(QString::fromUtf8(RemoteFrames::write(prove)));
        const ordered_json paired = next(at + 1);
        // The key comes from both nonces and the secret, so it differs from one pairing to the
        // next. The channel is made whatever the reply says; judging the reply is left to the
        // caller.
        channel.emplace(RemoteCrypto::deriveSessionKey(clientNonce, hostNonce, secret), RemoteDirection::phoneToScreen,
            RandomSource::system());
        return paired;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pairings = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 200;
    const int commands = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 20000;

    PreferenceStore preferences;
    PairingHost::Options options;
    options.firstPort = freePortRun();
    options.bindAddress = QHostAddress::LocalHost;
    options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
    PairingHost host(preferences, options);
    int received = 0;
    host.setCommandSink([&received](const RemoteMessage&) { ++received; });
    const auto offer = host.openPairingWindow(QStringLiteral("Bench"));
    if (!offer) {
        std::printf("the host did not start\n");
        return 1;
    }

    // The first pairing through the window gives the token the later round trips use.
    Phone first;
    first.connectTo(host.port());
    const ordered_json paired = first.pair(offer->secret, QString());
    const QString deviceId = QString::fromStdString(paired.value("id", std::string()));
    // Each step runs only if the one before gave a value, so the single test of token below covers
    // the whole chain.
    const auto sealed = SealedEnvelope::fromJson(paired.value("sealed", ordered_json::object()));
    const auto credentials = sealed ? first.channel->open(*sealed) : std::nullopt;
    const auto message = credentials ? RemoteMessage::parse(*credentials) : std::nullopt;
    const auto token = message ? RemoteCrypto::decodeBase64Url(message->text("token")) : std::nullopt;
    if (!token) {
        std::printf("the first pairing failed\n");
        return 1;
    }

    QElapsedTimer timer;
    qint64 pairingNs = 0;
    for (int i = 0; i < pairings; ++i) {
        Phone phone;
        phone.connectTo(host.port());
        // Started after the connection is up, so the WebSocket handshake stays out of the figure;
        // the nonces, proofs and key derivation are in it.
        timer.start();
        const ordered_json reply = phone.pair(*token, deviceId);
        pairingNs += timer.nsecsElapsed();
        if (reply.value("t", std::string()) != "paired") {
            std::printf("a pairing was refused\n");
            return 1;
        }
        phone.socket.close();
    }
    std::printf(
        "pairing round trip (hello -> paired): %.3f ms over %d pairings\n", pairingNs / 1e6 / pairings, pairings);

    // Sealed commands through the host, each opened and handed on.
    const QString up = QStringLiteral(R"({"t":"up"})");
    // The clock covers sealing and sending as well as the wait until the host's sink has counted
    // the commands.
    timer.start();
    for (int i = 0; i < commands; ++i)
        first.socket.sendTextMessage(QString::fromUtf8(RemoteFrames::write(first.channel->seal(up)->toJson())));
    // After a time-out the rate rests on what did arrive: 15000 commands in 60 s print as 250 per
    // second.
    waitUntil([&] { return received >= commands; });
    const double sealedSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("sealed commands: %.0f per second (%d of %d arrived)\n", received / sealedSeconds, received, commands);

    // The anchor: plain text frames echoed by a bare WebSocket server on loopback.
    QWebSocketServer echo(QStringLiteral("echo"), QWebSocketServer::NonSecureMode);
    echo.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&echo, &QWebSocketServer::newConnection, [&echo] {
        QWebSocket* socket = echo.nextPendingConnection();
        // The socket is also the context object, so the connection ends with the socket its lambda
        // uses.
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
            [socket](const QString& text) { socket->sendTextMessage(text); });
    });
    QWebSocket client;
    int echoed = 0;
    // An echo counts after travelling both ways, while a sealed command counts once the host has
    // handed it on.
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&echoed](const QString&) { ++echoed; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(echo.serverPort())));
    waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; });
    timer.start();
    for (int i = 0; i < commands; ++i)
        client.sendTextMessage(up);
    waitUntil([&] { return echoed >= commands; });
    const double echoSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("plain echoes: %.0f per second (%d of %d returned)\n", echoed / echoSeconds, echoed, commands);
    std::printf("remote pairing_ms=%.3f sealed_per_s=%.0f echo_per_s=%.0f\n", pairingNs / 1e6 / pairings,
        received / sealedSeconds, echoed / echoSeconds);
    return 0;
}
