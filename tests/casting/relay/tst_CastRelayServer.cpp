/*
 * Tests the relay between a TV and a stream provider by playing both of them on loopback. A test
 * exposes a provider URL, requests the resulting relay URL over a raw socket with exchange(), and
 * compares status, headers and body with the known bytes of m_source. The provider is a
 * ScriptedHttpServer, or a RawProvider where the way the answer is cut into pieces matters.
 * Client, relay and scripted provider are rebuilt before each test and taken down in a fixed order
 * after it. main() runs the whole class twice, once for each way the relay can read a provider.
 */
#include "casting/relay/CastRelayServer.h"
#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "platform/AppException.h"
#include "platform/http/HttpClient.h"
#include "support/LoadedMachine.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"

#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The provider's stream: byte i is i mod 251, so a byte out of place shows.
QByteArray sourceBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        // Since 251 is prime, the pattern does not line up with buffers whose size is a power of
        // two: a block misplaced by 4096 bytes is off by 4096 mod 251 = 80. Only an error of a
        // multiple of 251 bytes would go unseen.
        bytes[i] = char(i % 251);
    }
    return bytes;
}

// The expected lengths derive from this size: a shift of 100,000 leaves the TV a stream of 900,000
// bytes.
constexpr qint64 sourceSize = 1'000'000;

// How the scripted provider answers a request for "bytes=N-".
enum class Provider { honoursRange, ignoresRange, withoutLength };

// Gives 0 for a request without a range. The end of a range is left out, so a test has to compare
// the whole header to see it.
qint64 rangeStart(const RecordedRequest& request)
{
    static const QRegularExpression first(QStringLiteral("bytes=(\\d+)-"));
    const QRegularExpressionMatch match = first.match(QString::fromLatin1(request.range()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// With from = 100,000 the range is answered 206 with "bytes 100000-999999/1000000" and the rest of
// the source. A provider that ignores ranges sends all of it with 200. One without a length still
// answers 206 with a Content-Range but leaves Content-Length out.
ScriptedAnswer providerAnswer(Provider provider, const QByteArray& source, const RecordedRequest& request)
{
    ScriptedAnswer answer;
    answer.contentType = "video/mp2t";
    const qint64 from = rangeStart(request);
    if (provider == Provider::ignoresRange || request.range().isEmpty()) {
        answer.body = source;
    } else {
        answer.status = 206;
        answer.body = source.mid(from);
        answer.headers.append({ "Content-Range",
            "bytes " + QByteArray::number(from) + '-' + QByteArray::number(source.size() - 1) + '/'
                + QByteArray::number(source.size()) });
    }
    answer.omitContentLength = provider == Provider::withoutLength;
    return answer;
}

// A status of 0 means that no complete response head arrived.
struct RawResponse
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Tells a missing header (no value) from an empty one, which the tests for an unknown length
    // depend on.
    std::optional<QByteArray> header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                return value;
            }
        }
        return std::nullopt;
    }
};

RawResponse parseResponse(const QByteArray& received)
{
    RawResponse response;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        return response;
    }
    const QList<QByteArray> lines = received.left(end).split('\n');
    // value() gives an empty default when a part is missing, so a malformed first line ends as
    // status 0 instead of an access out of range. The carriage returns left by splitting at line
    // feeds go with trimmed().
    response.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        response.headers.append({ lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed() });
    }
    // The body is taken as it came, with no chunked decoding. If the relay passed on chunk
    // framing, the comparison with the source would fail.
    response.body = received.mid(end + 4);
    return response;
}

// A TV: one request over its own connection from 127.0.0.1 (or the address given), read until the relay closes
// it.
RawResponse exchange(
    quint16 port, const QByteArray& request, int timeoutMs = LoadedMachine::waitMs, const QHostAddress& from = {})
{
    QTcpSocket socket;
    if (!from.isNull()) {
        socket.bind(from);
    }
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(request);
    // Waits with the event loop running. A blocking wait on the socket would stop RawProvider,
    // which lives in this thread, and the answer would never come.
    const bool closed = QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    // Picks up what is still in the socket after the close. If the relay never closed, the empty
    // response returned below has status 0 and fails the caller's checks.
    received += socket.readAll();
    if (!closed) {
        qWarning("the relay did not end its response");
        return {};
    }
    return parseResponse(received);
}

// An empty range leaves the Range header out altogether. No Connection header is sent either: the
// relay is expected to close after its response by itself, which is what exchange() waits for.
QByteArray getRequest(const QString& path, const QByteArray& range = {}, const QByteArray& method = "GET")
{
    QByteArray request = method + ' ' + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!range.isEmpty()) {
        request += "Range: " + range + "\r\n";
    }
    return request + "\r\n";
}

bool logged(const QString& message)
{
    const QStringList& lines = AppLog::logLines();
    // The message must end the line, so text logged after it makes the check fail, while whatever
    // the log puts before the tag is ignored.
    return std::any_of(lines.begin(), lines.end(),
        [&](const QString& line) { return line.endsWith(QStringLiteral("[relay] ") + message); });
}

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // The line reads like "VmRSS:   12345 kB": the six characters of the label are cut
            // off, the number is taken up to the next space and turned from KiB into bytes. The
            // figure covers the whole process, so the test's own servers and sockets count too.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

// Shortens the relay's waits so that the failure tests end within seconds. Several tests lean on
// these values: 600 ms without data counts as a stalled provider, and a client has 1500 ms to
// finish its request.
CastRelayServer::Timings quickTimings()
{
    CastRelayServer::Timings timings;
    timings.upstreamHeaders = 1500ms;
    timings.upstreamStall = 600ms;
    timings.retryAfterStatus = 100ms;
    timings.retryAfterError = 50ms;
    timings.probeHeaders = 1500ms;
    timings.requestHeaders = 1500ms;
    return timings;
}

