// Time from "cast" to PLAYING on a real DLNA renderer: Debian's gmediarender, started here on loopback, casting a
// generated MP4. Ours is the app's casting path, the DLNA controller handing the renderer a URL of the cast relay,
// which fetches from a plain HTTP server. The anchor, interleaved in the same run, is the same SetAVTransportURI
// and Play sent straight to the renderer with the file's URL on that plain server: no controller, no relay. Both
// are timed from the first action sent to the first GetTransportInfo that answers PLAYING, and on to the first
// GetPositionInfo at one second or more (the film really plays; the renderer says PLAYING once it accepts Play),
// each read the same way every 20 ms. Prints one machine-readable line with the medians.
//
//     bench_cast_to_playing <loopback shim> [rounds = 5]
//
// The shim (built beside the casting tests) lets the renderer's UPnP library run on 127.0.0.1; no other address is
// touched. The file server runs in a child process (this executable with "--serve"), as a provider would.

#include "casting/dlna/DlnaController.h"
#include "casting/dlna/DlnaSoap.h"
#include "casting/relay/CastRelayServer.h"
#include "platform/Clock.h"
#include "platform/http/HttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto pollEvery = 20ms;
constexpr auto playingWithin = 30s;

// --- The plain file server: HEAD and GET with "Range: bytes=N-" or "bytes=N-M", one answer per connection. ---

class FileServer : public QObject
{
public:
    explicit FileServer(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_requests.remove(socket);
                    socket->deleteLater();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void onRequest(QTcpSocket* socket)
    {
        QByteArray& request = m_requests[socket];
        if (request.contains("\r\n\r\n")) {
            return; // answered already
        }
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        const qint64 size = m_bytes.size();
        qint64 first = 0;
        qint64 last = size - 1;
        bool partial = false;
        for (const QByteArray& line : request.split('\n')) {
            if (line.toLower().startsWith("range: bytes=")) {
                const QList<QByteArray> ends = line.mid(13).trimmed().split('-');
                first = ends.value(0).toLongLong();
                if (!ends.value(1).isEmpty()) {
                    last = std::min(last, ends.value(1).toLongLong());
                }
                partial = true;
            }
        }
        if (first > last) {
            socket->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        head += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
        head += "Content-Length: " + QByteArray::number(last - first + 1) + "\r\n";
        if (partial) {
            head += "Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                + QByteArray::number(size) + "\r\n";
        }
        socket->write(head + "\r\n");
        if (!request.startsWith("HEAD ")) {
            socket->write(m_bytes.constData() + first, last - first + 1);
        }
        socket->disconnectFromHost();
    }

    QByteArray m_bytes;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
};

int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    FileServer server(file.readAll());
    std::printf("%u\n", server.port());
    std::fflush(stdout);
    return app.exec();
}

// --- The renderer and the film. ---

class Gmediarender
{
public:
    Gmediarender(const QString& shim, const QString& friendlyName, quint16 port)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), shim);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("gmediarender")),
            { QStringLiteral("--friendly-name"), friendlyName, QStringLiteral("--interface-name"), QStringLiteral("lo"),
                QStringLiteral("--port"), QString::number(port), QStringLiteral("--uuid"),
                QUuid::createUuid().toString(QUuid::WithoutBraces),
                // Output discarded at the stream's own pace, as a TV plays it.
                QStringLiteral("--gstout-videopipe"), QStringLiteral("fakesink sync=true"),
                QStringLiteral("--gstout-audiopipe"), QStringLiteral("fakesink sync=true"), QStringLiteral("--logfile"),
                QStringLiteral("/dev/null") });
    }
    ~Gmediarender()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool started() { return m_process.waitForStarted(10000); }

private:
    QProcess m_process;
};

bool makeMp4(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=60",
            "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "ultrafast", "-g",
            "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart", path });
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// Runs a task in a nested event loop; none when it failed or ran out of time.
template <typename T> std::optional<T> run(QCoro::Task<T> task, std::chrono::milliseconds timeout = 60s)
{
    QEventLoop loop;
    std::optional<T> result;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "failed: %s\n", error.what());
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done) {
        std::fprintf(stderr, "a step did not end in time\n");
        std::exit(1);
    }
    return result;
}

bool run(QCoro::Task<> task)
{
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    return run(wrapped(std::move(task))).value_or(false);
}

// Sends one AVTransport action; false when the renderer refused it or did not answer.
bool act(HttpClient& http, const DlnaRenderer& renderer, const QString& name, const QString& element)
{
    return run(invokeAction(http, renderer, name, element)).has_value();
}

QString transportState(HttpClient& http, const DlnaRenderer& renderer)
{
    const QString name = QStringLiteral("GetTransportInfo");
    return currentTransportState(run(invokeAction(http, renderer, name, avTransportAction(name))).value_or(QString()));
}

std::optional<qint64> positionSeconds(HttpClient& http, const DlnaRenderer& renderer)
{
    const QString name = QStringLiteral("GetPositionInfo");
    const std::optional<QString> answer = run(invokeAction(http, renderer, name, avTransportAction(name)));
    return answer ? relTimeSeconds(*answer) : std::nullopt;
}

void pause(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds from started until the renderer reports state; none when it does not within playingWithin.
std::optional<double> waitForState(
    HttpClient& http, const DlnaRenderer& renderer, const QElapsedTimer& started, const QString& state)
{
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < std::chrono::milliseconds(playingWithin).count()) {
        if (transportState(http, renderer) == state) {
            return started.nsecsElapsed() / 1e6;
        }
        pause(pollEvery);
    }
    return std::nullopt;
}

