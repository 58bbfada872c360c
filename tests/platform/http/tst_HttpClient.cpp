/*
 * Runs the HTTP client against scripted servers and checks both sides of each exchange: what the
 * caller gets back and what the server recorded. A network test enqueues its answers by path
 * first, then sends, because the server can only play what is already scripted. Whole-body sends
 * give one response, whose text is decoded on request, while a stream is waited on for its headers
 * and then read piece by piece until no more data comes. Failures reach the caller as a thrown
 * HttpError, and its kind is the contract most failure tests check. The waiting helper runs each
 * coroutine to its end, so the test functions themselves stay ordinary blocking code.
 */
#include "platform/http/BodyBudget.h"
#include "platform/http/HttpClient.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

// Test-data columns store and fetch their values as metatypes, which is how a whole ScriptedAnswer
// can be a column below.
Q_DECLARE_METATYPE(HttpError::Kind)
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {

// The timeout bounds the entire exchange, so a request that hangs ends in an error after five
// seconds instead of stalling the run. Tests about time pass a shorter limit.
HttpRequest requestTo(const QUrl& url, std::chrono::milliseconds timeout = 5000ms)
{
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    return request;
}

// The error a send fails with; fails the test when the send succeeds.
std::optional<HttpError> failureOf(HttpClient& client, HttpRequest request)
{
    // Only HttpError is caught. Any other exception passes through to the test, so an unexpected
    // kind of failure is not mistaken for the expected one.
    try {
        waitForTask(client.send(std::move(request)));
    } catch (const HttpError& error) {
        return error;
    }
    // A send that succeeds ends here with an empty result. Callers must therefore check the
    // optional with QVERIFY before they read its kind; that check is what fails the test.
    return std::nullopt;
}

// Makes a letter pattern in which a lost, doubled or swapped piece shows up. Each step adds 7, and
// each block of 26 is shifted by one more: index 0 gives 'a', index 1 gives 'h', and index 26
// gives (182 + 1) % 26 = 1, so 'b' instead of 'a' again. The pattern repeats only after 26 * 26 =
// 676 bytes, so a slip by a multiple of that would go unseen in the contents, though a changed
// total length would not.
QByteArray sampleBody(int size)
{
    QByteArray body;
    body.reserve(size);
    for (int i = 0; i < size; ++i) {
        body.append(char('a' + (i * 7 + i / 26) % 26));
    }
    return body;
}

} // namespace

