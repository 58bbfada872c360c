#include "casting/DeviceCastingServices.h"
#include "casting/DlnaCasting.h"
#include "casting/chromecast/ChromecastController.h"
#include "casting/dlna/DlnaController.h"
#include "casting/relay/CastRelayServer.h"
#include "core/log/AppLog.h"
#include "platform/http/HttpClient.h"
#include "support/FakeDlnaRenderer.h"
#include "support/ScriptedCastReceiver.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr int castTimeoutMs = 60000;

// The status a TV at 127.0.0.1 gets for a relay URL (0 when the connection ends without one).
int statusFor(const QString& relayUrl)
{
    const QUrl url(relayUrl);
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    socket.write("GET " + url.path().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-\r\n\r\n");
    const bool answered = QTest::qWaitFor(
        [&] { return received.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState; }, 30000);
    socket.abort();
    if (!answered)
        return 0;
    return received.split(' ').value(1).toInt();
}

// Refused, with nothing of the stream.
bool refused(int status)
{
    return status == 403 || status == 404;
}

// The app's casting services over the real DLNA controller and relay, a scripted renderer and provider on
// loopback, and a Chromecast search that finds nothing.
struct Casting
{
    FakeDlnaRenderer tv;
    SsdpResponder ssdp;
    ScriptedHttpServer provider;
    ScriptedMdnsResponder mdns;
    HttpClient http;
    CastRelayServer relay { http };
    DlnaController dlna { http, relay };
    DlnaControllerCasting dlnaCasting { dlna };
    ChromecastController chromecast { ChromecastSearch { QHostAddress::LocalHost, mdns.port(), 200ms } };
    DeviceCastingServices services { dlnaCasting, chromecast };

    Casting()
    {
        relay.setLanAddressSource([] { return std::optional<QString>(QStringLiteral("127.0.0.1")); });
        ssdp.answerWithLocation(tv.descriptionUrl().toString());
        SsdpOptions search;
        search.target = ssdp.address();
        search.port = ssdp.port();
        search.window = 500ms;
        search.resendDelay = 100ms;
        dlna.setSsdpOptions(search);
        ScriptedAnswer film;
        film.body = QByteArray(100'000, 'f');
        film.contentType = "video/mp4";
        film.honourRange = true;
        provider.enqueue(QStringLiteral("/movie/*"), film);
        ScriptedAnswer channel;
        channel.body = QByteArray(100'000, 'G');
        channel.contentType = "video/mp2t";
        channel.honourRange = true;
        provider.enqueue(QStringLiteral("/live/*"), channel);
    }

    // The renderer as the sheet lists it, once a search has ended.
    std::optional<CastDevice> searchedTv()
    {
        services.startDiscovery();
        if (!QTest::qWaitFor([this] { return !services.isSearching(); }, 30000) || services.devices().isEmpty())
            return std::nullopt;
        return services.devices().first();
    }
    QString url(const QString& path) const { return provider.url(path).toString(); }
};

PlayQueueItem item(const QString& title, const QString& url)
{
    return PlayQueueItem { title, url, QString(), 1 };
}

} // namespace

// The casting services the sheet and the player use, over the real DLNA controller and relay.
class TestDeviceCastingServices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { AppLog::reset(); }

    // A TV keeps the relay URLs it was given: once its cast is replaced or stopped they serve it nothing more,
    // so it cannot go on pulling the provider's stream on the user's account.
    void aCastsLinksEndWithIt()
    {
        Casting casting;
        const std::optional<CastDevice> tv = casting.searchedTv();
        QVERIFY(tv);
        const QString first = casting.url(QStringLiteral("/movie/1.mp4"));
        waitForTask(casting.services.startCast(
                        *tv, item(QStringLiteral("One"), first), first, QStringLiteral("One"), false, 0, 0),
            castTimeoutMs);
        const QString firstLink = casting.tv.currentUri();
        QVERIFY(firstLink.contains(QStringLiteral(":%1/").arg(casting.relay.port())));
        QCOMPARE(statusFor(firstLink), 206);

        // The player moves on to another item: the renderer gets a new link, the old one is gone.
        const QString second = casting.url(QStringLiteral("/movie/2.mp4"));
        waitForTask(casting.services.recast(item(QStringLiteral("Two"), second), second, QStringLiteral("Two"), false),
            castTimeoutMs);
        const QString secondLink = casting.tv.currentUri();
        QVERIFY(secondLink != firstLink);
        QCOMPARE(statusFor(secondLink), 206);
        QVERIFY(refused(statusFor(firstLink)));

        // The same renderer chosen again in the sheet replaces the cast as well.
        waitForTask(casting.services.startCast(
                        *tv, item(QStringLiteral("Two"), second), second, QStringLiteral("Two"), false, 0, 0),
            castTimeoutMs);
        const QString thirdLink = casting.tv.currentUri();
        QVERIFY(refused(statusFor(secondLink)));
        QCOMPARE(statusFor(thirdLink), 206);

        // "Stop casting".
        waitForTask(casting.services.stopCast(), castTimeoutMs);
        QVERIFY(!casting.services.isCasting());
        QCOMPARE(casting.tv.actionNames().last(), QStringLiteral("Stop"));
        QVERIFY(refused(statusFor(thirdLink)));
    }

    // Renderers name the transport stream's type differently, and a strict one refuses a name it does not list:
    // the stream is announced, in the metadata and by the relay alike, under the first name the renderer lists.
    void aTransportStreamGoesUnderTheNameTheRendererLists_data()
    {
        QTest::addColumn<QStringList>("sink"); // empty: the renderer gives no list
        QTest::addColumn<QString>("announced");
        QTest::newRow("video/mpeg only") << QStringList { "http-get:*:video/mp4:*",
            "http-get:*:video/mpeg:DLNA.ORG_PN=MPEG_TS_SD_EU", "rtsp-rtp-udp:*:video/mp2t:*" }
                                         << "video/mpeg";
        QTest::newRow("the DLNA name only")
            << QStringList { "http-get:*:video/vnd.dlna.mpeg-tts:*" } << "video/vnd.dlna.mpeg-tts";
        QTest::newRow("all three") << QStringList { "http-get:*:video/vnd.dlna.mpeg-tts:*", "http-get:*:video/mpeg:*",
            "http-get:*:VIDEO/MP2T:*" }
                                   << "video/mp2t";
        QTest::newRow("anything") << QStringList { "http-get:*:*:*" } << "video/mp2t";
        QTest::newRow("none of them") << QStringList { "http-get:*:video/mp4:*" } << "video/mp2t";
        QTest::newRow("no list") << QStringList() << "video/mp2t";
    }
    void aTransportStreamGoesUnderTheNameTheRendererLists()
    {
        QFETCH(QStringList, sink);
        QFETCH(QString, announced);
        Casting casting;
        if (!sink.isEmpty())
            casting.tv.sink = sink;
        casting.tv.playableTypes = { announced, QStringLiteral("video/mp4") };
        const std::optional<CastDevice> tv = casting.searchedTv();
        QVERIFY(tv);
        const QString channel = casting.url(QStringLiteral("/live/u/p/77.ts"));
        waitForTask(casting.services.startCast(
                        *tv, item(QStringLiteral("News"), channel), channel, QStringLiteral("News"), true, 0, 0),
            castTimeoutMs);
        QCOMPARE(casting.tv.didlMediaType(), announced);
        QTRY_COMPARE_WITH_TIMEOUT(casting.tv.headContentType, announced.toLatin1(), 30000);

        // Asked once for the device: the next channel and a film go without asking again.
        const QString next = casting.url(QStringLiteral("/live/u/p/78.ts"));
        casting.tv.headContentType.clear();
        waitForTask(casting.services.recast(item(QStringLiteral("Sport"), next), next, QStringLiteral("Sport"), true),
            castTimeoutMs);
        QCOMPARE(casting.tv.didlMediaType(), announced);
        QTRY_COMPARE_WITH_TIMEOUT(casting.tv.headContentType, announced.toLatin1(), 30000);
        const QString film = casting.url(QStringLiteral("/movie/1.mp4"));
        waitForTask(casting.services.recast(item(QStringLiteral("Film"), film), film, QStringLiteral("Film"), false),
            castTimeoutMs);
        QCOMPARE(casting.tv.didlMediaType(), QStringLiteral("video/mp4"));
        QCOMPARE(casting.tv.protocolInfoRequests, 1);
        waitForTask(casting.services.stopCast(), castTimeoutMs);
    }
};

QTEST_MAIN(TestDeviceCastingServices)
#include "tst_DeviceCastingServices.moc"