// A provider that writes its answer as given, in pieces with a pause between them, so that a head or a body can
// arrive split wherever a test wants; each request gets the next answer (the last one repeats).
class RawProvider : public QObject
{
public:
    // One answer: its pieces, and whether the connection closes after the last one (else it stays open).
    struct Answer
    {
        QList<QByteArray> pieces;
        // An answer is closed by default, which is also how a body without a length is ended.
        bool closeAfter = true;
    };

    RawProvider()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The socket is the context object, so the connection goes away with it and the
                // lambda cannot run on a deleted socket.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRequest(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free one; url() reads it back, so it can be called only
        // after the constructor.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    void setAnswers(QList<Answer> answers) { m_answers = std::move(answers); }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // Holds one entry for each request answered, in order, and an empty one for a request without
    // a range. Its size therefore also counts the attempts.
    const QList<QByteArray>& ranges() const { return m_ranges; }

private:
    void onRequest(QTcpSocket* socket)
    {
        QByteArray& buffer = m_received[socket];
        buffer += socket->readAll();
        // The request may arrive in parts, so nothing is sent before the blank line that ends its
        // head. The property keeps bytes arriving later on the same connection from starting a
        // second answer.
        if (!buffer.contains("\r\n\r\n") || socket->property("answered").toBool()) {
            return;
        }
        socket->setProperty("answered", true);
        static const QRegularExpression range(QStringLiteral("(?i)\r\nrange: *([^\r]*)"));
        m_ranges.append(range.match(QString::fromLatin1(buffer)).captured(1).toLatin1());
        // The index stops at the last answer: with two answers the third request gets min(2, 1) =
        // 1. If none were set, value() returns an empty Answer and the connection is simply
        // closed.
        const Answer answer = m_answers.value(std::min<qsizetype>(m_ranges.size() - 1, m_answers.size() - 1));
        send(socket, answer, 0);
    }

    void send(QPointer<QTcpSocket> socket, Answer answer, qsizetype piece)
    {
        // The relay may have closed the connection between two pieces. The QPointer is then null
        // and the rest of the answer is dropped.
        if (!socket) {
            return;
        }
        if (piece == answer.pieces.size()) {
            if (answer.closeAfter) {
                socket->disconnectFromHost();
            }
            return;
        }
        socket->write(answer.pieces[piece]);
        // Each piece is handed to the system before the next is written, and the two milliseconds
        // give the relay time to read it alone. The timer's context is this object, so no piece is
        // sent after it is destroyed.
        socket->flush();
        QTimer::singleShot(2, this, [this, socket, answer, piece] { send(socket, answer, piece + 1); });
    }

    QTcpServer m_server;
    QList<Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_received;
    QList<QByteArray> m_ranges;
};

// Every byte of text as a piece of its own.
QList<QByteArray> byteByByte(const QByteArray& text)
{
    QList<QByteArray> pieces;
    for (const char c : text) {
        pieces.append(QByteArray(1, c));
    }
    return pieces;
}

} // namespace

// Lets the enum travel in a QVariant, as test table columns require. The macro has to stand at
// global scope, outside the namespace that holds the enum.
Q_DECLARE_METATYPE(Provider)

// Runs once with the relay reading plain http providers itself (the body spliced to the TV) and once through the
// app's HTTP client: every behaviour holds on both.
class TestCastRelayServer : public QObject
{
    Q_OBJECT

public:
    // The flag has to be given, so the ready-made QTEST main macros, which build the class without
    // arguments, do not fit; main() at the end does their work.
    explicit TestCastRelayServer(bool directUpstream)
        : m_direct(directUpstream)
    {
    }

private:
    const bool m_direct;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<CastRelayServer> m_relay;
    std::unique_ptr<ScriptedHttpServer> m_provider;
    // Made once for each test object and const, so tests can share it without one changing what
    // another compares with.
    const QByteArray m_source = sourceBytes(sourceSize);

    // Gives the relay URL for a provider URL. Byte 0 of what the TV sees is byte shift of the
    // source. Only the renderer's address is served; the default is the one exchange() connects
    // from.
    QString expose(
        const QString& url, qint64 shift = 0, const QHostAddress& renderer = QHostAddress(QHostAddress::LocalHost))
    {
        return waitForTask(m_relay->expose(url, shift, renderer));
    }
    // The path of a relay URL, as a TV requests it.
    static QString pathOf(const QString& relayUrl) { return QUrl(relayUrl).path(); }

private Q_SLOTS:
    void init()
    {
        AppLog::logLines().clear();
        m_http = std::make_unique<HttpClient>();
        m_relay = std::make_unique<CastRelayServer>(*m_http);
        // The relay builds its URLs from this address, so a fixed loopback one keeps the tests
        // independent of the machine's network.
        m_relay->setLanAddressSource([] { return std::optional<QString>(QStringLiteral("127.0.0.1")); });
        m_relay->setTimings(quickTimings());
        m_relay->setDirectUpstream(m_direct);
        m_provider = std::make_unique<ScriptedHttpServer>();
    }

    void cleanup()
    {
        // The relay uses the HTTP client by reference and may still have transfers running, so it
        // goes first and the client last.
        m_relay.reset();
        m_provider.reset();
        m_http.reset();
    }

