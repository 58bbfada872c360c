/*
 * Checks the scripted test server by sending it requests and comparing the answers, and the
 * server's own log, with what was scripted. Each case sets up its own server, so routes, queued
 * answers and logs do not mix. Most cases go through fetch, which finishes one exchange before the
 * next begins; this makes the order of answers and log entries certain. The TLS case uses Qt's
 * network classes directly to set which certificate it trusts, and the stalled case opens a stream
 * because its answer does not end by itself.
 */
#include "platform/http/HttpClient.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Returns only when the task has finished, so calls in a row reach the server one after another.
// The time-out of five seconds keeps a missing answer from holding up the test for long.
HttpResponse fetch(HttpClient& client, const QUrl& url, QByteArray method = "GET", HttpHeaders headers = {})
{
    HttpRequest request;
    request.url = url;
    request.method = std::move(method);
    request.headers = std::move(headers);
    request.timeout = 5000ms;
    return waitForTask(client.send(request));
}

} // namespace

class TestScriptedHttpServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void queuedAnswersThenTheLastRepeats()
    {
        ScriptedHttpServer server;
        // The first two answers are used up by one request each; the third is the last in the
        // queue and serves the remaining three of the five requests.
        server.enqueue(QStringLiteral("/api"),
            { ScriptedAnswer::withStatus(503), ScriptedAnswer::withStatus(429), ScriptedAnswer::json("[]") });
        HttpClient client;
        QList<int> statuses;
        for (int i = 0; i < 5; ++i) {
            statuses.append(fetch(client, server.url(QStringLiteral("/api"))).status);
        }
        QCOMPARE(statuses, QList<int>({ 503, 429, 200, 200, 200 }));
        // A path without a route gets 404 and does not count towards /api. The count of 5 also
        // shows that the client passed on the 503 and 429 without asking again.
        QCOMPARE(fetch(client, server.url(QStringLiteral("/elsewhere"))).status, 404);
        QCOMPARE(server.requestCount(QStringLiteral("/api")), 5);
    }

    // Every row runs against the same set of routes. The body names the route that answered, so a
    // wrong choice shows which route was taken instead.
    void routesMatchByMethodQueryAndPrefix_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("plain path") << QByteArray("GET") << QStringLiteral("/player_api.php?username=u")
                                    << QByteArray("account");
        // The route asks only for the action; the extra username in the request does not keep it
        // from matching.
        QTest::newRow("query item wins over the plain path")
            << QByteArray("GET") << QStringLiteral("/player_api.php?username=u&action=get_live_categories")
            << QByteArray("categories");
        // Both get_live_streams routes fit this request, and the one that asks for two query items
        // must win over the one that asks for one.
        QTest::newRow("more query items win")
            << QByteArray("GET") << QStringLiteral("/player_api.php?action=get_live_streams&category_id=7")
            << QByteArray("streams of 7");
        // Category 8 rules out the route for category 7, so the route with the action alone
        // answers, not the plain path.
        QTest::newRow("other query value falls back")
            << QByteArray("GET") << QStringLiteral("/player_api.php?action=get_live_streams&category_id=8")
            << QByteArray("all streams");
        QTest::newRow("method route") << QByteArray("POST") << QStringLiteral("/form") << QByteArray("posted");
        // The only route for /form is for POST, so a GET ends in the server's answer for unknown
        // paths.
        QTest::newRow("method route leaves other methods")
            << QByteArray("GET") << QStringLiteral("/form") << QByteArray("not found");
        QTest::newRow("prefix") << QByteArray("GET") << QStringLiteral("/live/u/p/12.ts") << QByteArray("stream");
        QTest::newRow("percent-encoded path") << QByteArray("GET") << QStringLiteral("/a%20b") << QByteArray("spaced");
    }
    void routesMatchByMethodQueryAndPrefix()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        ScriptedHttpServer server;
        // The plain path is registered first on purpose for the rows above: if the first fitting
        // route won, each player_api.php request would get "account".
        server.enqueue(QStringLiteral("/player_api.php"), ScriptedAnswer::text("account"));
        server.enqueue(
            QStringLiteral("/player_api.php?action=get_live_categories"), ScriptedAnswer::text("categories"));
        server.enqueue(QStringLiteral("/player_api.php?action=get_live_streams"), ScriptedAnswer::text("all streams"));
        server.enqueue(QStringLiteral("/player_api.php?action=get_live_streams&category_id=7"),
            ScriptedAnswer::text("streams of 7"));
        // The method is written in lower case here and must still match the POST that is sent.
        server.enqueue(QStringLiteral("post /form"), ScriptedAnswer::text("posted"));
        // The star stands for any rest of the path, including further slashes as in u/p/12.ts.
        server.enqueue(QStringLiteral("/live/*"), ScriptedAnswer::text("stream"));
        // Routes are written decoded: this one must match the request for /a%20b.
        server.enqueue(QStringLiteral("/a b"), ScriptedAnswer::text("spaced"));
        HttpClient client;
        QCOMPARE(fetch(client, server.url(target), method).body, body);
    }

    void handlerBuildsAnswersFromTheRequest()
    {
        ScriptedHttpServer server;
        // The answer is put together from the request when it arrives, so one comparison of the
        // body checks the method, the query, the header and the request body together.
        server.setHandler(QStringLiteral("/echo"), [](const RecordedRequest& request) {
            return ScriptedAnswer::text(request.method + ' '
                + request.query.queryItemValue(QStringLiteral("q")).toUtf8() + ' ' + request.userAgent() + ' '
                + request.body);
        });
        HttpClient client;
        HttpRequest request;
        // %C3%A9 is the UTF-8 form of one letter. The handler decodes it and encodes it again, so
        // the same two bytes must come back in the body.
        request.url = server.url(QStringLiteral("/echo?q=caf%C3%A9"));
        request.method = "PUT";
        request.body = "data";
        request.headers = { { "User-Agent", "VLC/3.0.20 LibVLC/3.0.20" } };
        QCOMPARE(waitForTask(client.send(request)).body, QByteArray("PUT café VLC/3.0.20 LibVLC/3.0.20 data"));
    }

    void logsEveryRequest()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), ScriptedAnswer::text("ok"));
        HttpClient client;
        fetch(client, server.url(QStringLiteral("/?a=1")), "GET", { { "Range", "bytes=10-" }, { "X-One", "1" } });
        fetch(client, server.url(QStringLiteral("/")), "DELETE");
        const QList<RecordedRequest> log = server.requests();
        QCOMPARE(log.size(), 2);
        // target keeps the query as it was sent, while query holds its parsed items.
        QCOMPARE(log[0].target, QByteArray("/?a=1"));
        QCOMPARE(log[0].range(), QByteArray("bytes=10-"));
        // The header was sent as "X-One"; looking it up in lower case must find it too.
        QCOMPARE(log[0].header("x-one"), QByteArray("1"));
        QCOMPARE(log[0].query.queryItemValue(QStringLiteral("a")), QStringLiteral("1"));
        QCOMPARE(log[1].method, QByteArray("DELETE"));
        // Two quick requests can arrive within the same millisecond, so equal times are allowed.
        QVERIFY(log[1].receivedAtMs >= log[0].receivedAtMs);
        server.clearRequests();
        QCOMPARE(server.requestCount(), 0);
    }

    void keepAliveOrClose_data()
    {
        QTest::addColumn<bool>("keepAlive");
        QTest::newRow("kept alive") << true;
        QTest::newRow("closed") << false;
    }
    void keepAliveOrClose()
    {
        QFETCH(bool, keepAlive);
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), ScriptedAnswer { .body = "ok", .keepAlive = keepAlive });
        HttpClient client;
        // One client makes all three requests, as a connection can be shared only between requests
        // of the same client.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(fetch(client, server.url()).body, QByteArray("ok"));
        }
        const QList<RecordedRequest> log = server.requests();
        QCOMPARE(log.size(), 3);
        // True only when all three requests came over a single connection; one different id makes
        // it false.
        const bool shared = log[0].connectionId == log[1].connectionId && log[1].connectionId == log[2].connectionId;
        QCOMPARE(shared, keepAlive);
    }

    void rangeAnswers_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentRange");
        // Positions count from 0 and both ends are included: in the ten bytes 0 to 9, "6-" covers
        // 6 to 9, which is four bytes.
        QTest::newRow("open end") << QByteArray("bytes=6-") << 206 << QByteArray("6789") << QByteArray("bytes 6-9/10");
        QTest::newRow("closed") << QByteArray("bytes=2-4") << 206 << QByteArray("234") << QByteArray("bytes 2-4/10");
        // The end is cut to the last position, 9, and the answer still counts as partial.
        QTest::newRow("end past the size")
            << QByteArray("bytes=8-99") << 206 << QByteArray("89") << QByteArray("bytes 8-9/10");
        // 10 is one past the last position, so nothing can be sent: the status is 416, the body is
        // empty and only the size is named.
        QTest::newRow("start past the size")
            << QByteArray("bytes=10-") << 416 << QByteArray() << QByteArray("bytes */10");
        QTest::newRow("no range") << QByteArray() << 200 << QByteArray("0123456789") << QByteArray();
    }
    void rangeAnswers()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentRange);
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/file"), ScriptedAnswer { .body = "0123456789", .honourRange = true });
        HttpClient client;
        HttpHeaders headers;
        // An empty range in the row means that no Range header is sent at all, which must give the
        // whole body with status 200.
        if (!range.isEmpty()) {
            headers.append({ "Range", range });
        }
        const HttpResponse response = fetch(client, server.url(QStringLiteral("/file")), "GET", headers);
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, body);
        QCOMPARE(response.header("Content-Range"), contentRange);
    }

    void charsetFillsTheContentType()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/a"), ScriptedAnswer { .body = "x", .charset = "utf-8" });
        // The charset is added behind the type given here, quotes included; the answer above names
        // no type and gets text/plain.
        server.enqueue(QStringLiteral("/b"),
            ScriptedAnswer { .body = "x", .contentType = "application/json", .charset = "\"ISO-8859-1\"" });
        HttpClient client;
        QCOMPARE(fetch(client, server.url(QStringLiteral("/a"))).header("Content-Type"),
            QByteArray("text/plain; charset=utf-8"));
        QCOMPARE(fetch(client, server.url(QStringLiteral("/b"))).header("Content-Type"),
            QByteArray("application/json; charset=\"ISO-8859-1\""));
    }

    void tlsServerAnswersAClientThatTrustsIt()
    {
        ScriptedHttpServer server(ScriptedHttpServer::Transport::tls);
        server.enqueue(QStringLiteral("/"), ScriptedAnswer::text("over tls"));
        QVERIFY(!server.certificate().isNull());
        QCOMPARE(server.url().scheme(), QStringLiteral("https"));

        QNetworkAccessManager manager;
        QNetworkRequest request(server.url());
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // This replaces the list of trusted authorities with the server's own certificate, so the
        // handshake can succeed only through that one.
        configuration.setCaCertificates({ server.certificate() });
        request.setSslConfiguration(configuration);
        // Declared after manager, the reply is destroyed before it; the other way round manager,
        // as its parent, would delete it first.
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("over tls"));
    }

    void closingConnectionsEndsStalledAnswers()
    {
        ScriptedHttpServer server;
        // The server sends two of the ten bytes and then holds the rest back, so the stream cannot
        // finish by itself.
        server.enqueue(QStringLiteral("/"), ScriptedAnswer { .body = "0123456789", .stallAfterBytes = 2 });
        HttpClient client;
        auto stream = client.openStream(HttpRequest { .url = server.url() });
        // With the headers in, the answer has surely begun, and closing the connections then cuts
        // it off midway.
        waitForTask(stream->waitForHeaders());
        QTRY_COMPARE(server.openConnectionCount(), 1);
        server.closeAllConnections();
        // The client learns of the closed connection through the event loop, so its end is waited
        // for; the server's own count must be 0 by then.
        QTRY_VERIFY(stream->isFinished());
        QCOMPARE(server.openConnectionCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestScriptedHttpServer)
#include "tst_ScriptedHttpServer.moc"
