// Load on the enrichment service: signed requests from many keep-alive connections, as a fleet of apps sends
// them (title details, person credits, advisories, the runtime document). Two runs:
//   1. as fast as it answers: N connections, each sending its next request when the last answer arrived;
//   2. held at a fixed rate (default 1,000 requests/s): latency counts from when a request was due, so a
//      service that falls behind shows it in p99.
// The anchor, in the same run: the unsigned "/v1/version", which skips the signature check and the lookups.
//
//   bench_enrichment_service [--connections 32] [--seconds 5] [--rate 1000]
//
// The service runs on its own thread with its own event loop, the clients on the main thread.

#include "EnrichmentService.h"
#include "SignatureCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace {

const QByteArray key = "BENCH-ONLY-kelvora-signing-key-000000000000";
const QByteArray device = "BenchDevice0000000000a";

// The service on a thread of its own.
class ServiceThread : public QThread
{
public:
    quint16 port = 0;
    QSemaphore ready;

protected:
    void run() override
    {
        enrichd::ServiceOptions options;
        options.signingKey = key;
        enrichd::EnrichmentService service(options);
        port = service.start();
        ready.release();
        exec();
    }
};

QList<QByteArray> signedTargets()
{
    return {
        "/v1/enrich?type=movie&title=Heat&year=1995&language=en-US",
        "/v1/enrich?type=multi&imdb_id=tt7300008&language=fr-FR",
        "/v1/enrich?type=tv&tmdb_id=5150&language=en-US",
        "/v1/enrich?type=multi&title=No+Such+Title&language=en-US",
        "/v1/person?name=Ada+Vance&language=en-US",
        "/v1/warnings?imdb=tt0113277&title=Heat",
        "/v1/warnings?tmdb=7308&title=Harbour+Lights",
        "/v1/runtime",
    };
}

QByteArray requestBytes(const QByteArray& target, bool sign)
{
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n";
    if (sign) {
        const QByteArray ts = QByteArray::number(QDateTime::currentSecsSinceEpoch());
        request += "x-kelvora-ts: " + ts + "\r\nx-kelvora-device: " + device
            + "\r\nx-kelvora-sig: " + enrichd::SignatureCheck::sign(key, ts + ".GET." + target + '.' + device) + "\r\n";
    }
    return request + "\r\n";
}

// One keep-alive connection with at most one request in flight.
class Connection : public QObject
{
public:
    std::function<void(Connection*, qint64 latencyNs, int status)> onAnswer;
    bool busy = false;

    Connection(quint16 port, QElapsedTimer& clock)
        : m_port(port)
        , m_clock(clock)
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] { m_buffer.clear(); });
        open();
    }
    // The socket's own destructor may report the disconnection; nothing of ours must hear it by then.
    ~Connection() override { m_socket.disconnect(this); }

    // dueNs: when the request was due (for the paced run); latency counts from then.
    void send(const QByteArray& bytes, qint64 dueNs)
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            open();
        busy = true;
        m_dueNs = dueNs;
        m_socket.write(bytes);
    }

private:
    void open()
    {
        m_socket.abort();
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        m_socket.waitForConnected(2000);
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }

    void read()
    {
        m_buffer += m_socket.readAll();
        while (true) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = m_buffer.left(end);
            qint64 length = 0;
            for (const QByteArray& line : head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (m_buffer.size() < end + 4 + length)
                return;
            const int status = head.mid(9, 3).toInt();
            m_buffer.remove(0, end + 4 + length);
            busy = false;
            if (onAnswer)
                onAnswer(this, m_clock.nsecsElapsed() - m_dueNs, status);
        }
    }

    quint16 m_port;
    QElapsedTimer& m_clock;
    QTcpSocket m_socket;
    QByteArray m_buffer;
    qint64 m_dueNs = 0;
};

struct Result
{
    qint64 requests = 0;
    qint64 failures = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

Result summarise(std::vector<qint64>& latencies, qint64 failures, double seconds)
{
    Result result;
    result.requests = qint64(latencies.size());
    result.failures = failures;
    result.seconds = seconds;
    if (latencies.empty())
        return result;
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) { return latencies[size_t(q * double(latencies.size() - 1))] / 1e6; };
    result.p50Ms = at(0.50);
    result.p99Ms = at(0.99);
    result.maxMs = latencies.back() / 1e6;
    return result;
}