    void exposeGivesUnguessableKeysOnTheLanAddress()
    {
        const QString url = m_provider->url(QStringLiteral("/movie/u/p/7.MKV?token=1")).toString();
        const QString first = expose(url);
        const QString second = expose(url);
        // The form asks for a running number, 32 hex digits and the extension in lower case,
        // although the source URL has it in capitals. Exposing one URL twice must raise the number
        // by one and give another token.
        const QRegularExpression form(
            QStringLiteral("^http://127\\.0\\.0\\.1:%1/v(\\d+)-([0-9a-f]{32})\\.mkv$").arg(m_relay->port()));
        const QRegularExpressionMatch a = form.match(first);
        const QRegularExpressionMatch b = form.match(second);
        QVERIFY2(a.hasMatch(), qPrintable(first));
        QVERIFY2(b.hasMatch(), qPrintable(second));
        QCOMPARE(b.captured(1).toInt(), a.captured(1).toInt() + 1);
        QVERIFY(a.captured(2) != b.captured(2));
        QVERIFY(logged(QStringLiteral("listening on port %1").arg(m_relay->port())));
        QVERIFY(logged(QStringLiteral("expose ") + redactCredentials(url) + QStringLiteral(" as ") + first));

        // Both stay servable.
        m_provider->setHandler(QStringLiteral("/movie/*"), [this](const RecordedRequest& request) {
            return providerAnswer(Provider::honoursRange, m_source, request);
        });
        for (const QString& relayUrl : { first, second }) {
            const RawResponse response = exchange(m_relay->port(), getRequest(pathOf(relayUrl)));
            QCOMPARE(response.status, 200);
            // The provider announces video/mp2t here. The TV is told the type that belongs to the
            // extension instead.
            QCOMPARE(response.header("Content-Type").value_or(""), QByteArray("video/x-matroska"));
            QCOMPARE(response.body, m_source);
        }
    }

    void credentialsNeverReachTheRelayUrlOrTheLog()
    {
        // An Xtream live stream: no extension in the path, the account in it.
        const QString url = QStringLiteral("http://127.0.0.1:9/live/alice/s3cret/123");
        // The shift is 3,145,733 bytes, which the log shows as 3MB: whole units of 1,048,576 with
        // the remaining 5 bytes dropped.
        const QString relayUrl = expose(url, 3 * 1'048'576 + 5);
        QVERIFY2(!relayUrl.contains(QLatin1String("alice")) && !relayUrl.contains(QLatin1String("s3cret")),
            qPrintable(relayUrl));
        // Section 3 onwards, split at slashes, is the path behind host and port. It must have no
        // dot, since the source path offers no extension to copy.
        QVERIFY2(!relayUrl.contains(QLatin1String("8080")) && !relayUrl.section(QLatin1Char('/'), 3).contains('.'),
            qPrintable(relayUrl));
        const QString log = AppLog::memoryText();
        QVERIFY2(!log.contains(QLatin1String("alice")) && !log.contains(QLatin1String("s3cret")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral(" as ") + relayUrl + QStringLiteral(" (shift 3MB)")), qPrintable(log));
    }

    void exposeWithoutLanAddressFails()
    {
        m_relay->setLanAddressSource([] { return std::optional<QString>(); });
        try {
            expose(QStringLiteral("http://127.0.0.1:9/a.ts"));
            QFAIL("expose succeeded without a LAN address");
        } catch (const AppException& error) {
            QCOMPARE(error.message(), QStringLiteral("No LAN address found — is Wi-Fi connected?"));
        }
    }

