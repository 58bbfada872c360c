/*
 * Runs an HTTP reader against a scripted server on the loopback address and checks what a caller
 * sees: body bytes, status, error kind and the finished signal. Tests queue an answer first and
 * then construct the reader, which needs no separate start call. Most then hand it to a shared
 * helper that drains it through the event loop and returns a snapshot to compare. The table-driven
 * test covers the ways a body can end, and the others cover the request sent, failed connections,
 * buffering limits and aborting.
 */
#include "platform/http/PlainHttpReader.h"

#include "support/LoopbackPorts.h"
#include "support/ScriptedHttpServer.h"

#include <QSignalSpy>
#include <QTest>

// QTest::addColumn and QFETCH pass values through the meta-type system, so the answer type has to
// be known to it.
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {

constexpr int endWaitMs = 60000; // a loaded machine may be slow; the wait ends as soon as the reader does

struct Outcome
{
    QByteArray body;
    int status = 0;
    std::optional<HttpError> error;
};

// Reads as bytes arrive, as a download does, until the reader finishes.
Outcome readToEnd(PlainHttpReader& reader)
{
    Outcome outcome;
    QObject::connect(&reader, &PlainHttpReader::readyRead, &reader,
        [&reader, &outcome] { outcome.body += reader.read(reader.bytesAvailable()); });
    // The spy must exist before the finished check, and the check must precede the wait: wait()
    // only notices a new emission, so a reader that had already ended would cost the full timeout.
    QSignalSpy finished(&reader, &PlainHttpReader::finished);
    // Picks up bytes that arrived before the connection above was made, since their readyRead will
    // not be repeated.
    outcome.body += reader.read(reader.bytesAvailable());
    if (!reader.isFinished()) {
        finished.wait(endWaitMs);
    }
    // Bytes may still be buffered when the reader finishes, so a last read is needed for a
    // complete body.
    outcome.body += reader.read(reader.bytesAvailable());
    outcome.status = reader.status();
    outcome.error = reader.error();
    return outcome;
}

QByteArray bodyOf(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index) {
        // The pattern repeats every 251 bytes (index 36 gives 252 % 251 = 1), which does not line
        // up with power-of-two block sizes, so a lost or repeated block shows up in the prefix
        // comparison.
        body[index] = char(index * 7 % 251);
    }
    return body;
}

} // namespace

