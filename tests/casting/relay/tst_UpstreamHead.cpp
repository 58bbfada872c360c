/*
 * Checks two functions that need no network: parseUpstreamHead, which reads an answer's head out
 * of the bytes received so far, and upstreamRequest, which builds the request text. Qt Test runs
 * each slot that has a matching _data slot once per row, and QFETCH picks up that row's columns by
 * name and type. The parsing rows are tried at every cut point and then once more with body bytes
 * behind them. The size cap is tested separately, with heads built around maxUpstreamHeadBytes.
 */
#include "casting/relay/UpstreamHead.h"

#include <QTest>

// Lets the state travel through QVariant, which addColumn and QFETCH rely on for the table's state
// column.
Q_DECLARE_METATYPE(UpstreamHead::State)

// The relay's own reader of a provider's answer head: whatever prefix of an answer has arrived, it either waits
// for more or reads exactly the head, and it never trusts a head that could place the body's end wrongly.
class TestUpstreamHead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheHeadFromEveryPrefix_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<UpstreamHead::State>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("contentLength"); // -1: none
        QTest::addColumn<bool>("transferCoded");
        using S = UpstreamHead::State;
        // The expected length is that of the part sent, not of the whole resource: bytes 5 to 9
        // are 5 bytes out of 10.
        QTest::newRow("partial content") << QByteArray(
            "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-9/10\r\nContent-Length: 5\r\n\r\n")
                                         << S::complete << 206 << qint64(5) << false;
        QTest::newRow("no reason phrase, HTTP/1.0, no length")
            << QByteArray("HTTP/1.0 200\r\nServer: x\r\n\r\n") << S::complete << 200 << qint64(-1) << false;
        QTest::newRow("bare LF line ends")
            << QByteArray("HTTP/1.1 200 OK\nContent-Length: 12\n\n") << S::complete << 200 << qint64(12) << false;
        // Header names match regardless of case, and a repeated length is accepted as long as the
        // values agree.
        QTest::newRow("the same length twice")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 7\r\ncontent-length: 7\r\n\r\n") << S::complete << 200
            << qint64(7) << false;
        QTest::newRow("chunked: the length beside it means nothing")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nTransfer-Encoding: chunked\r\n\r\n") << S::complete
            << 200 << qint64(-1) << true;
        // No length header is present, yet the expected length is 0 rather than -1, because a 304
        // answer ends with its head.
        QTest::newRow("not modified has no body")
            << QByteArray("HTTP/1.1 304 Not Modified\r\n\r\n") << S::complete << 304 << qint64(0) << false;
        QTest::newRow("two different lengths")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nContent-Length: 8\r\n\r\n") << S::malformed << 200
            << qint64(-1) << false;
        QTest::newRow("a length that is no number") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\n")
                                                    << S::malformed << 200 << qint64(-1) << false;
        // The indented line could be read as a continuation of X-A or as a length of its own, so
        // the head is refused instead of choosing one.
        QTest::newRow("a folded header line") << QByteArray("HTTP/1.1 200 OK\r\nX-A: 1\r\n Content-Length: 3\r\n\r\n")
                                              << S::malformed << 200 << qint64(-1) << false;
        QTest::newRow("not HTTP") << QByteArray("ICY 200 OK\r\n\r\n") << S::malformed << 0 << qint64(-1) << false;
        QTest::newRow("a status that is no number")
            << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n") << S::malformed << 0 << qint64(-1) << false;
    }

    void readsTheHeadFromEveryPrefix()
    {
        QFETCH(QByteArray, head);
        QFETCH(UpstreamHead::State, state);
        QFETCH(int, status);
        QFETCH(qint64, contentLength);
        QFETCH(bool, transferCoded);
        // However the answer was split on its way, every part before the blank line is waited on.
        for (qsizetype cut = 0; cut < head.size(); ++cut) {
            // This holds for malformed heads too: the 14 bytes of the "not HTTP" row give
            // incomplete for cuts 0 to 13, and the verdict comes only with the last line feed.
            QVERIFY2(parseUpstreamHead(head.left(cut)).state == UpstreamHead::State::incomplete,
                qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        // The body opens with a blank line and a second head with length 1, so a parser that reads
        // past the first blank line gets a wrong size or length.
        const QByteArray body = "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n";
        const UpstreamHead parsed = parseUpstreamHead(head + body);
        QCOMPARE(parsed.state, state);
        // For malformed rows only the state counts; their remaining columns are not compared.
        if (state != UpstreamHead::State::complete) {
            return;
        }
        // The size includes the closing blank line, so it is also the offset of the first body
        // byte.
        QCOMPARE(parsed.size, head.size());
        QCOMPARE(parsed.status, status);
        QCOMPARE(parsed.contentLength.value_or(-1), contentLength);
        QCOMPARE(parsed.transferCoded, transferCoded);
    }

    void refusesAHeadOverTheCap()
    {
        const QByteArray start = "HTTP/1.1 200 OK\r\nX-Pad: ";
        const QByteArray end = "\r\n\r\n";
        // Start and end take 24 and 4 bytes, so the padding is the cap minus 28 and the head is
        // exactly as long as the cap, which is still allowed.
        const QByteArray fits = start + QByteArray(maxUpstreamHeadBytes - start.size() - end.size(), 'a') + end;
        QCOMPARE(parseUpstreamHead(fits).state, UpstreamHead::State::complete);
        // One byte more is refused even though the head has a proper end.
        const QByteArray over = start + QByteArray(maxUpstreamHeadBytes - start.size() - end.size() + 1, 'a') + end;
        QCOMPARE(parseUpstreamHead(over).state, UpstreamHead::State::tooLarge);
        // Without an end in sight, no more than the cap is waited for.
        QCOMPARE(parseUpstreamHead(start + QByteArray(maxUpstreamHeadBytes, 'a')).state, UpstreamHead::State::tooLarge);
        // These 1,024 bytes have no end yet, but stay within the cap, so more is waited for.
        QCOMPARE(parseUpstreamHead(start + QByteArray(1000, 'a')).state, UpstreamHead::State::incomplete);
    }

    void asksForTheOpenRange_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("requestStart");
        // The escaped space must reach the provider as %20, since a decoded one would split the
        // request line.
        QTest::newRow("path and query") << "http://127.0.0.1:8080/movie/u/p/1.mkv?token=a%20b"
                                        << QByteArray(
                                               "GET /movie/u/p/1.mkv?token=a%20b HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n");
        // An empty path is sent as a slash, and Host names no port when the URL has none.
        QTest::newRow("default port, no path")
            << "http://localhost" << QByteArray("GET / HTTP/1.1\r\nHost: localhost\r\n");
        QTest::newRow("IPv6 host") << "http://[::1]:81/a.ts" << QByteArray("GET /a.ts HTTP/1.1\r\nHost: [::1]:81\r\n");
    }

    void asksForTheOpenRange()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, requestStart);
        const QByteArray request = upstreamRequest(QUrl(url), 1234, "Agent/1");
        QVERIFY2(request.startsWith(requestStart), request.constData());
        // The leading line break ties the match to a whole header line, and the missing last
        // position asks for everything from byte 1234 on.
        QVERIFY(request.contains("\r\nRange: bytes=1234-\r\n"));
        QVERIFY(request.contains("\r\nAccept-Encoding: identity\r\n"));
        QVERIFY(request.endsWith("\r\n\r\n"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestUpstreamHead)
#include "tst_UpstreamHead.moc"