    // Only the path counts: a dot in the host, a folder, the query or the fragment gives no
    // extension. Without an extension, or with one that has no type of its own, the type falls
    // back to video/mp4.
    void contentTypeFollowsThePathsExtension_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("type");
        QTest::newRow("mkv") << "http://h/movie/u/p/1.mkv"
                             << "mkv"
                             << "video/x-matroska";
        QTest::newRow("ts, upper case, query") << "http://h/live/u/p/1.TS?x=1.mkv"
                                               << "ts"
                                               << "video/mp2t";
        QTest::newRow("webm") << "http://h/a.webm"
                              << "webm"
                              << "video/webm";
        QTest::newRow("avi") << "http://h/a.avi#frag"
                             << "avi"
                             << "video/x-msvideo";
        QTest::newRow("m3u8 has no entry") << "http://h/a.m3u8"
                                           << "m3u8"
                                           << "video/mp4";
        QTest::newRow("no dot in the path") << "http://1.2.3.4:8080/user/pass/123"
                                            << ""
                                            << "video/mp4";
        QTest::newRow("dot only in a folder") << "http://h/v1.2/stream"
                                              << ""
                                              << "video/mp4";
        QTest::newRow("dot only in the query") << "http://h/play?file=a.mkv"
                                               << ""
                                               << "video/mp4";
        // Seven letters are too many to be taken for an extension, so none is reported.
        QTest::newRow("too long to be one") << "http://h/a.abcdefg"
                                            << ""
                                            << "video/mp4";
    }

    void contentTypeFollowsThePathsExtension()
    {
        QFETCH(QString, url);
        QFETCH(QString, extension);
        QFETCH(QString, type);
        QCOMPARE(relayUrlExtension(url), extension);
        QCOMPARE(relayContentType(url), type);
    }

    void probeReadsTheTotalOfTheContentRange_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<std::optional<qint64>>("length");
        ScriptedAnswer known = ScriptedAnswer::withStatus(206, "x");
        known.headers.append({ QByteArray("Content-Range"), QByteArray("bytes 0-0/10000000") });
        ScriptedAnswer unknown = known;
        unknown.headers = { { "Content-Range", "bytes 0-0/*" } };
        ScriptedAnswer noSlash = known;
        noSlash.headers = { { "Content-Range", "bytes 0-0" } };
        // A provider that ignores the range answers 200 with a gigabyte. The probe must give up on
        // the headers alone, without reading that body, and reports no length.
        ScriptedAnswer ignored;
        ignored.generatedBodyBytes = 1024LL * 1024 * 1024; // the whole film: only its headers are read
        // Five seconds is beyond the one second the probe is given below, so this row ends by time
        // limit and must give no length instead of an exception.
        ScriptedAnswer silent = known;
        silent.headerDelayMs = 5000;
        QTest::newRow("total") << known << std::optional<qint64>(10'000'000);
        QTest::newRow("unknown total") << unknown << std::optional<qint64>();
        QTest::newRow("no slash") << noSlash << std::optional<qint64>();
        QTest::newRow("range ignored") << ignored << std::optional<qint64>();
        QTest::newRow("no answer in time") << silent << std::optional<qint64>();
    }

    void probeReadsTheTotalOfTheContentRange()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(std::optional<qint64>, length);
        m_provider->enqueue(QStringLiteral("/film.mp4"), answer);
        QCOMPARE(waitForTask(probeContentLength(*m_http, m_provider->url(QStringLiteral("/film.mp4")).toString(), 1s)),
            length);
        // The probe asks for one byte only; the length comes from the total behind the slash in
        // the answer.
        QCOMPARE(m_provider->lastRequest()->range(), QByteArray("bytes=0-0"));
    }

    void headReportsTheShiftedLength_data()
    {
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<std::optional<QByteArray>>("contentLength");
        // The TV is told 10,000,000 - 1,000,000 = 9,000,000 bytes, the part it can really get.
        // When the total is a star, the header has to be left out, since a guessed length would
        // mislead the TV.
        QTest::newRow("known") << QByteArray("bytes 0-0/10000000") << std::optional<QByteArray>("9000000");
        QTest::newRow("unknown") << QByteArray("bytes 0-0/*") << std::optional<QByteArray>();
    }

    void headReportsTheShiftedLength()
    {
        QFETCH(QByteArray, contentRange);
        QFETCH(std::optional<QByteArray>, contentLength);
        ScriptedAnswer answer = ScriptedAnswer::withStatus(206, "x");
        answer.headers.append({ QByteArray("Content-Range"), contentRange });
        m_provider->enqueue(QStringLiteral("/film.mp4"), answer);
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/film.mp4")).toString(), 1'000'000);
        const RawResponse response = exchange(m_relay->port(), getRequest(pathOf(relayUrl), {}, "HEAD"));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.header("Content-Length"), contentLength);
        QCOMPARE(response.header("Accept-Ranges").value_or(""), QByteArray("bytes"));
        QCOMPARE(response.header("Content-Type").value_or(""), QByteArray("video/mp4"));
        QVERIFY(response.body.isEmpty());
    }

    void servesTheShiftedStream_data()
    {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<qint64>("shift");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QByteArray>("upstreamRange");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("firstByte"); // of the source
        QTest::addColumn<std::optional<QByteArray>>("contentRange");
        QTest::addColumn<bool>("hasLength");
        const qint64 s = 100'000;
        const QByteArray size = QByteArray::number(sourceSize);
        const QByteArray shown = QByteArray::number(sourceSize - s);
        // The TV asked for no range, but the shift makes the relay ask for one. The provider's 206
        // must therefore come back as a plain 200 without a Content-Range.
        QTest::newRow("no range, shifted") << Provider::honoursRange << s << QByteArray() << QByteArray("bytes=100000-")
                                           << 200 << s << std::optional<QByteArray>() << true;
        // Positions are translated both ways: 500 becomes 100,500 towards the provider, and the TV
        // reads "bytes 500-899999/900000", counted in the stream it sees.
        QTest::newRow("open range, shifted")
            << Provider::honoursRange << s << QByteArray("bytes=500-") << QByteArray("bytes=100500-") << 206 << s + 500
            << std::optional<QByteArray>("bytes 500-" + QByteArray::number(sourceSize - s - 1) + '/' + shown) << true;
        // Only the start of a range is used: 0-99 gets the whole stream, and the Content-Range
        // says so with "0-999999/1000000".
        QTest::newRow("the end of a range is not honoured")
            << Provider::honoursRange << qint64(0) << QByteArray("bytes=0-99") << QByteArray("bytes=0-") << 206
            << qint64(0) << std::optional<QByteArray>("bytes 0-" + QByteArray::number(sourceSize - 1) + '/' + size)
            << true;
        // If the provider starts from the beginning, the relay must not claim a 206. It answers
        // 200 with the stream from its first byte.
        QTest::newRow("range ignored") << Provider::ignoresRange << qint64(0) << QByteArray("bytes=500-")
                                       << QByteArray("bytes=500-") << 200 << qint64(0) << std::optional<QByteArray>()
                                       << true;
        // Here the provider also sends the 100,000 bytes the TV must not see. The relay drops them
        // and starts at its view's byte 0, not at the 500 asked for, because a 200 promises the
        // whole stream.
        QTest::newRow("range ignored, shifted")
            << Provider::ignoresRange << s << QByteArray("bytes=500-") << QByteArray("bytes=100500-") << 200 << s
            << std::optional<QByteArray>() << true;
        QTest::newRow("no length") << Provider::withoutLength << s << QByteArray() << QByteArray("bytes=100000-") << 200
                                   << s << std::optional<QByteArray>() << false;
    }

    void servesTheShiftedStream()
    {
        QFETCH(Provider, provider);
        QFETCH(qint64, shift);
        QFETCH(QByteArray, range);
        QFETCH(QByteArray, upstreamRange);
        QFETCH(int, status);
        QFETCH(qint64, firstByte);
        QFETCH(std::optional<QByteArray>, contentRange);
        QFETCH(bool, hasLength);
        m_provider->setHandler(QStringLiteral("/live/u/p/9.ts"),
            [this, provider](const RecordedRequest& request) { return providerAnswer(provider, m_source, request); });
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/live/u/p/9.ts")).toString(), shift);

        const RawResponse response = exchange(m_relay->port(), getRequest(pathOf(relayUrl), range));
        QCOMPARE(response.status, status);
        QCOMPARE(m_provider->lastRequest()->range(), upstreamRange);
        QCOMPARE(response.header("Content-Type").value_or(""), QByteArray("video/mp2t"));
        QCOMPARE(response.header("Accept-Ranges").value_or(""), QByteArray("bytes"));
        QCOMPARE(response.header("Content-Range"), contentRange);
        const QByteArray expected = m_source.mid(firstByte);
        // The expected length is what remains from firstByte on, so a relay that announced the
        // provider's full size after a shift would fail here.
        QCOMPARE(response.header("Content-Length"),
            hasLength ? std::optional<QByteArray>(QByteArray::number(expected.size())) : std::nullopt);
        QCOMPARE(response.body.size(), expected.size());
        QVERIFY(response.body == expected);
        QVERIFY(logged(QStringLiteral("GET ") + pathOf(relayUrl) + QStringLiteral(" range=")
            + (range.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(range))));
    }

    void reconnectsWhereTheStreamStopped_data()
    {
        QTest::addColumn<bool>("stalls"); // else the connection drops before the announced length
        QTest::addColumn<int>("resumedStatus");
        QTest::addColumn<QString>("logLine");
        const QString stalled = QStringLiteral(" upstream stalled at 300000 — reconnecting");
        const QString dropped = QStringLiteral(" upstream error at 300000: ");
        QTest::newRow("stall, resumed") << true << 206 << stalled;
        QTest::newRow("stall, range ignored on resuming") << true << 200 << stalled;
        QTest::newRow("short body, resumed") << false << 206 << dropped;
        QTest::newRow("short body, range ignored on resuming") << false << 200 << dropped;
    }

    // Cuts the first upstream answer after 300,000 bytes and checks where the relay goes on. The
    // TV asked for byte 1000 of a stream shifted by 50,000, so the first request starts at 51,000
    // and the second must start at 351,000. The position in the log counts only the bytes of this
    // response, hence 300000.
    void reconnectsWhereTheStreamStopped()
    {
        QFETCH(bool, stalls);
        QFETCH(int, resumedStatus);
        QFETCH(QString, logLine);
        const qint64 shift = 50'000;
        const qint64 start = 1000;
        const qint64 cut = 300'000;
        int calls = 0;
        m_provider->setHandler(QStringLiteral("/movie/u/p/5.mp4"), [&](const RecordedRequest& request) {
            // The first call always honours its range; only the answer to the reconnect varies
            // with the row.
            ScriptedAnswer answer
                = providerAnswer(++calls == 1 || resumedStatus == 206 ? Provider::honoursRange : Provider::ignoresRange,
                    m_source, request);
            if (calls == 1) {
                if (stalls) {
                    answer.stallAfterBytes = cut;
                } else {
                    // The full length is announced but the connection drops early, so the relay
                    // can tell the break from a regular end.
                    answer.declaredLength = answer.body.size();
                    answer.dropAfterBytes = cut;
                }
            }
            return answer;
        });
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/movie/u/p/5.mp4")).toString(), shift);

        const RawResponse response
            = exchange(m_relay->port(), getRequest(pathOf(relayUrl), "bytes=" + QByteArray::number(start) + '-'));
        QCOMPARE(response.status, 206);
        QCOMPARE(calls, 2);
        QCOMPARE(m_provider->lastRequest()->range(), "bytes=" + QByteArray::number(cut + start + shift) + '-');
        const QByteArray view = m_source.mid(shift + start);
        // When the reconnect is answered from the beginning of the source, the bytes do not
        // continue what the TV already has. The response then ends after the first 300,000 bytes;
        // joining the two would damage the stream.
        const QByteArray expected = resumedStatus == 206 ? view : view.left(cut);
        QCOMPARE(response.body.size(), expected.size());
        QVERIFY(response.body == expected);
        const QString key = pathOf(relayUrl);
        const QStringList& lines = AppLog::logLines();
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                     [&](const QString& line) { return line.contains(QStringLiteral("[relay] ") + key + logLine); }),
            qPrintable(AppLog::memoryText()));
    }

    void failedAttemptsEndIn502_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<int>("requestsPerAttempt");
        ScriptedAnswer silent = ScriptedAnswer::withStatus(206);
        // A minute without headers is far past the 1500 ms the relay waits, so each attempt ends
        // by its time limit.
        silent.headerDelayMs = 60'000;
        QTest::newRow("not found") << ScriptedAnswer::withStatus(404) << 1;
        QTest::newRow("server error") << ScriptedAnswer::withStatus(503, "busy") << 1;
        QTest::newRow("headers never come") << silent << 1;
        // Qt sends a request once more by itself when the connection closes before any answer; the relay's own
        // reader does not.
        QTest::newRow("connection dropped") << ScriptedAnswer::dropped() << (m_direct ? 1 : 2);
    }

    void failedAttemptsEndIn502()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(int, requestsPerAttempt);
        m_provider->enqueue(QStringLiteral("/a.mp4"), answer);
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/a.mp4")).toString());
        const RawResponse response = exchange(m_relay->port(), getRequest(pathOf(relayUrl), "bytes=0-"));
        QCOMPARE(response.status, 502);
        QVERIFY(response.body.isEmpty());
        // The TV gets its 502 only after the relay has used up its attempts, and no bytes were
        // sent before it, so the status could still be chosen.
        QCOMPARE(m_provider->requestCount(QStringLiteral("/a.mp4")), CastRelayServer::maxAttempts * requestsPerAttempt);
    }

    void refusesHostileRequests_data()
    {
        QTest::addColumn<QByteArray>("request"); // "KEY" stands for the exposed key
        QTest::addColumn<int>("status");
        QTest::newRow("unknown key") << getRequest(QStringLiteral("/v0.ts")) << 404;
        QTest::newRow("key without its token") << getRequest(QStringLiteral("/v0")) << 404;
        QTest::newRow("not http") << QByteArray("HELLO\r\n\r\n") << 400;
        QTest::newRow("headers over 8 KiB")
            << QByteArray("GET /KEY HTTP/1.1\r\nX-Pad: " + QByteArray(9000, 'a') + "\r\n\r\n") << 431;
        // The head never ends here, so the relay has to refuse by size while it still reads.
        // Waiting for the blank line would let the buffer grow without limit.
        QTest::newRow("endless header line")
            << QByteArray("GET /KEY HTTP/1.1\r\nX-Pad: " + QByteArray(20000, 'a')) << 431;
        QTest::newRow("range start past 64 bits")
            << getRequest(QStringLiteral("/KEY"), "bytes=99999999999999999999999-") << 416;
        // This start still fits in 64 bits, 807 below the largest value. Adding the shift of
        // 1,000,000 would overflow, so the sum has to be checked as well as the number itself.
        QTest::newRow("range start plus shift past 64 bits")
            << getRequest(QStringLiteral("/KEY"), "bytes=9223372036854775000-") << 416;
    }

    void refusesHostileRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/a.ts")).toString(), 1'000'000);
        request.replace("/KEY", pathOf(relayUrl).toLatin1());
        const RawResponse response = exchange(m_relay->port(), request);
        QCOMPARE(response.status, status);
        // The requests must be refused before the relay contacts the provider.
        QCOMPARE(m_provider->requestCount(), 0);
    }

    void servesOnlyTheRenderersAddress()
    {
        m_provider->setHandler(QStringLiteral("/a.ts"), [this](const RecordedRequest& request) {
            return providerAnswer(Provider::honoursRange, m_source, request);
        });
        const QString url = m_provider->url(QStringLiteral("/a.ts")).toString();
        // The TV is at 127.0.0.2; this test's requests come from 127.0.0.1.
        const QString elsewhere = expose(url, 0, QHostAddress(QStringLiteral("127.0.0.2")));
        const RawResponse refused = exchange(m_relay->port(), getRequest(pathOf(elsewhere)));
        // The key is valid, yet the answer is 403: knowing the URL is not enough when the request
        // comes from another address than the one it was exposed for.
        QCOMPARE(refused.status, 403);
        QCOMPARE(m_provider->requestCount(), 0);
        QVERIFY(logged(QStringLiteral("refused a connection from 127.0.0.1")));
        const QString key = pathOf(elsewhere).mid(1);
        QVERIFY2(!AppLog::memoryText().section(QStringLiteral("expose "), 0, 0).contains(key), "key logged");
        const QStringList& lines = AppLog::logLines();
        // The line about the refusal must name the address without repeating the key.
        QVERIFY(std::none_of(lines.begin(), lines.end(),
            [&](const QString& line) { return line.contains(QLatin1String("refused")) && line.contains(key); }));

        const QString here = expose(url);
        QCOMPARE(exchange(m_relay->port(), getRequest(pathOf(here))).status, 200);
    }

    void forgottenKeysStopWorking()
    {
        m_provider->setHandler(QStringLiteral("/a.ts"), [this](const RecordedRequest& request) {
            ScriptedAnswer answer = providerAnswer(Provider::honoursRange, m_source, request);
            answer.stallAfterBytes = 1000; // a response still running when casting stops
            return answer;
        });
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/a.ts")).toString());
        QTcpSocket running;
        running.connectToHost(QHostAddress::LocalHost, m_relay->port());
        running.write(getRequest(pathOf(relayUrl)));
        // The provider sends 1000 bytes and stalls, so more than 1000 waiting here means that the
        // head and part of the body have come through and the response is under way.
        QTRY_VERIFY_WITH_TIMEOUT(running.bytesAvailable() > 1000, 10000);

        m_relay->forgetAll();
        QTRY_COMPARE_WITH_TIMEOUT(running.state(), QAbstractSocket::UnconnectedState, 10000);
        // The TV is no longer one the relay serves.
        QCOMPARE(exchange(m_relay->port(), getRequest(pathOf(relayUrl))).status, 403);
    }

    void forgettingEndsTheWaitForTheProvidersAnswer()
    {
        CastRelayServer::Timings patient = quickTimings();
        // With the usual 1500 ms the wait could end by itself within the ten seconds checked
        // below. At 60 seconds only forgetAll can end it.
        patient.upstreamHeaders = 60s;
        m_relay->setTimings(patient);
        ScriptedAnswer silent = ScriptedAnswer::withStatus(206);
        silent.headerDelayMs = 60'000;
        m_provider->enqueue(QStringLiteral("/a.ts"), silent);
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/a.ts")).toString());
        QTcpSocket waiting;
        waiting.connectToHost(QHostAddress::LocalHost, m_relay->port());
        waiting.write(getRequest(pathOf(relayUrl)));
        QVERIFY(m_provider->waitForRequests(1, 10000));

        m_relay->forgetAll();
        QTRY_COMPARE_WITH_TIMEOUT(waiting.state(), QAbstractSocket::UnconnectedState, 10000);
        // The connection to the provider must close as well, and the single request counted next
        // shows that the relay did not take the abort for a failure to retry.
        QTRY_COMPARE_WITH_TIMEOUT(m_provider->openConnectionCount(), 0, 10000);
        QCOMPARE(m_provider->requestCount(), 1);
    }

    void capsConcurrentConnections()
    {
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/a.ts")).toString());
        // Connections that never finish their request hold every place.
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < CastRelayServer::maxConnections; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_relay->port());
            // A request line without its end: the relay has to keep the connection open and wait
            // for the rest.
            socket->write("GET /");
            QVERIFY(QTest::qWaitFor([&] { return socket->bytesToWrite() == 0; }, LoadedMachine::waitMs));
            idle.push_back(std::move(socket));
        }
        // Gives the relay time to take in the last connections. It must stay well under the 1500
        // ms allowed for a request, or the first places would be free again before the check for
        // 503.
        QTest::qWait(200);
        QCOMPARE(exchange(m_relay->port(), getRequest(pathOf(relayUrl))).status, 503);

        // Each is cut once its time for the request ran out, and the relay answers again.
        for (const auto& socket : idle) {
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 10000);
        }
        m_provider->setHandler(QStringLiteral("/a.ts"), [this](const RecordedRequest& request) {
            return providerAnswer(Provider::honoursRange, m_source, request);
        });
        QCOMPARE(exchange(m_relay->port(), getRequest(pathOf(relayUrl))).status, 200);
    }

    // Another host on the network holds idle connections, as many as it likes: the TV is still served.
    void strangersTakeNoPlaceOfTheTv()
    {
        m_provider->setHandler(QStringLiteral("/a.ts"), [this](const RecordedRequest& request) {
            return providerAnswer(Provider::honoursRange, m_source, request);
        });
        const QHostAddress tv(QStringLiteral("127.0.0.2"));
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/a.ts")).toString(), 0, tv);
        std::vector<std::unique_ptr<QTcpSocket>> strangers;
        // Twice as many as the relay has places, so if strangers took any, none would be left for
        // the TV.
        for (int i = 0; i < 2 * CastRelayServer::maxConnections; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_relay->port());
            socket->write("GET /");
            QVERIFY(QTest::qWaitFor([&] { return socket->bytesToWrite() == 0; }, 5000));
            strangers.push_back(std::move(socket));
        }
        // Each stranger is answered 403 at once, holding nothing.
        for (const auto& socket : strangers) {
            // peek() leaves the bytes in the socket, so repeated tries see the same beginning of
            // the answer.
            QTRY_VERIFY_WITH_TIMEOUT(socket->peek(64).startsWith("HTTP/1.1 403 "), 10000);
        }
        const RawResponse served = exchange(m_relay->port(), getRequest(pathOf(relayUrl)), 30000, tv);
        QCOMPARE(served.status, 200);
        QCOMPARE(served.body, m_source);
        QCOMPARE(m_provider->requestCount(), 1);
    }

    // A start at or past the end of the stream the TV sees is refused at once, with the length it has.
    void aRangePastTheEndIs416()
    {
        m_provider->setHandler(QStringLiteral("/a.ts"), [this](const RecordedRequest& request) {
            // The provider refuses at its own end, in its own count, which the relay has to
            // translate for the TV.
            if (rangeStart(request) >= m_source.size()) {
                ScriptedAnswer refusal = ScriptedAnswer::withStatus(416);
                refusal.headers.append({ "Content-Range", "bytes */" + QByteArray::number(m_source.size()) });
                return refusal;
            }
            return providerAnswer(Provider::honoursRange, m_source, request);
        });
        const qint64 shift = 1000;
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/a.ts")).toString(), shift);
        // The TV sees 999,000 bytes, so it asks for byte 999,000, which is byte 1,000,000 at the
        // provider. The total in the refusal must read 999,000 and not the provider's 1,000,000.
        const QByteArray end = QByteArray::number(sourceSize - shift);
        const RawResponse refused = exchange(m_relay->port(), getRequest(pathOf(relayUrl), "bytes=" + end + "-"));
        QCOMPARE(refused.status, 416);
        QCOMPARE(refused.header("Content-Range").value_or(QByteArray()), "bytes */" + end);
        QVERIFY(refused.body.isEmpty());
        // One request only: a 416 is a final answer, and trying again could not change it.
        QCOMPARE(m_provider->requestCount(), 1);

        // The last byte is still there.
        const QByteArray last = QByteArray::number(sourceSize - shift - 1);
        const RawResponse served = exchange(m_relay->port(), getRequest(pathOf(relayUrl), "bytes=" + last + "-"));
        QCOMPARE(served.status, 206);
        QCOMPARE(served.body, m_source.right(1));
    }

    void readsTheProvidersAnswerHoweverItArrives_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("body"); // what the TV must get
        QTest::addColumn<std::optional<QByteArray>>("contentLength");
        const QByteArray body = m_source.left(5000);
        const QByteArray head
            = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 5000\r\nServer: x\r\n\r\n";
        // The head has 77 bytes, sent about two milliseconds apart. That is slow enough to split
        // it anywhere and far too quick to count as a stall.
        QTest::newRow("head split at every byte")
            << (byteByByte(head) << body) << body << std::optional<QByteArray>("5000");
        QTest::newRow("head and body in one piece")
            << QList<QByteArray> { head + body } << body << std::optional<QByteArray>("5000");
        QTest::newRow("lines ending in a bare LF") << QList<QByteArray> { QByteArray(head).replace("\r\n", "\n"), body }
                                                   << body << std::optional<QByteArray>("5000");
        // The head announces 1200 bytes but 5000 follow: 1000 in the first piece and 4000 in the
        // second. The relay must pass on 200 of the second piece and drop the rest, or the TV
        // would get more than its Content-Length.
        QTest::newRow("body longer than announced")
            << QList<QByteArray> { "HTTP/1.1 200 OK\r\nContent-Length: 1200\r\n\r\n" + body.left(1000), body.mid(1000) }
            << body.left(1200) << std::optional<QByteArray>("1200");
        // Without a length the close is the regular end of the body, not a break to reconnect
        // after.
        QTest::newRow("no length: the body ends with the connection")
            << QList<QByteArray> { "HTTP/1.1 200 OK\r\n\r\n", body } << body << std::optional<QByteArray>();
        // The sizes are written in hex, bb8 and 7d0. The relay has to take the framing out and
        // send 5000 plain bytes, with no Content-Length since the total is not known when the head
        // goes out.
        QTest::newRow("chunked") << QList<QByteArray> { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
            QByteArray::number(3000, 16) + "\r\n" + body.left(3000) + "\r\n",
            QByteArray::number(2000, 16) + "\r\n" + body.mid(3000) + "\r\n0\r\n\r\n" }
                                 << body << std::optional<QByteArray>();
    }

    void readsTheProvidersAnswerHoweverItArrives()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QByteArray>, contentLength);
        RawProvider provider;
        provider.setAnswers({ { pieces } });
        const QString relayUrl = expose(provider.url(QStringLiteral("/movie/u/p/3.mp4")));
        const RawResponse response = exchange(m_relay->port(), getRequest(pathOf(relayUrl)));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.header("Content-Length"), contentLength);
        QCOMPARE(response.body.size(), body.size());
        QVERIFY(response.body == body);
        // Stalls and errors are logged with this word, so its absence shows that the relay took
        // the answer as complete at the first try.
        QVERIFY2(!AppLog::memoryText().contains(QLatin1String("upstream")), qPrintable(AppLog::memoryText()));
    }

    void resumesWhenTheProviderClosesRightAfterItsHead()
    {
        // The first answer ends inside the bytes that came with its head: the reconnect asks for the byte after.
        const qint64 shift = 7000;
        const QByteArray view = m_source.mid(shift);
        const auto partial = [&](qint64 from) {
            return "HTTP/1.1 206 Partial Content\r\nContent-Length: " + QByteArray::number(sourceSize - from)
                + "\r\nContent-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(sourceSize - 1)
                + '/' + QByteArray::number(sourceSize) + "\r\n\r\n";
        };
        RawProvider provider;
        // The first answer promises 993,000 bytes and closes after 100 that came in one piece with
        // the head. Those 100 have to be counted: the second request must ask for 7100, or the TV
        // would get them twice or miss them.
        provider.setAnswers({ { { partial(shift) + view.left(100) } }, { { partial(shift + 100), view.mid(100) } } });
        const QString relayUrl = expose(provider.url(QStringLiteral("/a.ts")), shift);
        const RawResponse response = exchange(m_relay->port(), getRequest(pathOf(relayUrl), "bytes=0-"));
        QCOMPARE(response.status, 206);
        QCOMPARE(provider.ranges(), (QList<QByteArray> { "bytes=7000-", "bytes=7100-" }));
        QCOMPARE(response.body.size(), view.size());
        QVERIFY(response.body == view);
        QVERIFY2(AppLog::memoryText().contains(pathOf(relayUrl) + QStringLiteral(" upstream error at 100: ")),
            qPrintable(AppLog::memoryText()));
    }

    void refusesAProviderHeadOverTheCap()
    {
        if (!m_direct) {
            QSKIP("the cap belongs to the relay's own reader; the app's HTTP client applies Qt's");
        }
        RawProvider provider;
        provider.setAnswers({ { { "HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(200 * 1024, 'a') + "\r\n\r\nbody" } } });
        const QString relayUrl = expose(provider.url(QStringLiteral("/a.ts")));
        const RawResponse response = exchange(m_relay->port(), getRequest(pathOf(relayUrl)));
        QCOMPARE(response.status, 502);
        // An oversized head counts as a failed attempt like any other, so it is tried as often as
        // the limit allows before the 502.
        QCOMPARE(provider.ranges().size(), CastRelayServer::maxAttempts);
    }

    void followsRedirects()
    {
        m_provider->enqueue(QStringLiteral("/go/1.mp4"),
            ScriptedAnswer::redirect(m_provider->url(QStringLiteral("/movie/1.mp4")).toEncoded()));
        m_provider->setHandler(QStringLiteral("/movie/1.mp4"), [this](const RecordedRequest& request) {
            return providerAnswer(Provider::honoursRange, m_source, request);
        });
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/go/1.mp4")).toString(), 1000);
        const RawResponse response = exchange(m_relay->port(), getRequest(pathOf(relayUrl), "bytes=10-"));
        QCOMPARE(response.status, 206);
        QCOMPARE(m_provider->lastRequest()->path, QStringLiteral("/movie/1.mp4"));
        // The range has to be sent again to the new address, with the shift still added: 10 + 1000
        // = 1010.
        QCOMPARE(m_provider->lastRequest()->range(), QByteArray("bytes=1010-"));
        QVERIFY(response.body == m_source.mid(1010));
    }

    // Has the TV read far more slowly than the provider sends and checks that the relay slows the
    // provider down instead of storing the difference. The whole film would take 768 MiB, and the
    // growth allowed is 64 MiB.
    void slowReaderKeepsMemoryFlat()
    {
        const qint64 film = 768LL * 1024 * 1024;
        ScriptedAnswer answer;
        answer.generatedBodyBytes = film;
        m_provider->enqueue(QStringLiteral("/big.mkv"), answer);
        const QString relayUrl = expose(m_provider->url(QStringLiteral("/big.mkv")).toString());
        const qint64 before = residentBytes();
        QVERIFY(before > 0);

        QTcpSocket tv;
        // Without a limit QTcpSocket would read everything into this process by itself, and the
        // memory measured would be the test's own. With it the unread data stays in the system's
        // buffers and holds back the relay.
        tv.setReadBufferSize(64 * 1024);
        tv.connectToHost(QHostAddress::LocalHost, m_relay->port());
        tv.write(getRequest(pathOf(relayUrl)));
        QTRY_VERIFY_WITH_TIMEOUT(tv.bytesAvailable() > 0, 10000);
        // The TV reads a little now and then; the provider would send the whole film in this time.
        qint64 read = 0;
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(100);
            // At most 20 x 32 KiB = 640 KiB are read over about two seconds. That is more than
            // three times the 600 ms after which a silent provider counts as stalled, so a relay
            // that confused the two would have reconnected.
            read += tv.read(32 * 1024).size();
        }
        const qint64 grown = residentBytes() - before;
        QVERIFY2(grown < 64LL * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 MiB").arg(grown >> 20)));
        QVERIFY(read > 0);
        // Waiting for the TV is no stall of the provider: no reconnect in all that time.
        QCOMPARE(m_provider->requestCount(), 1);
    }
};

// Runs the tests once for each upstream reader under one application object, which sockets and
// timers need. The failures of both runs are added, so the exit code is zero only if both passed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestCastRelayServer direct(true);
    TestCastRelayServer throughHttpClient(false);
    const int directFailures = QTest::qExec(&direct, argc, argv);
    return directFailures + QTest::qExec(&throughHttpClient, argc, argv);
}
#include "tst_CastRelayServer.moc"