// A plain GET read straight from the socket: an orderly close ends a body of unknown length, a reset does not.
class TestPlainHttpReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tellsHowTheBodyEnded_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<qsizetype>("expectedBytes");
        QTest::addColumn<QString>("error"); // empty: a whole body

        const QByteArray body = bodyOf(3 * 1024 * 1024);
        ScriptedAnswer closed { .body = body, .omitContentLength = true };
        QTest::newRow("no length, orderly close") << closed << body.size() << QString();

        ScriptedAnswer reset = closed;
        reset.resetAfterBytes = 1024 * 1024;
        // -1 skips the exact size check, because a reset can discard bytes still in transit; the
        // test body checks an upper limit instead.
        QTest::newRow("no length, reset") << reset << qsizetype(-1) << QStringLiteral("Connection reset by the server");

        ScriptedAnswer measured { .body = body };
        QTest::newRow("with length") << measured << body.size() << QString();

        ScriptedAnswer cut = measured;
        // All 200,000 bytes must be delivered along with the error, although 3 MiB were announced.
        cut.dropAfterBytes = 200'000;
        QTest::newRow("closed before its length")
            << cut << qsizetype(200'000) << QStringLiteral("Connection closed by the server");

        ScriptedAnswer overlong = measured;
        // The reader has to stop at 1000 bytes and report success, ignoring the rest of the 3 MiB.
        overlong.declaredLength = 1000;
        QTest::newRow("more sent than its length") << overlong << qsizetype(1000) << QString();

        ScriptedAnswer chunked = closed;
        chunked.headers = { { "Transfer-Encoding", "chunked" } };
        QTest::newRow("chunked coding") << chunked << qsizetype(0) << QStringLiteral("Unsupported transfer coding");

        ScriptedAnswer hugeHead = closed;
        // This one header value alone is 9000 bytes, enough to make the reader give up before any
        // body is delivered.
        hugeHead.headers = { { "X-Padding", QByteArray(9000, 'p') } };
        QTest::newRow("head past its bound") << hugeHead << qsizetype(0) << QStringLiteral("Malformed HTTP answer");

        ScriptedAnswer empty = ScriptedAnswer::withStatus(204);
        QTest::newRow("no content") << empty << qsizetype(0) << QString();
    }
    void tellsHowTheBodyEnded()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(qsizetype, expectedBytes);
        QFETCH(QString, error);
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/film"), answer);

        PlainHttpReader reader(server.url(QStringLiteral("/film")), {});
        const Outcome outcome = readToEnd(reader);

        QVERIFY(reader.isFinished());
        // A failed QCOMPARE leaves the function, so beyond this point a row that names an error is
        // known to have one.
        QCOMPARE(outcome.error.has_value(), !error.isEmpty());
        if (outcome.error) {
            QCOMPARE(outcome.error->message(), error);
        }
        if (expectedBytes >= 0) {
            QCOMPARE(outcome.body.size(), expectedBytes);
        }
        // What did arrive is always the start of what was sent, never more.
        QVERIFY(answer.body.startsWith(outcome.body));
        if (QTest::currentDataTag() == QByteArray("no length, reset")) {
            QCOMPARE(outcome.error->kind(), HttpError::Kind::connection);
            // The head arrived before the reset, so the error still carries the status of the
            // answer.
            QCOMPARE(outcome.error->status(), 200);
            QVERIFY(outcome.body.size() <= answer.resetAfterBytes);
        }
    }

    // The request carries the caller's headers, its own Host, and asks for the connection to close.
    void sendsTheRequestAsGiven()
    {
        ScriptedHttpServer server;
        server.enqueue(QStringLiteral("/movie/42.mp4"), ScriptedAnswer { .body = "x" });
        // The answer is queued under the bare path while the request adds a query, whose %20 must
        // reach the server still encoded.
        PlainHttpReader reader(server.url(QStringLiteral("/movie/42.mp4?token=a%20b")),
            { { "Range", "bytes=100-" }, { "User-Agent", "Player/1" }, { "Connection", "keep-alive" } });
        const Outcome outcome = readToEnd(reader);

        QVERIFY(!outcome.error);
        QCOMPARE(outcome.status, 200);
        QCOMPARE(findHttpHeader(reader.headers(), "content-length"), QByteArray("1"));
        const RecordedRequest request = server.lastRequest().value();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/movie/42.mp4?token=a%20b"));
        QCOMPARE(request.range(), QByteArray("bytes=100-"));
        QCOMPARE(request.userAgent(), QByteArray("Player/1"));
        QCOMPARE(request.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
        // The caller passed keep-alive, so this shows that the reader's own value wins.
        QCOMPARE(request.header("Connection"), QByteArray("close"));
    }

    void failsWithoutAPeer()
    {
        PlainHttpReader refused(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedLoopbackPort())), {});
        const Outcome outcome = readToEnd(refused);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), HttpError::Kind::connection);

        // The kind tells the cases apart: an unsupported scheme gives other, whereas a failed
        // connection attempt gives connection as above.
        PlainHttpReader secure(QUrl(QStringLiteral("https://127.0.0.1:1/x")), {});
        QCOMPARE(readToEnd(secure).error->kind(), HttpError::Kind::other);
    }

    // A caller that reads slowly holds a bounded buffer; the rest waits in the connection and still arrives.
    void holdsABoundedBufferAheadOfItsReader()
    {
        ScriptedHttpServer server;
        const qint64 size = 24 * 1024 * 1024;
        server.enqueue(
            QStringLiteral("/big"), ScriptedAnswer { .omitContentLength = true, .generatedBodyBytes = size });
        PlainHttpReader reader(server.url(QStringLiteral("/big")), {});
        // Waiting for 4 MiB first proves the buffer really fills; the 5 MiB limit below leaves
        // some room for overshoot.
        QTRY_VERIFY_WITH_TIMEOUT(reader.bytesAvailable() >= 4 * 1024 * 1024, endWaitMs);
        // Nothing is read for a while: the buffer stays at its bound.
        QTest::qWait(300);
        QVERIFY(reader.bytesAvailable() < 5 * 1024 * 1024);
        QVERIFY(!reader.isFinished());

        // The first read in the helper frees the full buffer, and reception must resume from there
        // for all 24 MiB to arrive.
        const Outcome outcome = readToEnd(reader);
        QVERIFY(!outcome.error);
        QCOMPARE(qint64(outcome.body.size()), size);
    }

    void abortEndsAsCancelled()
    {
        ScriptedHttpServer server;
        // The delayed head keeps the request unanswered, so the abort comes while the reader is
        // still waiting.
        server.enqueue(QStringLiteral("/slow"), ScriptedAnswer { .body = "x", .headerDelayMs = 5000 });
        PlainHttpReader reader(server.url(QStringLiteral("/slow")), {});
        QVERIFY(server.waitForRequests(1, endWaitMs));
        QSignalSpy finished(&reader, &PlainHttpReader::finished);
        reader.abort();
        // No event loop runs between the abort and this check, so finished must be emitted inside
        // abort() itself; a second abort must not emit it again.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reader.error()->kind(), HttpError::Kind::cancelled);
        reader.abort();
        QCOMPARE(finished.size(), 1);
    }
};

// Sockets and signal waits need an application event loop but no display, which this main
// provides.
QTEST_GUILESS_MAIN(TestPlainHttpReader)
#include "tst_PlainHttpReader.moc"