// Milliseconds from started until the renderer's position reaches one second: the film really plays.
std::optional<double> waitForFirstSecond(HttpClient& http, const DlnaRenderer& renderer, const QElapsedTimer& started)
{
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < std::chrono::milliseconds(playingWithin).count()) {
        if (positionSeconds(http, renderer).value_or(0) >= 1) {
            return started.nsecsElapsed() / 1e6;
        }
        pause(pollEvery);
    }
    return std::nullopt;
}

// The two figures of one cast.
struct Timing
{
    double playingMs = 0;
    double firstSecondMs = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--serve") == 0) {
        return serve(argc, argv);
    }
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <loopback shim> [rounds]\n", argv[0]);
        return 2;
    }
    const QString shim = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc >= 3 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;

    QTemporaryDir folder;
    const QString film = folder.path() + QStringLiteral("/film.mp4");
    if (!makeMp4(film)) {
        std::fprintf(stderr, "ffmpeg could not make the film\n");
        return 1;
    }
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--serve"), film });
    server.waitForReadyRead(10000);
    const QString served
        = QStringLiteral("http://127.0.0.1:%1/media/film.mp4").arg(QString::fromLatin1(server.readLine().trimmed()));

    const QString friendlyName = QStringLiteral("Kelvora Bench TV %1").arg(QCoreApplication::applicationPid());
    Gmediarender tv(shim, friendlyName, quint16(49152 + QCoreApplication::applicationPid() % 10000));
    if (!tv.started()) {
        std::fprintf(stderr, "gmediarender did not start\n");
        return 1;
    }

    HttpClient http;
    CastRelayServer relayServer(http);
    relayServer.setLanAddressSource([] { return std::optional<QString>(QStringLiteral("127.0.0.1")); });
    DlnaController controller(http, relayServer);
    // Multicast does not reach loopback here: the search goes to the renderer's SSDP port directly.
    SsdpOptions search;
    search.target = QHostAddress::LocalHost;
    controller.setSsdpOptions(search);
    std::optional<DlnaRenderer> renderer;
    for (int attempt = 0; attempt < 5 && !renderer; ++attempt) {
        for (const DlnaRenderer& found : run(controller.discover()).value_or(QList<DlnaRenderer>())) {
            if (found.name == friendlyName) {
                renderer = found;
            }
        }
    }
    if (!renderer) {
        std::fprintf(stderr, "gmediarender was not found\n");
        return 1;
    }

    const QString title = QStringLiteral("Bench film");
    const auto played = [&](const QElapsedTimer& started) -> std::optional<Timing> {
        const std::optional<double> playing = waitForState(http, *renderer, started, QStringLiteral("PLAYING"));
        const std::optional<double> firstSecond = playing ? waitForFirstSecond(http, *renderer, started) : std::nullopt;
        return firstSecond ? std::optional<Timing>(Timing { *playing, *firstSecond }) : std::nullopt;
    };
    // Each side from a stopped renderer to PLAYING, then stopped again; none when a step failed.
    const auto castOurs = [&]() -> std::optional<Timing> {
        QElapsedTimer started;
        started.start();
        const bool cast = run(controller.cast(*renderer, title, served));
        const std::optional<Timing> timing = cast ? played(started) : std::nullopt;
        run(controller.stop());
        return timing && waitForState(http, *renderer, started, QStringLiteral("STOPPED")) ? timing : std::nullopt;
    };
    const auto castStraight = [&]() -> std::optional<Timing> {
        QElapsedTimer started;
        started.start();
        const bool cast = act(http, *renderer, QStringLiteral("SetAVTransportURI"),
                              setAvTransportUriAction(served, title, QStringLiteral("video/mp4")))
            && act(http, *renderer, QStringLiteral("Play"),
                avTransportAction(QStringLiteral("Play"), QStringLiteral("<Speed>1</Speed>")));
        const std::optional<Timing> timing = cast ? played(started) : std::nullopt;
        act(http, *renderer, QStringLiteral("Stop"), avTransportAction(QStringLiteral("Stop")));
        return timing && waitForState(http, *renderer, started, QStringLiteral("STOPPED")) ? timing : std::nullopt;
    };

    // The renderer's first stream loads its decoders: neither side pays for that.
    bool ok = castStraight().has_value();
    std::vector<double> oursMs;
    std::vector<double> anchorMs;
    std::vector<double> oursPlayedMs;
    std::vector<double> anchorPlayedMs;
    for (int round = 0; round < rounds && ok; ++round) {
        // Alternating which goes first, so neither always follows the other's stop.
        std::optional<Timing> ours;
        std::optional<Timing> anchor;
        if (round % 2 == 0) {
            ours = castOurs();
            anchor = castStraight();
        } else {
            anchor = castStraight();
            ours = castOurs();
        }
        ok = ours && anchor;
        if (ok) {
            oursMs.push_back(ours->playingMs);
            anchorMs.push_back(anchor->playingMs);
            oursPlayedMs.push_back(ours->firstSecondMs);
            anchorPlayedMs.push_back(anchor->firstSecondMs);
            std::printf("round %d: PLAYING through the app %.0f ms, straight to the renderer %.0f ms; first second "
                        "played %.0f ms, %.0f ms\n",
                round + 1, ours->playingMs, anchor->playingMs, ours->firstSecondMs, anchor->firstSecondMs);
        }
    }
    std::printf("kelvora cast_to_playing rounds=%d ours_ms=%.1f anchor_ms=%.1f ours_first_second_ms=%.1f "
                "anchor_first_second_ms=%.1f ok=%d\n",
        int(oursMs.size()), median(oursMs), median(anchorMs), median(oursPlayedMs), median(anchorPlayedMs), ok ? 1 : 0);
    server.kill();
    server.waitForFinished();
    return ok ? 0 : 1;
}