void print(const char* name, const Result& r)
{
    std::printf("%-34s %8lld requests  %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  max %7.2f ms  failures %lld\n", name,
        static_cast<long long>(r.requests), double(r.requests) / r.seconds, r.p50Ms, r.p99Ms, r.maxMs,
        static_cast<long long>(r.failures));
    std::fflush(stdout);
}

// Each connection sends its next request as soon as its last answer came.
Result closedLoop(quint16 port, int connections, int seconds, bool signedRequests)
{
    QElapsedTimer clock;
    clock.start();
    const QList<QByteArray> targets = signedRequests ? signedTargets() : QList<QByteArray> { "/v1/version" };
    std::vector<qint64> latencies;
    latencies.reserve(1 << 20);
    qint64 failures = 0;
    qint64 sent = 0;
    bool stopping = false;
    std::vector<std::unique_ptr<Connection>> pool;
    QEventLoop loop;
    int inFlight = 0;
    const auto next = [&](Connection* c) {
        if (stopping) {
            if (inFlight == 0)
                loop.quit();
            return;
        }
        ++inFlight;
        c->send(requestBytes(targets[int(sent++ % targets.size())], signedRequests), clock.nsecsElapsed());
    };
    for (int i = 0; i < connections; ++i) {
        pool.push_back(std::make_unique<Connection>(port, clock));
        pool.back()->onAnswer = [&](Connection* c, qint64 ns, int status) {
            --inFlight;
            latencies.push_back(ns);
            if (status != 200 && status != 404)
                ++failures;
            next(c);
        };
    }
    const qint64 start = clock.nsecsElapsed();
    for (auto& c : pool)
        next(c.get());
    QTimer::singleShot(seconds * 1000, &loop, [&] { stopping = true; });
    loop.exec();
    return summarise(latencies, failures, double(clock.nsecsElapsed() - start) / 1e9);
}

// Requests fall due at a fixed rate, spread over the connections; a due request waits for a free connection.
Result paced(quint16 port, int connections, int seconds, int rate)
{
    QElapsedTimer clock;
    clock.start();
    const QList<QByteArray> targets = signedTargets();
    std::vector<qint64> latencies;
    qint64 failures = 0;
    qint64 scheduled = 0;
    std::deque<qint64> due;
    std::vector<std::unique_ptr<Connection>> pool;
    QEventLoop loop;
    bool stopping = false;
    const qint64 intervalNs = 1'000'000'000LL / rate;
    const qint64 start = clock.nsecsElapsed();
    const auto dispatch = [&] {
        for (auto& c : pool) {
            if (due.empty())
                return;
            if (!c->busy) {
                c->send(requestBytes(targets[int(scheduled % targets.size())], true), due.front());
                due.pop_front();
            }
        }
    };
    for (int i = 0; i < connections; ++i) {
        pool.push_back(std::make_unique<Connection>(port, clock));
        pool.back()->onAnswer = [&](Connection*, qint64 ns, int status) {
            latencies.push_back(ns);
            if (status != 200 && status != 404)
                ++failures;
            if (stopping && due.empty()
                && std::none_of(pool.begin(), pool.end(), [](const auto& c) { return c->busy; }))
                loop.quit();
            dispatch();
        };
    }
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (!stopping) {
            while (start + scheduled * intervalNs <= now) {
                due.push_back(start + scheduled * intervalNs);
                ++scheduled;
            }
        }
        dispatch();
    });
    tick.start(1);
    QTimer::singleShot(seconds * 1000, &loop, [&] {
        stopping = true;
        if (due.empty() && std::none_of(pool.begin(), pool.end(), [](const auto& c) { return c->busy; }))
            loop.quit();
    });
    loop.exec();
    return summarise(latencies, failures, double(seconds));
}

int option(const QStringList& arguments, const QString& name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int connections = std::max(1, option(arguments, QStringLiteral("--connections"), 32));
    const int seconds = std::max(1, option(arguments, QStringLiteral("--seconds"), 5));
    const int rate = std::max(1, option(arguments, QStringLiteral("--rate"), 1000));

    ServiceThread service;
    service.start();
    service.ready.acquire();
    if (service.port == 0) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    std::printf(
        "enrichment service on 127.0.0.1:%u, %d connections, %d s per run\n", service.port, connections, seconds);
    print("anchor: unsigned /v1/version", closedLoop(service.port, connections, seconds, false));
    print("signed mix, as fast as answered", closedLoop(service.port, connections, seconds, true));
    const QByteArray pacedName = "signed mix, held at " + QByteArray::number(rate) + " req/s";
    print(pacedName.constData(), paced(service.port, connections, seconds, rate));
    service.quit();
    service.wait();
    return 0;
}
