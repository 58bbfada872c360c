// What one client can cost the enrichment service before it has sent a valid request: heads are capped, bodies are
// refused unread, slow or silent clients are closed, and connections beyond the cap are turned away. Raw sockets,
// so the tests send exactly the bytes a hostile client would.

#include "EnrichmentTestSupport.h"
#include "SignatureCheck.h"
#include "support/LoadedMachine.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QByteArray device = "AbCdEfGhIjKlMnOpQrStUv";

QByteArray signedGet(const QByteArray& target)
{
    const QByteArray ts = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nx-kelvora-ts: " + ts + "\r\nx-kelvora-device: " + device
        + "\r\nx-kelvora-sig: " + enrichd::SignatureCheck::sign(testSigningKey, ts + ".GET." + target + '.' + device)
        + "\r\n\r\n";
}

const QByteArray versionRequest = "GET /v1/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// A request for "/v1/version" whose head is exactly the given size, padded with one header field.
QByteArray versionRequestOfSize(qsizetype size)
{
    const QByteArray start = "GET /v1/version HTTP/1.1\r\nX-Pad: ";
    const QByteArray end = "\r\n\r\n";
    return start + QByteArray(size - start.size() - end.size(), 'a') + end;
}

struct Answer
{
    int status = 0;
    QByteArray body;
};

