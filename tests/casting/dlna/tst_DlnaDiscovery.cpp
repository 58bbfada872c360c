/*
 * Checks how renderers are found on the network, from the search datagram to the finished list.
 * The first tests feed text straight to the parsing functions. The later ones run
 * discoverRenderers against a local UDP responder, whose answers name description pages on a
 * scripted HTTP server, and compare the resulting list, the requests the server saw and the log.
 * These searches use the system clock, so the options shorten the waits. Responder answers and
 * server pages have to be set up before the search starts.
 */
#include "casting/dlna/SsdpDiscovery.h"
#include "core/log/AppLog.h"
#include "platform/Clock.h"
#include "platform/http/HttpClient.h"
#include "support/FakeDlnaRenderer.h"
#include "support/TaskWait.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Builds a device description. A null name leaves the friendlyName element out altogether, which
// differs from an empty one. The name goes in unescaped, so a row can pass XML entities, and it is
// padded with spaces that the reader has to trim.
QByteArray description(const QString& name, const QString& services)
{
    QString text = QStringLiteral("<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>");
    if (!name.isNull()) {
        text += QStringLiteral("<friendlyName> %1 </friendlyName>").arg(name);
    }
    return (text + QStringLiteral("<serviceList>") + services + QStringLiteral("</serviceList></device></root>"))
        .toUtf8();
}

// Both values are inserted as they are, without XML escaping. The two-argument arg() replaces both
// places in one pass, so a percent sequence inside the type would not be filled in by the URL.
QString service(const QString& type, const QString& controlUrl)
{
    return QStringLiteral("<service><serviceType>urn:schemas-upnp-org:service:%1:1</serviceType>"
                          "<controlURL>%2</controlURL></service>")
        .arg(type, controlUrl);
}

// Points the search at the local responder instead of the multicast group. The resend after 150 ms
// falls well inside the 600 ms window, so both rounds go out and can be answered before the search
// stops listening. Options not set here, such as maxLocations, keep their defaults.
SsdpOptions quickSearch(const SsdpResponder& responder)
{
    SsdpOptions options;
    options.target = responder.address();
    options.port = responder.port();
    options.window = 600ms;
    options.resendDelay = 150ms;
    return options;
}

// Stops at the first matching line; it tells whether something was logged, not how often.
bool logContains(const QString& part)
{
    for (const QString& line : std::as_const(AppLog::logLines())) {
        if (line.contains(part)) {
            return true;
        }
    }
    return false;
}

} // namespace