// Qt Test calls each private slot as a test, and one with a matching _data slot once for each row.
// Tests that use the network build their own server and client, so no scripted answer, request
// count or open connection carries over to the next.
class TestHttpClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows fix the order of the decision: a known charset name wins, an unknown name means
    // Latin-1, and without a name the bytes themselves decide.
    void decodesByCharset_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");

        const QString cafe = QStringLiteral("café");
        const QByteArray utf8 = "caf\xc3\xa9";
        QTest::newRow("named UTF-8") << utf8 << QByteArray("text/plain; charset=utf-8") << cafe;
        QTest::newRow("charset name in capitals, quoted") << utf8 << QByteArray("text/plain;Charset=\"UTF-8\"") << cafe;
        // The single byte E9 is the accented letter in Latin-1 but is not valid UTF-8 here, so
        // this row passes only if the named charset is really used.
        QTest::newRow("named Latin-1") << QByteArray("caf\xe9") << QByteArray("text/html; charset=ISO-8859-1") << cafe;
        QTest::newRow("latin1 alias") << QByteArray("caf\xe9") << QByteArray("text/plain; charset=latin1") << cafe;
        // Byte 80 is the euro sign in windows-1252 and a control character in ISO-8859-1, so
        // treating the two charsets as one would fail here.
        QTest::newRow("windows-1252 has the euro sign")
            << QByteArray("\x80 5") << QByteArray("text/plain; charset=windows-1252") << QStringLiteral("€ 5");
        // The explicit length is needed because the text holds zero bytes: without it the array
        // would end at the first one and hold just "c".
        QTest::newRow("UTF-16LE") << QByteArray("c\0a\0f\0\xe9\0", 8) << QByteArray("text/plain; charset=utf-16le")
                                  << cafe;
        // The first two bytes, FE FF, mark big-endian order. They choose the byte order and must
        // not appear in the text: ten bytes in, four letters out.
        QTest::newRow("UTF-16 with its byte-order mark")
            << QByteArray("\xfe\xff\0c\0a\0f\0\xe9", 10) << QByteArray("text/plain; charset=UTF-16") << cafe;
        QTest::newRow("JSON without charset is UTF-8") << utf8 << QByteArray("application/json") << cafe;
        QTest::newRow("JSON with other parameters") << utf8 << QByteArray("Application/JSON; q=1") << cafe;
        QTest::newRow("text/json") << utf8 << QByteArray("text/json") << cafe;
        QTest::newRow("a +json type") << utf8 << QByteArray("application/vnd.api+json") << cafe;
        // Without a charset: UTF-8 when the bytes are valid UTF-8, else Latin-1.
        QTest::newRow("text without charset, valid UTF-8") << utf8 << QByteArray("text/plain") << cafe;
        QTest::newRow("M3U without charset, valid UTF-8") << utf8 << QByteArray("audio/x-mpegurl") << cafe;
        QTest::newRow("no Content-Type, valid UTF-8") << utf8 << QByteArray() << cafe;
        // E9 announces a longer UTF-8 sequence that does not follow, so the UTF-8 reading is
        // rejected and the whole body falls back to Latin-1.
        QTest::newRow("M3U without charset, not UTF-8, is Latin-1")
            << QByteArray("caf\xe9") << QByteArray("audio/mpegurl") << cafe;
        QTest::newRow("JSON without charset, not UTF-8, is Latin-1")
            << QByteArray("caf\xe9") << QByteArray("application/json") << cafe;
        // A charset that is named but unknown skips the UTF-8 attempt, even though these bytes
        // would pass it: C3 and A9 each become a letter of their own.
        QTest::newRow("unknown charset is Latin-1")
            << utf8 << QByteArray("text/plain; charset=x-klingon") << QStringLiteral("cafÃ©");
        QTest::newRow("JSON with unknown charset is Latin-1")
            << utf8 << QByteArray("application/json; charset=x-klingon") << QStringLiteral("cafÃ©");
        // An empty value must go the way of a missing charset, not of an unknown one, which would
        // have given two wrong letters at the end.
        QTest::newRow("empty charset value counts as none") << utf8 << QByteArray("text/plain; charset=") << cafe;
        QTest::newRow("UTF-8 byte-order mark dropped from JSON")
            << QByteArray("\xef\xbb\xbf[1]") << QByteArray("application/json") << QStringLiteral("[1]");
        QTest::newRow("UTF-8 byte-order mark dropped with a named charset")
            << QByteArray("\xef\xbb\xbf#EXTM3U") << QByteArray("audio/x-mpegurl; charset=utf-8")
            << QStringLiteral("#EXTM3U");
        QTest::newRow("UTF-8 byte-order mark dropped without a charset")
            << QByteArray("\xef\xbb\xbfx") << QByteArray("text/plain") << QStringLiteral("x");
        // The final E9 makes the body invalid as UTF-8, so the Latin-1 fallback applies to all of
        // it. The mark is then three ordinary letters, since it has a meaning only in a Unicode
        // reading.
        QTest::newRow("Latin-1 keeps the mark's bytes as letters")
            << QByteArray("\xef\xbb\xbf\xe9") << QByteArray("text/plain") << QStringLiteral("ï»¿é");
        QTest::newRow("empty body") << QByteArray() << QByteArray("application/json") << QString();
    }
    void decodesByCharset()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        QCOMPARE(HttpClient::decodeBody(body, contentType), text);
    }

    // The counterpart of the Latin-1 fallback: once the server names a charset that is known,
    // bytes that break it are an error and no other charset is tried.
    void bodyInvalidInItsCharsetFails_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("Latin-1 bytes named UTF-8")
            << QByteArray("caf\xe9 ok") << QByteArray("text/plain; charset=utf-8");
        // C3 opens a two-byte letter and the body ends there. The decoder has to count such an
        // unfinished letter as an error, not only a wrong byte in the middle.
        QTest::newRow("UTF-8 cut inside a letter")
            << QByteArray("caf\xc3") << QByteArray("application/json; charset=utf-8");
        // Three bytes make one whole UTF-16 unit, "c", and half of the next.
        QTest::newRow("UTF-16 of odd length") << QByteArray("c\0a", 3) << QByteArray("text/plain; charset=utf-16le");
    }
    void bodyInvalidInItsCharsetFails()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        try {
            HttpClient::decodeBody(body, contentType);
            QFAIL("decoding should have failed");
        } catch (const HttpError& error) {
            QCOMPARE(error.kind(), HttpError::Kind::decoding);
        }
    }

    // qVersion() reports the Qt library loaded at run time, so the expected value follows the
    // installed library and not the headers used to build the test.
    void defaultUserAgentIsTheRuntime() { QCOMPARE(HttpClient::defaultUserAgent(), QByteArray("Qt/") + qVersion()); }

    void anyStatusIsAResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Qt's own reply reports 4xx and 5xx statuses as errors. The client has to turn them back
        // into ordinary answers with their body, so that callers can read what the server said.
        for (const int status : { 200, 204, 400, 401, 403, 404, 456, 500, 502, 503 }) {
            // A 204 answer has no body by the rules of HTTP, so its row expects an empty one,
            // while 404 for example expects "answer 404".
            QTest::addRow("%d", status) << status
                                        << (status == 204 ? QByteArray() : "answer " + QByteArray::number(status));
        }
    }
    void anyStatusIsAResponse()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/status"),
            ScriptedAnswer { .status = status,
                .body = body,
                .contentType = "text/plain",
                .headers = { { "X-Server", "scripted" } } });
        HttpClient client;
        const HttpResponse response = waitForTask(client.send(requestTo(server.url(QStringLiteral("/status")))));
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, body);
        // Sent as "X-Server" and asked for in lower case: header lookup ignores case.
        QCOMPARE(response.header("x-server"), QByteArray("scripted"));
        QCOMPARE(response.text(), QString::fromLatin1(body));
    }

    void textIsDecodedFromTheAnswersContentType()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/json"), ScriptedAnswer::json("{\"name\":\"caf\xc3\xa9\"}"));
        server.enqueue(QStringLiteral("/m3u"), ScriptedAnswer::text("#EXTM3U caf\xc3\xa9", "audio/x-mpegurl"));
        // The lone E9 byte reads as the accented letter only because the answer names its charset,
        // so this row shows that the header reaches the decoder.
        server.enqueue(QStringLiteral("/named"), ScriptedAnswer { .body = "caf\xe9", .charset = "ISO-8859-1" });
        HttpClient client;
        QCOMPARE(
            waitForTask(client.get(server.url(QStringLiteral("/json")))).text(), QStringLiteral("{\"name\":\"café\"}"));
        // No charset named: valid UTF-8 reads as UTF-8.
        QCOMPARE(waitForTask(client.get(server.url(QStringLiteral("/m3u")))).text(), QStringLiteral("#EXTM3U café"));
        QCOMPARE(waitForTask(client.get(server.url(QStringLiteral("/named")))).text(), QStringLiteral("café"));
    }

    void sendsMethodHeadersBodyAndDefaultUserAgent()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("POST /api"), ScriptedAnswer::json("{}"));
        HttpClient client;
        // The answer is scripted for the method and path alone. The query is not part of that key
        // and is checked afterwards in the recorded request.
        HttpRequest request = requestTo(server.url(QStringLiteral("/api?action=get_live_streams&category_id=7")));
        request.method = "POST";
        request.body = "payload";
        request.headers = { { "Accept", "*/*" }, { "X-Token", "abc" } };
        QCOMPARE(waitForTask(client.send(request)).status, 200);

        // value(0) gives a default-made record when nothing was recorded, so a missing request
        // shows as a failed comparison and not as an access past the end of the list.
        const RecordedRequest seen = server.requests(QStringLiteral("/api")).value(0);
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.query.queryItemValue(QStringLiteral("action")), QStringLiteral("get_live_streams"));
        QCOMPARE(seen.query.queryItemValue(QStringLiteral("category_id")), QStringLiteral("7"));
        QCOMPARE(seen.header("accept"), QByteArray("*/*"));
        QCOMPARE(seen.header("X-Token"), QByteArray("abc"));
        QCOMPARE(seen.body, QByteArray("payload"));
        QCOMPARE(seen.userAgent(), HttpClient::defaultUserAgent());
    }

    void headRequestEndsAtTheHeaders()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/movie.mp4"), ScriptedAnswer::text(sampleBody(5000), "video/mp4"));
        HttpClient client;
        HttpRequest request = requestTo(server.url(QStringLiteral("/movie.mp4")), 2000ms);
        // A HEAD answer announces the length of a body that is not sent. A client that waited for
        // those 5000 bytes would run into the two-second limit instead of ending at the headers.
        request.method = "HEAD";
        const HttpResponse response = waitForTask(client.send(request));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.header("Content-Length"), QByteArray("5000"));
        QVERIFY(response.body.isEmpty());
        QCOMPARE(server.lastRequest()->method, QByteArray("HEAD"));
    }

    void requestUserAgentReplacesTheDefault()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), ScriptedAnswer::text("ok"));
        HttpClient client;
        const QByteArray agent = "TiviMate/5.0.0 (Linux;Android 13) ExoPlayerLib/2.18.1";
        // The name is given in lower case on purpose: the default agent must give way to a
        // caller's header whatever its capitals.
        waitForTask(client.get(server.url(), { { "user-agent", agent }, { "Connection", "keep-alive" } }));
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.lastRequest()->userAgent(), agent);
    }

    void redirects_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<int>("maxRedirects");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("finalPath");
        // With two hops the path is /hop0, /hop1, /final, which takes two followed redirects. A
        // limit of 5 leaves room, and the next row shows that a limit of exactly 2 is still
        // enough.
        QTest::newRow("followed") << 2 << 5 << 200 << QStringLiteral("/final");
        QTest::newRow("exactly the limit") << 2 << 2 << 200 << QStringLiteral("/final");
        // A limit of 0 turns following off: the 302 itself is the answer, with its Location
        // header, and no error is raised. Going past a limit above 0 is a failure instead.
        QTest::newRow("not followed when the limit is 0") << 1 << 0 << 302 << QStringLiteral("/hop0");
    }
    void redirects()
    {
        QFETCH(int, hops);
        QFETCH(int, maxRedirects);
        QFETCH(int, status);
        QFETCH(QString, finalPath);
        ScriptedHttpServer server;
        for (int i = 0; i < hops; ++i) {
            // For two hops, i = 0 points to /hop1 and i = 1, the last, to /final.
            const QByteArray next = i + 1 < hops ? "/hop" + QByteArray::number(i + 1) : QByteArray("/final");
            server.enqueue(QStringLiteral("/hop%1").arg(i), ScriptedAnswer::redirect(next));
        }
        server.enqueue(QStringLiteral("/final"), ScriptedAnswer::text("arrived"));
        HttpClient client;
        HttpRequest request = requestTo(server.url(QStringLiteral("/hop0")));
        request.maxRedirects = maxRedirects;
        const HttpResponse response = waitForTask(client.send(request));
        QCOMPARE(response.status, status);
        QCOMPARE(response.url.path(), finalPath);
        if (status == 302) {
            QCOMPARE(response.header("Location"), QByteArray("/final"));
            QCOMPARE(server.requestCount(QStringLiteral("/final")), 0);
        } else {
            QCOMPARE(response.body, QByteArray("arrived"));
            // The request headers travel along the redirect.
            QCOMPARE(server.lastRequest()->userAgent(), HttpClient::defaultUserAgent());
        }
    }

    // Credentials in headers stay with the origin they were meant for; the rest of the request follows.
    void redirectToAnotherOriginDropsCredentialHeaders_data()
    {
        QTest::addColumn<bool>("stream");
        QTest::newRow("send") << false;
        QTest::newRow("stream") << true;
    }
    void redirectToAnotherOriginDropsCredentialHeaders()
    {
        QFETCH(bool, stream);
        ScriptedHttpServer first;
        ScriptedHttpServer second;
        // The first redirect stays on the same server and the second leaves it. Both servers run
        // at once on different ports, and a different port is enough to make another origin. The
        // credentials must survive the first step and be gone after the second.
        first.enqueue(QStringLiteral("/here"), ScriptedAnswer::redirect("/again", 307));
        first.enqueue(
            QStringLiteral("/again"), ScriptedAnswer::redirect(second.url(QStringLiteral("/there")).toEncoded()));
        second.enqueue(QStringLiteral("/there"), ScriptedAnswer::text("ok"));
        HttpClient client;
        HttpRequest request = requestTo(first.url(QStringLiteral("/here")));
        request.headers = { { "Authorization", "Bearer secret" }, { "cookie", "a=b" }, { "X-Custom", "kept" } };
        if (stream) {
            // Sending and streaming must both apply the rule. For a stream, waiting for the
            // headers is enough, because they are those of the final answer, after the redirects.
            auto opened = client.openStream(request);
            waitForTask(opened->waitForHeaders());
            QCOMPARE(opened->status(), 200);
        } else {
            QCOMPARE(waitForTask(client.send(request)).status, 200);
        }
        const RecordedRequest sameOrigin = first.requests(QStringLiteral("/again")).value(0);
        QCOMPARE(sameOrigin.header("Authorization"), QByteArray("Bearer secret"));
        QCOMPARE(sameOrigin.header("Cookie"), QByteArray("a=b"));
        const RecordedRequest otherOrigin = second.requests(QStringLiteral("/there")).value(0);
        QCOMPARE(otherOrigin.header("Authorization"), QByteArray());
        QCOMPARE(otherOrigin.header("Cookie"), QByteArray());
        QCOMPARE(otherOrigin.header("X-Custom"), QByteArray("kept"));
        QCOMPARE(otherOrigin.userAgent(), HttpClient::defaultUserAgent());
    }

    void redirectMethods_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        // Where the method changes to GET the body goes with it, hence the empty expected body.
        // The 307 and 308 rows need the body to be sent a second time.
        QTest::newRow("303 continues with GET") << 303 << QByteArray("GET") << QByteArray();
        QTest::newRow("302 after POST continues with GET") << 302 << QByteArray("GET") << QByteArray();
        QTest::newRow("307 keeps the method and body") << 307 << QByteArray("POST") << QByteArray("form");
        QTest::newRow("308 keeps the method and body") << 308 << QByteArray("POST") << QByteArray("form");
    }
    void redirectMethods()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/submit"), ScriptedAnswer::redirect("/result", status));
        server.enqueue(QStringLiteral("/result"), ScriptedAnswer::text("done"));
        HttpClient client;
        HttpRequest request = requestTo(server.url(QStringLiteral("/submit")));
        request.method = "POST";
        request.body = "form";
        QCOMPARE(waitForTask(client.send(request)).body, QByteArray("done"));
        const RecordedRequest followed = server.requests(QStringLiteral("/result")).value(0);
        QCOMPARE(followed.method, method);
        QCOMPARE(followed.body, body);
    }

    void tooManyRedirectsFail_data()
    {
        QTest::addColumn<bool>("stream");
        QTest::newRow("send") << false;
        QTest::newRow("stream") << true;
    }
    void tooManyRedirectsFail()
    {
        QFETCH(bool, stream);
        ScriptedHttpServer server;
        // The path redirects to itself, and this one scripted answer serves every visit, so only
        // the client's limit can end the loop.
        server.enqueue(QStringLiteral("/loop"), ScriptedAnswer::redirect("/loop"));
        HttpClient client;
        HttpRequest request = requestTo(server.url(QStringLiteral("/loop")));
        request.maxRedirects = 3;
        std::optional<HttpError> error;
        if (stream) {
            // Opening a stream does not throw for this failure; it surfaces when the headers are
            // awaited. Hence the try block stands around the wait and not around the opening.
            auto opened = client.openStream(request);
            try {
                waitForTask(opened->waitForHeaders());
            } catch (const HttpError& failure) {
                error = failure;
            }
        } else {
            error = failureOf(client, request);
        }
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::other);
        // The first request and three followed redirects (Qt may resend one on a connection the server closed).
        QVERIFY(server.requestCount(QStringLiteral("/loop")) >= 4);
    }

    void redirectFromHttpsToHttpIsRefused()
    {
        ScriptedHttpServer plain;
        plain.enqueue(QStringLiteral("/"), ScriptedAnswer::text("in clear"));
        ScriptedHttpServer secure(ScriptedHttpServer::Transport::tls);
        secure.enqueue(QStringLiteral("/"), ScriptedAnswer::redirect(plain.url().toEncoded()));
        // Trust the test server for this test only, so the refusal comes from the redirect rule.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.addCaCertificate(secure.certificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
        HttpClient client;
        const auto error = failureOf(client, requestTo(secure.url()));
        // The default TLS configuration is shared by the whole process. It is restored before the
        // checks, because a failing QVERIFY leaves the function at once and later tests would then
        // go on trusting this certificate.
        QSslConfiguration::setDefaultConfiguration(saved);
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::other);
        // One request on the TLS server shows that the handshake worked, so the failure does come
        // from the redirect. None on the plain server shows that the refusal comes before anything
        // is sent in clear.
        QCOMPARE(secure.requestCount(), 1);
        QCOMPARE(plain.requestCount(), 0);
    }

    // The limit covers the whole exchange: each piece arrives well within any inactivity limit, yet the
    // answer as a whole takes longer than allowed.
    void wholeExchangeTimeOut_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        // 60 bytes, one every 40 ms, take about 2400 ms, six times the 400 ms limit, though data
        // keeps arriving all the time.
        QTest::newRow("trickled body") << ScriptedAnswer {
            .body = sampleBody(60), .trickleBytes = 1, .trickleIntervalMs = 40
        };
        QTest::newRow("slow headers") << ScriptedAnswer { .body = "late", .headerDelayMs = 3000 };
        QTest::newRow("stalled body") << ScriptedAnswer { .body = sampleBody(1000), .stallAfterBytes = 100 };
    }
    void wholeExchangeTimeOut()
    {
        QFETCH(ScriptedAnswer, answer);
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/slow"), answer);
        HttpClient client;
        const auto error = failureOf(client, requestTo(server.url(QStringLiteral("/slow")), 400ms));
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::timeout);
        // A timed-out request is not sent again.
        QCOMPARE(server.requestCount(), 1);
    }

    void trickledBodyWithinTheLimitArrivesWhole()
    {
        ScriptedHttpServer server;
        const QByteArray body = sampleBody(40);
        // 40 bytes in pieces of 8 are five pieces, 10 ms apart. This guards against a limit that
        // would end any slow but lawful answer.
        server.enqueue(
            QStringLiteral("/"), ScriptedAnswer { .body = body, .trickleBytes = 8, .trickleIntervalMs = 10 });
        HttpClient client;
        QCOMPARE(waitForTask(client.send(requestTo(server.url(), 5000ms))).body, body);
    }

    // A list of megabytes arrives in many pieces, each read straight into the body: however it is framed or
    // budgeted, every byte arrives once and in order.
    void largeBodyArrivesWhole_data()
    {
        // Without an announced length the client cannot size the body beforehand, and only the
        // closing of the connection marks its end.
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("budgeted");
        QTest::newRow("announced length") << true << false;
        QTest::newRow("ends with the connection") << false << false;
        QTest::newRow("announced length, within a budget") << true << true;
        QTest::newRow("ends with the connection, within a budget") << false << true;
    }

    void largeBodyArrivesWhole()
    {
        QFETCH(bool, announced);
        QFETCH(bool, budgeted);
        ScriptedHttpServer server;
        // The extra 7 bytes give 6291463 in all, so the body does not end on a round buffer size
        // and the last read is a partial one.
        const QByteArray body = sampleBody(6 * 1024 * 1024 + 7);
        server.enqueue(QStringLiteral("/"), ScriptedAnswer { .body = body, .omitContentLength = !announced });
        // The request holds only a pointer to the budget, which must therefore outlive the
        // exchange. Its 64 MiB leave ample room for this body, so a refusal for size would be an
        // error here.
        BodyBudget budget(64 * 1024 * 1024);
        HttpRequest request = requestTo(server.url(), 20000ms);
        if (budgeted)
            request.bodyBudget = &budget;
        HttpClient client;
        const HttpResponse response = waitForTask(client.send(std::move(request)));
        // The size comes first because its failure prints both numbers, while the check of the
        // contents can only say that something differs.
        QCOMPARE(response.body.size(), body.size());
        QVERIFY(response.body == body);
    }

    void connectionFailures_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::newRow("closed without an answer") << ScriptedAnswer::dropped();
        QTest::newRow("closed in the middle of the body")
            << ScriptedAnswer { .body = sampleBody(2000), .dropAfterBytes = 500 };
        // The status and headers have arrived intact, yet with 0 of the 100 announced bytes the
        // answer is not whole and must not pass for an empty body.
        QTest::newRow("closed after the headers") << ScriptedAnswer { .body = sampleBody(100), .dropAfterBytes = 0 };
        // An error status's own error must not hide the broken connection: its few bytes are no whole answer.
        ScriptedAnswer errorCut = ScriptedAnswer::withStatus(503, sampleBody(1000));
        errorCut.dropAfterBytes = 10;
        QTest::newRow("an error status closed in its body") << errorCut;
    }
    void connectionFailures()
    {
        QFETCH(ScriptedAnswer, answer);
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), answer);
        HttpClient client;
        const auto error = failureOf(client, requestTo(server.url()));
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::connection);
    }

    void refusedConnectionFails()
    {
        // Listening on port 0 lets the system pick a free port. Leaving the block closes that
        // server again, so the number is a real one with nobody listening behind it.
        quint16 port = 0;
        {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            port = closed.serverPort();
        }
        HttpClient client;
        const auto error = failureOf(client, requestTo(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::connection);
    }

    // These addresses fail before there is anything to connect to, so the kind is "other" and not
    // "connection". The last one is a well-formed address whose scheme is not HTTP.
    void invalidAddressFails_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("empty") << QUrl();
        QTest::newRow("no host") << QUrl(QStringLiteral("http:///x"));
        QTest::newRow("other scheme") << QUrl(QStringLiteral("ftp://127.0.0.1/x"));
    }
    void invalidAddressFails()
    {
        QFETCH(QUrl, url);
        HttpClient client;
        const auto error = failureOf(client, requestTo(url));
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::other);
    }

    void errorMessagesNeverCarryTheAddress_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::newRow("dropped") << ScriptedAnswer::dropped();
        QTest::newRow("time-out") << ScriptedAnswer { .headerDelayMs = 3000 };
        // Here the exchange itself succeeds. FF and FE cannot occur in UTF-8, so the failure comes
        // only when the text is decoded.
        QTest::newRow("broken JSON") << ScriptedAnswer {
            .body = "\xff\xfe", .contentType = "application/json", .charset = "utf-8"
        };
    }
    void errorMessagesNeverCarryTheAddress()
    {
        QFETCH(ScriptedAnswer, answer);
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/player_api.php"), answer);
        HttpClient client;
        // The credentials stand twice in the address, before the host and in the query, so that
        // leaving out only one of the two places would still be noticed.
        QUrl url = server.urlWithCredentials(QStringLiteral("someone"), QStringLiteral("s3cretPass"),
            QStringLiteral("/player_api.php?username=someone&password=s3cretPass"));
        QString message;
        try {
            // text() belongs inside the try block: for the broken JSON row it is the call that
            // throws. The 300 ms limit is what ends the row whose headers take 3000 ms.
            waitForTask(client.send(requestTo(url, 300ms))).text();
            QFAIL("the exchange should have failed");
        } catch (const HttpError& error) {
            message = error.text();
        }
        // An empty message would pass all the checks below without proving anything.
        QVERIFY(!message.isEmpty());
        for (const char* secret : { "s3cretPass", "someone", "127.0.0.1", "player_api" }) {
            QVERIFY2(!message.contains(QLatin1String(secret)), qPrintable(message));
        }
    }

    void untrustedCertificateIsRefused()
    {
        ScriptedHttpServer server(ScriptedHttpServer::Transport::tls);
        QVERIFY(server.isListening());
        server.enqueue(QStringLiteral("/"), ScriptedAnswer::text("secret data"));
        HttpClient client;
        // Nothing adds this server's certificate to the trusted ones, unlike in the redirect test.
        // The handshake must fail, and the count of 0 below shows that no request was sent over
        // it.
        const auto error = failureOf(client, requestTo(server.url()));
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::tls);
        QCOMPARE(server.requestCount(), 0);
    }

    void destroyingTheClientEndsItsRequests()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), ScriptedAnswer { .body = "late", .headerDelayMs = 3000 });
        auto client = std::make_unique<HttpClient>();
        // The task starts running when it is created and is not awaited yet, so the client can be
        // destroyed while the exchange is under way.
        QCoro::Task<HttpResponse> pending = client->send(requestTo(server.url()));
        // Without this wait the client might be gone before the request had left, and the test
        // would not cover an exchange in flight.
        QVERIFY(server.waitForRequests(1));
        client.reset();
        try {
            // The task outlives its client and must still finish, with an error. If it were simply
            // dropped, whoever awaits it would wait forever.
            waitForTask(std::move(pending));
            QFAIL("the request should have ended");
        } catch (const HttpError& error) {
            QCOMPARE(error.kind(), HttpError::Kind::cancelled);
        }
    }

    // The program's exit: the services go without tearing the network down. Their client stays, and an exchange
    // still in flight neither ends nor resumes its task, not even once its answer has arrived.
    void clientLeftToTheProcessEndOutlivesItsParentAndStillsItsExchanges()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), ScriptedAnswer { .body = "late", .headerDelayMs = 300 });
        auto parent = std::make_unique<QObject>();
        // The QPointer turns null if the client is deleted, which is how the test sees whether the
        // client outlived its parent.
        const QPointer<HttpClient> client = new HttpClient(parent.get());
        bool resumed = false;
        // The coroutine gets what it needs as parameters, not captures. Captures live in the
        // lambda object, which is gone at the end of this statement while the coroutine is still
        // suspended; parameters are kept in its own frame. The two references point to objects
        // that still exist when it resumes.
        QCoro::Task<> pending = [](HttpClient& client, QUrl url, bool& resumed) -> QCoro::Task<> {
            QCoro::Task<HttpResponse> exchange = client.send(requestTo(url));
            try {
                // The error is swallowed so that the flag below is set however the exchange ends.
                // The test asks only whether the task resumed at all.
                co_await std::move(exchange);
            } catch (const HttpError&) {
            }
            resumed = true;
        }(*client, server.url(), resumed);
        QVERIFY(server.waitForRequests(1));

        // This has to come before the parent goes, since a QObject deletes the children it still
        // has.
        client->leaveToProcessEnd();
        parent.reset();
        QVERIFY(client);
        QTest::qWait(1000); // the answer comes after 300 ms
        QVERIFY(!resumed);

        // Only this test goes on past that point: its client is destroyed, which ends the exchange it stilled.
        for (QNetworkReply* reply : client->networkAccessManager()->findChildren<QNetworkReply*>())
            reply->blockSignals(false);
        // The client has no owner any more, so the test deletes it. The task must then resume
        // before the function returns, because it writes to a local flag.
        delete client.data();
        QTRY_VERIFY(resumed);
    }

    void oversizedBodyFails()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), ScriptedAnswer::text(sampleBody(100000)));
        HttpClient client;
        HttpRequest request = requestTo(server.url());
        // The answer has 100000 bytes, a hundred times the limit. The error still carries status
        // 200, as the headers had arrived before the body was refused.
        request.maxBodyBytes = 1000;
        const auto error = failureOf(client, request);
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::tooLarge);
        QCOMPARE(error->message(), QStringLiteral("Response too large"));
        QCOMPARE(error->status(), 200);
    }

    void streamReadsTheBodyInPieces_data()
    {
        QTest::addColumn<bool>("honourRange");
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("from");
        // A server that honours the range sends 200000 - 70000 = 130000 bytes with status 206. One
        // that ignores it sends everything from 0 with status 200, and the caller must be able to
        // tell the two apart.
        QTest::newRow("range honoured") << true << 206 << qsizetype(70000);
        QTest::newRow("range ignored") << false << 200 << qsizetype(0);
    }
    void streamReadsTheBodyInPieces()
    {
        QFETCH(bool, honourRange);
        QFETCH(int, status);
        QFETCH(qsizetype, from);
        const QByteArray body = sampleBody(200000);
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/movie.mkv"),
            ScriptedAnswer { .body = body,
                .contentType = "video/x-matroska",
                .trickleBytes = 16384,
                .trickleIntervalMs = 5,
                .honourRange = honourRange });
        HttpClient client;
        HttpRequest request = requestTo(server.url(QStringLiteral("/movie.mkv")));
        request.headers = { { "Range", "bytes=70000-" } };
        auto stream = client.openStream(request, 5000ms);
        int headerSignals = 0;
        connect(stream.get(), &HttpStream::headersReceived, this, [&headerSignals] { ++headerSignals; });

        QByteArray received;
        int pieces = 0;
        int statusAtHeaders = 0;
        // This lambda may capture by reference: it lives until the end of the whole statement, and
        // waitForTask returns only when the coroutine is done.
        waitForTask([&]() -> QCoro::Task<> {
            co_await stream->waitForHeaders();
            // The status is noted at this moment to show that it is already known when the headers
            // arrive, before any of the body is read.
            statusAtHeaders = stream->status();
            while (co_await stream->waitForData()) {
                // Each read asks for 4096 bytes while the server sends 16384 at a time.
                // waitForData must therefore keep answering true while unread bytes are left, even
                // after the connection has finished, or the tail would be lost.
                received += stream->read(4096);
                ++pieces;
            }
        }());
        QCOMPARE(statusAtHeaders, status);
        QCOMPARE(headerSignals, 1);
        QCOMPARE(stream->contentLength(), body.size() - from);
        QVERIFY(stream->isFinished());
        QVERIFY(!stream->error());
        QCOMPARE(received.size(), body.size() - from);
        QVERIFY(received == body.mid(from));
        QVERIFY(pieces > 1);
        QCOMPARE(server.lastRequest()->range(), QByteArray("bytes=70000-"));
        // Qt by default asks for compressed answers and unpacks them itself. Byte ranges and the
        // announced length would then no longer match the bytes read, so a stream asks for the
        // body as it is.
        QCOMPARE(server.lastRequest()->header("Accept-Encoding"), QByteArray("identity"));
        if (honourRange) {
            // The end of a range is inclusive, so the last byte of 200000 has the number 199999.
            QCOMPARE(stream->header("Content-Range"), QByteArray("bytes 70000-199999/200000"));
        }
    }

    void streamFollowsRedirects()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/old"), ScriptedAnswer::redirect("/new", 301));
        server.enqueue(QStringLiteral("/new"), ScriptedAnswer::text("moved here"));
        HttpClient client;
        auto stream = client.openStream(requestTo(server.url(QStringLiteral("/old"))));
        int headerSignals = 0;
        connect(stream.get(), &HttpStream::headersReceived, this, [&headerSignals] { ++headerSignals; });
        QByteArray body;
        waitForTask([&]() -> QCoro::Task<> {
            co_await stream->waitForHeaders();
            while (co_await stream->waitForData()) {
                body += stream->readAll();
            }
        }());
        // The headers of the 301 are not announced; only those of the final answer raise the
        // signal.
        QCOMPARE(headerSignals, 1);
        QCOMPARE(stream->status(), 200);
        QCOMPARE(stream->url().path(), QStringLiteral("/new"));
        QCOMPARE(body, QByteArray("moved here"));
    }

    void streamGivesErrorStatusesAsAnswers()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), ScriptedAnswer::withStatus(404, "gone"));
        HttpClient client;
        auto stream = client.openStream(requestTo(server.url()));
        QByteArray body;
        waitForTask([&]() -> QCoro::Task<> {
            // Neither wait throws for a 404: an error status is an answer like any other, and its
            // body is read in the same way.
            co_await stream->waitForHeaders();
            while (co_await stream->waitForData()) {
                body += stream->readAll();
            }
        }());
        QCOMPARE(stream->status(), 404);
        QCOMPARE(body, QByteArray("gone"));
    }

    void streamHeaderTimeOut()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), ScriptedAnswer { .body = "late", .headerDelayMs = 3000 });
        HttpClient client;
        // The second argument limits the wait for the headers: 200 ms against a server that delays
        // them by 3000 ms.
        auto stream = client.openStream(requestTo(server.url()), 200ms);
        try {
            waitForTask(stream->waitForHeaders());
            QFAIL("the headers should not have arrived");
        } catch (const HttpError& error) {
            QCOMPARE(error.kind(), HttpError::Kind::timeout);
        }
        // A stream whose headers timed out is over and does not go on waiting in the background.
        QVERIFY(stream->isFinished());
    }

    void streamDroppedMidBodyFailsAfterTheBytesThatArrived()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), ScriptedAnswer { .body = sampleBody(5000), .dropAfterBytes = 1000 });
        HttpClient client;
        auto stream = client.openStream(requestTo(server.url()));
        QByteArray received;
        std::optional<HttpError> failure;
        waitForTask([&]() -> QCoro::Task<> {
            co_await stream->waitForHeaders();
            // Only the reading loop is guarded. A failure while waiting for the headers would
            // escape and fail the test, because here the break must come in the body.
            try {
                while (co_await stream->waitForData()) {
                    received += stream->readAll();
                }
            } catch (const HttpError& error) {
                failure = error;
            }
        }());
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpError::Kind::connection);
        // How many of the 1000 sent bytes are handed over before the break depends on timing, so
        // only the upper bound is fixed.
        QVERIFY(received.size() <= 1000);
    }

    void streamAbortEndsWithCancelled()
    {
        ScriptedHttpServer server;
        // Without a length and with a stall after 10 bytes, this body has no end of its own, so
        // only the abort can finish the stream.
        server.enqueue(QStringLiteral("/live.ts"),
            ScriptedAnswer { .body = sampleBody(1000), .stallAfterBytes = 10, .omitContentLength = true });
        HttpClient client;
        auto stream = client.openStream(requestTo(server.url(QStringLiteral("/live.ts"))));
        bool finishedSignal = false;
        connect(stream.get(), &HttpStream::finished, this, [&finishedSignal] { finishedSignal = true; });
        waitForTask(stream->waitForHeaders());
        QVERIFY(waitForTask(stream->waitForData()));
        stream->abort();
        // The signal is waited for with the event loop running, so it may come during abort() or
        // later. The error must be there before it is read on the line after next.
        QTRY_VERIFY(finishedSignal);
        QVERIFY(stream->error());
        QCOMPARE(stream->error()->kind(), HttpError::Kind::cancelled);
    }

    void destroyingARunningStreamIsSafe()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/"), ScriptedAnswer { .body = sampleBody(1000), .stallAfterBytes = 10 });
        HttpClient client;
        auto stream = client.openStream(requestTo(server.url()));
        waitForTask(stream->waitForHeaders());
        // The stream goes while 990 bytes of its body are still due, so its transfer is cut off in
        // the middle.
        stream.reset();
        // Running the event loop for a moment lets signals and delayed deletions left over from
        // the stream arrive inside this test, where a crash would point to the right place.
        QTest::qWait(20);
        QCOMPARE(server.requestCount(), 1);
    }
};

// The tests need an event loop for the network and the coroutines but no windows, so they run
// without a display.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_HttpClient.moc"