// One client connection that reads answers as they come. The service runs on this thread, so nothing here may
// block the event loop: every wait spins it.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool connected()
    {
        return QTest::qWaitFor(
            [this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, LoadedMachine::waitMs);
    }

    void send(const QByteArray& bytes) { m_socket.write(bytes); }

    // The next answer; status 0 when the connection ended without one. headRequest: the answer has no body.
    Answer next(bool headRequest = false)
    {
        Answer answer;
        const auto complete = [&] {
            const qsizetype end = m_received.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const QByteArray head = m_received.left(end);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (headRequest)
                length = 0;
            if (m_received.size() < end + 4 + length)
                return false;
            answer.status = head.mid(9, 3).toInt();
            answer.body = m_received.mid(end + 4, length);
            m_received.remove(0, end + 4 + length);
            return true;
        };
        (void)QTest::qWaitFor(
            [&] { return complete() || m_socket.state() == QAbstractSocket::UnconnectedState; }, LoadedMachine::waitMs);
        return answer;
    }

    // True once the service has closed the connection, within a generous wait.
    bool closedByService()
    {
        return QTest::qWaitFor(
            [this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, LoadedMachine::waitMs);
    }

    QTcpSocket& socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

} // namespace

class TestServiceConnections : public QObject
{
    Q_OBJECT
private:
    static enrichd::ServiceOptions options(std::chrono::milliseconds idleTimeout, int maxConnections = 256)
    {
        enrichd::ServiceOptions options = EnrichmentFixture::serviceOptions();
        options.connectionLimits.idleTimeout = idleTimeout;
        options.maxConnections = maxConnections;
        return options;
    }

private Q_SLOTS:
    void refusedBeforeTheRequestIsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        // The service closes while this client is still sending; the reset that brings may overtake the answer.
        QTest::addColumn<bool>("answerMayBeLost");
        const QByteArray post = "POST /v1/runtime HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        const QByteArray get = "GET /v1/version HTTP/1.1\r\n";
        QTest::newRow("head one byte over 8 KiB") << versionRequestOfSize(8 * 1024 + 1) << 431 << false;
        QTest::newRow("4 MiB header field") << get + "X-Pad: " + QByteArray(4 << 20, 'a') + "\r\n\r\n" << 431 << true;
        QTest::newRow("head that never ends") << get + QByteArray(64 * 1024, 'a') << 431 << false;
        QTest::newRow("400 MiB body announced") << post + "Content-Length: 419430400\r\n\r\n" << 413 << false;
        QTest::newRow("chunked body") << post + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"
                                      << 413 << false;
        QTest::newRow("GET with a body") << get + "Content-Length: 5\r\n\r\nhello" << 413 << false;
        QTest::newRow("not a request line") << QByteArray("HELLO\r\n\r\n") << 400 << false;
        QTest::newRow("folded header field") << get + "X-A: 1\r\n folded\r\n\r\n" << 400 << false;
        QTest::newRow("two lengths") << get + "Content-Length: 0\r\nContent-Length: 7\r\n\r\n" << 400 << false;
        QTest::newRow("blank before the colon") << get + "Content-Length : 7\r\n\r\n" << 400 << false;
    }

    void refusedBeforeTheRequestIsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(bool, answerMayBeLost);
        enrichd::EnrichmentService service(options(60s));
        QVERIFY(service.start() != 0);
        RawClient client(service.port());
        QVERIFY(client.connected());
        client.send(bytes);
        const int answered = client.next().status;
        if (answerMayBeLost && answered == 0)
            QCOMPARE(client.socket().state(), QAbstractSocket::UnconnectedState);
        else
            QCOMPARE(answered, status);
        QVERIFY(client.closedByService());
        QVERIFY(service.requests().isEmpty());
    }

    void servedOverOneKeptConnection()
    {
        enrichd::EnrichmentService service(options(60s));
        QVERIFY(service.start() != 0);
        RawClient client(service.port());
        QVERIFY(client.connected());
        // A head of exactly the limit is read; requests sent together are answered in order; HEAD gets no body.
        client.send(versionRequestOfSize(8 * 1024) + "HEAD /v1/version HTTP/1.1\r\n\r\n" + signedGet("/v1/runtime"));
        const Answer version = client.next();
        QCOMPARE(version.status, 200);
        QVERIFY(version.body.contains("platforms"));
        QCOMPARE(client.next(true).status, 405);
        const Answer runtime = client.next();
        QCOMPARE(runtime.status, 200);
        QVERIFY(runtime.body.contains("name_rules"));
        client.send(signedGet("/v1/person?name=Ada+Vance&language=en-US"));
        QCOMPARE(client.next().status, 200);
        client.send("GET /v1/runtime HTTP/1.1\r\n\r\n");
        QCOMPARE(client.next().status, 401);
        QCOMPARE(client.socket().state(), QAbstractSocket::ConnectedState);
        // Asked to close, it answers and closes.
        client.send("GET /v1/version HTTP/1.1\r\nConnection: close\r\n\r\n");
        QCOMPARE(client.next().status, 200);
        QVERIFY(client.closedByService());
    }

    void slowClientsAreClosed_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<bool>("trickle");
        QTest::newRow("silent from the start") << QByteArray() << false;
        QTest::newRow("half a head, then nothing") << QByteArray("GET /v1/version HTTP/1.1\r\nHost: 12") << false;
        QTest::newRow("idle after an answer") << versionRequest << false;
        QTest::newRow("a byte at a time, never done") << QByteArray("GET /v1/version HTTP/1.1\r\nX-Slow: ") << true;
    }

    void slowClientsAreClosed()
    {
        QFETCH(QByteArray, first);
        QFETCH(bool, trickle);
        enrichd::EnrichmentService service(options(300ms));
        QVERIFY(service.start() != 0);
        RawClient client(service.port());
        QVERIFY(client.connected());
        client.send(first);
        // Each byte comes well inside the time-out, so only a deadline for the whole head ends this.
        QTimer drip;
        QObject::connect(&drip, &QTimer::timeout, [&] { client.send("a"); });
        if (trickle)
            drip.start(20);
        if (first == versionRequest)
            QCOMPARE(client.next().status, 200);
        QVERIFY(client.closedByService());
    }

    void connectionsBeyondTheCapAreTurnedAway()
    {
        enrichd::EnrichmentService service(options(60s, 3));
        QVERIFY(service.start() != 0);
        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<RawClient>(service.port()));
            QVERIFY(held.back()->connected());
            held.back()->send(versionRequest);
            QCOMPARE(held.back()->next().status, 200);
        }
        RawClient extra(service.port());
        QVERIFY(extra.connected());
        QCOMPARE(extra.next().status, 503);
        QVERIFY(extra.closedByService());

        // A held connection still works, and once one goes, a new one gets in.
        held.front()->send(signedGet("/v1/runtime"));
        QCOMPARE(held.front()->next().status, 200);
        held.back()->socket().disconnectFromHost();
        held.pop_back();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                RawClient next(service.port());
                if (!next.connected())
                    return false;
                next.send(versionRequest);
                return next.next().status == 200;
            }(),
            10000);
    }
};

QTEST_GUILESS_MAIN(TestServiceConnections)
#include "tst_ServiceConnections.moc"
