// What one client can cost the enrichment service before it has sent a valid request: heads are capped, bodies are
// refused unread, slow or silent clients are closed, and connections beyond the cap are turned away. Raw sockets,
// so the tests send exactly the bytes a hostile client would.

#include "EnrichmentTestSupport.h"
#include "SignatureCheck.h"
#include "support/LoadedMachine.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <QScopeGuard>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A blocking client socket connected to the service on this machine; -1 when it could not connect.
int connectPlainSocket(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The service runs on this thread, so a plain socket is read without blocking while the event loop turns.
constexpr int testWaitMs = 30000;

struct Ending
{
    QByteArray received;
    bool ended = false; // the stream ended, cleanly or not
    bool clean = false; // it ended with the service's close, not a reset
};

Ending readUntilTheEnd(int fd)
{
    Ending ending;
    (void)QTest::qWaitFor(
        [&] {
            pollfd ready { fd, POLLIN, 0 };
            while (::poll(&ready, 1, 0) > 0) {
                char buffer[4096];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got <= 0) {
                    ending.ended = true;
                    ending.clean = got == 0;
                    return true;
                }
                ending.received.append(buffer, got);
            }
            return false;
        },
        testWaitMs);
    return ending;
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
        // Each try is a new connection, so it is made once per round (a check that evaluates its condition again
        // to report it would knock on the door a second time, while the try before still holds the slot).
        QVERIFY(QTest::qWaitFor(
            [&] {
                RawClient next(service.port());
                if (!next.connected())
                    return false;
                next.send(versionRequest);
                return next.next().status == 200;
            },
            LoadedMachine::waitMs));
    }

    void everyClientBeyondTheCapReadsItsRefusal()
    {
        enrichd::EnrichmentService service(options(60s, 2));
        QVERIFY(service.start() != 0);
        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 0; i < 2; ++i) {
            held.push_back(std::make_unique<RawClient>(service.port()));
            QVERIFY(held.back()->connected());
        }
        // Clients on other machines send their request as soon as they are connected, before the service has even
        // accepted them, and some send more than it reads of a refused connection (large cookies). Plain sockets,
        // connected and written without the event loop running, do the same here. The refusal must reach each of
        // them whole, not be lost to a reset.
        std::vector<int> extra;
        const auto closeAll = qScopeGuard([&] {
            for (const int fd : extra)
                ::close(fd);
        });
        const QByteArray request = versionRequestOfSize(32 * 1024);
        for (int i = 0; i < 8; ++i) {
            extra.push_back(connectPlainSocket(service.port()));
            QVERIFY(extra.back() >= 0);
            QCOMPARE(::send(extra.back(), request.constData(), size_t(request.size()), MSG_NOSIGNAL),
                ssize_t(request.size()));
        }
        for (const int fd : extra) {
            const Ending ending = readUntilTheEnd(fd);
            QVERIFY(ending.ended);
            QVERIFY2(ending.received.startsWith("HTTP/1.1 503 "), ending.received.left(40).constData());
            QVERIFY(ending.received.endsWith("\r\n\r\n{\"error\":\"too many connections\"}"));
        }
        QVERIFY(service.requests().isEmpty());
    }

    // A client that writes its request in parts (the head, then the rest) may only start after the refusal is
    // already on its way. Had the service closed outright, the part arriving after the close would be answered
    // with a reset, the client's next write would fail and most clients would give up without reading the 503.
    void aClientStillWritingItsRequestReadsItsRefusal()
    {
        enrichd::EnrichmentService service(options(60s, 1));
        QVERIFY(service.start() != 0);
        RawClient held(service.port());
        QVERIFY(held.connected());
        const int fd = connectPlainSocket(service.port());
        QVERIFY(fd >= 0);
        const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
        QVERIFY(QTest::qWaitFor(
            [fd] {
                pollfd ready { fd, POLLIN, 0 };
                return ::poll(&ready, 1, 0) > 0;
            },
            testWaitMs));
        QTest::qWait(200); // the refusal is out; whatever the service does after it has happened by now

        const QByteArray request = versionRequest;
        const qsizetype half = request.size() / 2;
        QCOMPARE(::send(fd, request.constData(), size_t(half), MSG_NOSIGNAL), ssize_t(half));
        QTest::qWait(200);
        QCOMPARE(::send(fd, request.constData() + half, size_t(request.size() - half), MSG_NOSIGNAL),
            ssize_t(request.size() - half));

        const Ending ending = readUntilTheEnd(fd);
        QVERIFY2(ending.ended && ending.clean, "the connection ended in a reset");
        QVERIFY2(ending.received.startsWith("HTTP/1.1 503 "), ending.received.left(40).constData());
        QVERIFY(ending.received.endsWith("\r\n\r\n{\"error\":\"too many connections\"}"));
        QVERIFY(service.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServiceConnections)
#include "tst_ServiceConnections.moc"