class TestDlnaDiscovery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row, so a message from an earlier search cannot
    // satisfy a later check.
    void init() { AppLog::reset(); }

    // Devices parse this text themselves, so header order, CRLF line ends and the closing blank
    // line are all fixed. The function takes only the search target: HOST names the multicast
    // group even when the datagram is sent elsewhere, as quickSearch does.
    void searchMessageIsByteExact()
    {
        QCOMPARE(ssdpSearchMessage(QStringLiteral("ssdp:all")),
            QByteArray("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 3\r\n"
                       "ST: ssdp:all\r\n\r\n"));
    }

    // Header names match in any case, while the value keeps its case and loses only the
    // surrounding spaces. Repeated headers are returned in order, and X-Location must not match
    // merely because it ends in the same word.
    void readsLocationHeadersInAnyCase()
    {
        const QByteArray answer = "HTTP/1.1 200 OK\r\nLoCaTiOn:   http://192.0.2.1:80/Desc.XML  \r\nserver: x\r\n"
                                  "location:http://a/b\r\nX-Location: http://ignored/\r\n\r\n";
        QCOMPARE(ssdpLocations(answer), (QStringList { "http://192.0.2.1:80/Desc.XML", "http://a/b" }));
    }

    void acceptsOnlyHttpOnTheAnsweringHost_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http on the sender") << "http://127.0.0.1:49152/desc.xml" << true;
        QTest::newRow("another address") << "http://127.0.0.2:49152/desc.xml" << false;
        QTest::newRow("a host name") << "http://localhost:49152/desc.xml" << false;
        QTest::newRow("https") << "https://127.0.0.1:49152/desc.xml" << false;
        QTest::newRow("a file") << "file:///etc/passwd" << false;
        QTest::newRow("user information") << "http://user:pw@127.0.0.1:49152/desc.xml" << false;
    }
    void acceptsOnlyHttpOnTheAnsweringHost()
    {
        QFETCH(QString, location);
        QFETCH(bool, accepted);
        // QHostAddress::LocalHost is 127.0.0.1. Only the address is passed as the sender, so the
        // port in the location is free to differ from that of the answer.
        QCOMPARE(isAcceptableLocation(QUrl(location), QHostAddress::LocalHost), accepted);
    }

    void readsTheRendererOfADescription_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("controlUrl"); // null: not a renderer

        const QString avt = QStringLiteral("AVTransport");
        QTest::newRow("named, absolute control URL")
            << description("Kitchen", service(avt, "http://127.0.0.1:8080/avt")) << "Kitchen"
            << "http://127.0.0.1:8080/avt";
        // Without a friendlyName the host of the description URL stands in, here 127.0.0.1.
        QTest::newRow("no friendly name: named after the host")
            << description(QString(), service(avt, "/avt")) << "127.0.0.1"
            << "http://127.0.0.1:8080/avt";
        // The spaces are trimmed before resolving; ctl/avt then replaces desc.xml in the base path
        // and gives /ctl/avt.
        QTest::newRow("relative without a leading slash") << description("TV", service(avt, " ctl/avt ")) << "TV"
                                                          << "http://127.0.0.1:8080/ctl/avt";
        QTest::newRow("AVTransport as the second service")
            << description("TV", service("RenderingControl", "/rc") + service(avt, "/avt")) << "TV"
            << "http://127.0.0.1:8080/avt";
        QTest::newRow("only the first AVTransport counts")
            << description("TV", service(avt, "/first") + service(avt, "/second")) << "TV"
            << "http://127.0.0.1:8080/first";
        QTest::newRow("no AVTransport") << description("Speaker", service("RenderingControl", "/rc")) << QString()
                                        << QString();
        // Only spaces are left in the element. Resolving an empty reference would give the
        // description's own URL, so this case has to be refused before that.
        QTest::newRow("empty control URL") << description("TV", service(avt, "  ")) << QString() << QString();
        QTest::newRow("control URL on another host")
            << description("TV", service(avt, "http://127.0.0.2:8080/avt")) << QString() << QString();
        QTest::newRow("control URL on another port")
            << description("TV", service(avt, "http://127.0.0.1:9/avt")) << QString() << QString();
        QTest::newRow("control URL of another scheme")
            << description("TV", service(avt, "https://127.0.0.1:8080/avt")) << QString() << QString();
        // The entities are decoded once by the XML reader, and the resulting angle brackets are
        // kept as plain characters of the name.
        QTest::newRow("markup in the name stays text")
            << description("&lt;b&gt;Big&lt;/b&gt;", service(avt, "/avt")) << "<b>Big</b>"
            << "http://127.0.0.1:8080/avt";
    }
    void readsTheRendererOfADescription()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, name);
        QFETCH(QString, controlUrl);
        const std::optional<DlnaRenderer> renderer
            = rendererFromDescription(QString::fromUtf8(xml), QUrl(QStringLiteral("http://127.0.0.1:8080/desc.xml")));
        // A null URL marks the rows where no renderer may come back. The early return also keeps
        // the code below from reading an empty optional.
        if (controlUrl.isNull()) {
            QVERIFY(!renderer);
            return;
        }
        QVERIFY(renderer);
        QCOMPARE(renderer->name, name);
        QCOMPARE(renderer->controlUrl, controlUrl);
    }

    // Where the renderer is asked what it plays: its first ConnectionManager, before or after the AVTransport,
    // and only on the description's own host and port.
    void readsTheConnectionManagerOfADescription_data()
    {
        QTest::addColumn<QString>("services");
        QTest::addColumn<QString>("connectionManagerUrl");
        const QString avt = QStringLiteral("AVTransport");
        const QString cm = QStringLiteral("ConnectionManager");
        QTest::newRow("after the AVTransport")
            << service(avt, "/avt") + service(cm, "cm/ctl") << "http://127.0.0.1:8080/cm/ctl";
        // The position relative to the AVTransport does not matter, but order among the
        // ConnectionManagers does: cm1 wins over cm2.
        QTest::newRow("before it, only the first")
            << service(cm, "/cm1") + service(avt, "/avt") + service(cm, "/cm2") << "http://127.0.0.1:8080/cm1";
        QTest::newRow("none") << service(avt, "/avt") << QString();
        // A ConnectionManager on another host costs the renderer only this URL. An AVTransport
        // control URL on another host, by contrast, rules out the whole device.
        QTest::newRow("on another host") << service(avt, "/avt") + service(cm, "http://127.0.0.2:8080/cm") << QString();
    }
    // Each row must yield a renderer with the same AVTransport URL, so a missing or refused
    // ConnectionManager is shown not to disturb the rest.
    void readsTheConnectionManagerOfADescription()
    {
        QFETCH(QString, services);
        QFETCH(QString, connectionManagerUrl);
        const std::optional<DlnaRenderer> renderer = rendererFromDescription(
            QString::fromUtf8(description("TV", services)), QUrl(QStringLiteral("http://127.0.0.1:8080/desc.xml")));
        QVERIFY(renderer);
        QCOMPARE(renderer->controlUrl, QStringLiteral("http://127.0.0.1:8080/avt"));
        QCOMPARE(renderer->connectionManagerUrl, connectionManagerUrl);
    }

    // Runs a full search with five answers that name four different locations, of which a single
    // renderer may remain. Duplicates disappear at two stages: equal locations before the request,
    // equal control URLs after the description is read.
    void findsRenderersThatAnswerASearch()
    {
        FakeDlnaRenderer tv(QStringLiteral("Living Room TV"));
        ScriptedHttpServer& server = tv.server();
        // The same device under a second location, a speaker and a device whose description fails.
        server.enqueue(QStringLiteral("/again.xml"),
            ScriptedAnswer::text(
                description("Living Room TV (again)", service("AVTransport", "/ctl/avt")), "text/xml"));
        server.enqueue(QStringLiteral("/speaker.xml"),
            ScriptedAnswer::text(description("Speaker", service("RenderingControl", "/rc"))));
        server.enqueue(QStringLiteral("/gone.xml"), ScriptedAnswer::withStatus(404));
        SsdpResponder responder;
        // The same location twice, with the header name in different case; it must lead to one
        // request only.
        responder.answerWithLocation(tv.descriptionUrl().toString(), "LoCaTiOn");
        responder.answerWithLocation(tv.descriptionUrl().toString(), "location");
        responder.answerWithLocation(server.url(QStringLiteral("/again.xml")).toString());
        responder.answerWithLocation(server.url(QStringLiteral("/speaker.xml")).toString());
        responder.answerWithLocation(server.url(QStringLiteral("/gone.xml")).toString());

        HttpClient http;
        const QList<DlnaRenderer> renderers
            = waitForTask(discoverRenderers(http, Clock::system(), quickSearch(responder)), 20000);

        // The page at /again.xml gives the same control URL under another name, so it is the same
        // device; the entry found first keeps its name.
        QCOMPARE(renderers, (QList<DlnaRenderer> { { QStringLiteral("Living Room TV"), tv.controlUrl() } }));
        // Both targets, each sent twice.
        const QByteArray mediaRenderer
            = ssdpSearchMessage(QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1"));
        const QByteArray all = ssdpSearchMessage(QStringLiteral("ssdp:all"));
        // Order matters as well: both targets go out in the first round, and the pair is repeated
        // after the resend delay.
        QCOMPARE(responder.searches(), (QList<QByteArray> { mediaRenderer, all, mediaRenderer, all }));
        // One request per location, however often it was named.
        QCOMPARE(server.requestCount(QStringLiteral("/description.xml")), 1);
        QCOMPARE(server.requestCount(QStringLiteral("/again.xml")), 1);
        QVERIFY(logContains(QStringLiteral("[dlna] found \"Living Room TV\" control=") + tv.controlUrl()));
    }

    // Two searches share one HTTP server. The first must cause no request at all, which is also
    // what lets the second compare the server's total with the limit directly.
    void hostileAnswersAreBounded()
    {
        // Answers from 127.0.0.2 naming descriptions on 127.0.0.1: a device pointing the player elsewhere.
        FakeDlnaRenderer tv;
        SsdpResponder elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
        for (int i = 0; i < 100; ++i) {
            elsewhere.answerWithLocation(tv.server().url(QStringLiteral("/d%1.xml").arg(i)).toString());
        }
        elsewhere.answerWithLocation(QStringLiteral("file:///etc/passwd"));
        HttpClient http;
        QVERIFY(waitForTask(discoverRenderers(http, Clock::system(), quickSearch(elsewhere)), 20000).isEmpty());
        // An empty result alone would not be enough, since failed downloads give one too; the
        // request count shows that the locations were dropped before any download.
        QCOMPARE(tv.server().requestCount(), 0);

        // A flood of locations on the answering host: only the first few are read.
        SsdpResponder flood;
        for (int i = 0; i < 100; ++i) {
            flood.answerWithLocation(tv.server().url(QStringLiteral("/d%1.xml").arg(i)).toString());
        }
        SsdpOptions options = quickSearch(flood);
        QVERIFY(waitForTask(discoverRenderers(http, Clock::system(), options), 20000).isEmpty());
        // Of 100 different locations exactly maxLocations are requested. None of these pages
        // describes a renderer, so the list stays empty however many are read.
        QCOMPARE(tv.server().requestCount(), options.maxLocations);
    }

    // Four bad descriptions come ahead of a good one: too large, controlled from another host,
    // redirected, and stalled. None of them may enter the list or keep the good one from being
    // found.
    void hostileDescriptionsAreRefused()
    {
        FakeDlnaRenderer tv;
        ScriptedHttpServer& server = tv.server();
        ScriptedAnswer huge = ScriptedAnswer::text(description("Huge", service("AVTransport", "/avt")), "text/xml");
        // A body of 10 MiB, which the reader has to give up on instead of taking it in whole.
        huge.generatedBodyBytes = 10 * 1024 * 1024;
        server.enqueue(QStringLiteral("/huge.xml"), huge);
        server.enqueue(QStringLiteral("/elsewhere.xml"),
            ScriptedAnswer::text(
                description("Elsewhere", service("AVTransport", "http://127.0.0.2:1/avt")), "text/xml"));
        server.enqueue(QStringLiteral("/redirect.xml"), ScriptedAnswer::redirect("http://127.0.0.2:1/desc.xml"));
        ScriptedAnswer stalled = ScriptedAnswer::text(description("Slow", service("AVTransport", "/avt")), "text/xml");
        // The server stops after ten bytes, so only the description time-out can end this request.
        stalled.stallAfterBytes = 10;
        server.enqueue(QStringLiteral("/stalled.xml"), stalled);
        SsdpResponder responder;
        // The good description is named last, so it is reached only if the failures before it do
        // not end the search.
        for (const char* path :
            { "/huge.xml", "/elsewhere.xml", "/redirect.xml", "/stalled.xml", "/description.xml" }) {
            responder.answerWithLocation(server.url(QString::fromLatin1(path)).toString());
        }
        SsdpOptions options = quickSearch(responder);
        // Bounds the wait for the stalled page to 1.5 s, well inside the 20 s given to the whole
        // task.
        options.descriptionTimeout = 1500ms;

        HttpClient http;
        const QList<DlnaRenderer> renderers = waitForTask(discoverRenderers(http, Clock::system(), options), 20000);

        QCOMPARE(renderers, (QList<DlnaRenderer> { { QStringLiteral("Living Room TV"), tv.controlUrl() } }));
        // The oversized and the stalled page count as read failures and are logged with their URL.
        QVERIFY(logContains(QStringLiteral("failed to read ") + server.url(QStringLiteral("/huge.xml")).toString()));
        QVERIFY(logContains(QStringLiteral("failed to read ") + server.url(QStringLiteral("/stalled.xml")).toString()));
    }

    // Time-outs per description are not enough on their own: ten stalled pages of 1 s each would
    // take 10 s one after another. The deadline of 2.5 s has to end the search while some
    // locations are still unread.
    void oneDeadlineForTheWholeSearch()
    {
        FakeDlnaRenderer tv;
        ScriptedAnswer stalled = ScriptedAnswer::text("<root>");
        stalled.stallAfterBytes = 3;
        // Serves for paths with no answer of their own, so each of the ten locations stalls after
        // three bytes.
        tv.server().setDefaultAnswer(stalled);
        SsdpResponder responder;
        for (int i = 0; i < 10; ++i) {
            responder.answerWithLocation(tv.server().url(QStringLiteral("/s%1.xml").arg(i)).toString());
        }
        SsdpOptions options = quickSearch(responder);
        options.descriptionTimeout = 1000ms;
        options.deadline = 2500ms;
        HttpClient http;
        QVERIFY(waitForTask(discoverRenderers(http, Clock::system(), options), 20000).isEmpty());
        // Fewer than ten requests shows that the remaining locations were given up without being
        // tried. The log line checked next ties this to the deadline and not to the limit on
        // locations.
        QVERIFY2(tv.server().requestCount() < 10, qPrintable(QString::number(tv.server().requestCount())));
        QVERIFY(logContains(QStringLiteral("discovery deadline reached")));
    }

    // A failure to send must end as an empty list and a log entry, not as an exception, which
    // waitForTask would pass on to the test.
    void aSearchThatCannotBeSentReturnsNothing()
    {
        SsdpOptions options;
        options.target = QHostAddress(QStringLiteral("127.0.0.1"));
        options.port = 0; // no datagram goes to port 0
        options.window = 100ms;
        HttpClient http;
        QVERIFY(waitForTask(discoverRenderers(http, Clock::system(), options), 20000).isEmpty());
        QVERIFY(logContains(QStringLiteral("discovery error: ")));
    }
};

// A QCoreApplication is enough here: the searches need its event loop for sockets and timers, but
// no display.
QTEST_GUILESS_MAIN(TestDlnaDiscovery)
#include "tst_DlnaDiscovery.moc"
