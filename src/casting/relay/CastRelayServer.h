#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class HttpClient;
class QTcpServer;
class QTcpSocket;

// The small HTTP server through which a TV fetches what the player plays: the TV is handed a relay URL on this
// machine's LAN address, never the provider's URL (which carries the account's credentials), and the relay
// fetches the provider's bytes for it, optionally hiding the first bytes of the stream (the byte shift) so a
// transport stream can start at a later time.
//
// The TV sees one plain HTTP response per request, however often the relay has to reconnect to a provider that
// stalls or drops: every reconnect asks the provider for the exact byte the TV is waiting for. The body is passed
// on piece by piece and only as fast as the TV takes it, so a paused TV holds no more than a few megabytes here.
// A plain http provider is read over a connection of the relay's own and its body spliced to the TV inside the
// kernel (SplicePump), which is what lets the relay keep up with a fast local network; https, user info in the
// address, a proxy or a chunked answer go through the app's HTTP client instead, with the same behaviour.
//
// The relay serves its own keys only, which are random and live until casting stops, and only to the address of
// the TV the stream was exposed for.
//
// One per process, owned by the casting services. Everything runs on the event loop.
class CastRelayServer : public QObject
{
    Q_OBJECT
public:
    // The waits of the relay; tests shorten them.
    struct Timings
    {
        std::chrono::milliseconds upstreamHeaders { 20000 };
        std::chrono::milliseconds upstreamStall { 25000 };
        std::chrono::milliseconds retryAfterStatus { 2000 };
        std::chrono::milliseconds retryAfterError { 1000 };
        std::chrono::milliseconds probeHeaders { 10000 };
        // How long a connection may take to send its request headers.
        std::chrono::milliseconds requestHeaders { 15000 };
    };
    // Gives this machine's address on the LAN, or none.
    using LanAddressSource = std::function<std::optional<QString>()>;

    static constexpr int maxConnections = 8;
    static constexpr qsizetype maxRequestHeaderBytes = 8 * 1024;
    static constexpr int maxAttempts = 5;

    explicit CastRelayServer(HttpClient& http, QObject* parent = nullptr);
    ~CastRelayServer() override;

    // Makes the provider URL reachable for a renderer and returns the relay URL to give it, served as
    // contentType (by default the type of the URL's extension). Starts the server on first use. Only requests
    // from renderer are answered (any address when it is null); other hosts are refused before they take one
    // of the connections. Raises AppException("No LAN address found — is Wi-Fi connected?") when the machine
    // has no LAN address.
    QCoro::Task<QString> expose(
        QString url, qint64 byteShift = 0, QHostAddress renderer = QHostAddress(), QString contentType = {});

    // Casting stopped: every relay URL handed out so far stops working, and the responses still running end.
    void forgetAll();

    // The server's port once started, else 0.
    quint16 port() const;

    void setLanAddressSource(LanAddressSource source) { m_lanAddress = std::move(source); }
    void setTimings(const Timings& timings) { m_timings = timings; }
    // Whether plain http providers are read by the relay itself and their bodies spliced to the TV (the default
    // where the system can); off, every provider goes through the app's HTTP client.
    void setDirectUpstream(bool direct) { m_directUpstream = direct; }

protected:
    HttpClient& m_http;

private:
    struct Entry
    {
        qint64 byteShift = 0;
        QString url;
        QHostAddress renderer;
        QByteArray contentType;
    };
    struct Request;
    struct Connection;
    // What one response to the TV is about; fixed for the response.
    struct ResponsePlan
    {
        QString key;
        Entry entry;
        qint64 start = 0; // the first byte the TV asked for
        bool rendererSentRange = false;
        QByteArray contentType;
        Timings timings;
    };
    // Where one response to the TV stands, across its upstream attempts.
    struct Progress
    {
        int failed = 0;
        qint64 sent = 0; // body bytes taken from the provider for the TV
        bool headersWritten = false;
        // Where the body begins in the stream the TV sees: the start it asked for, unless the provider ignored
        // the range and the whole stream is being sent.
        qint64 bodyStart = 0;
    };
    // How one upstream attempt ended.
    enum class Attempt { ended, retryAfterStatus, retryAfterError, retryAtOnce, useHttpClient, gone };

    void ensureStarted();
    // Whether peer is a TV that some link was exposed for.
    bool isRendererAddress(const QHostAddress& peer) const;
    void onNewConnection();
    QCoro::Task<> serve(QTcpSocket* socket);
    QCoro::Task<> handle(std::shared_ptr<Connection> connection, Request request);
    QCoro::Task<> relayBody(std::shared_ptr<Connection> connection, QString key, Entry entry, qint64 start,
        bool rendererSentRange, QByteArray contentType);
    // One attempt through the app's HTTP client (any provider), the body copied through this process.
    QCoro::Task<Attempt> httpClientAttempt(
        std::shared_ptr<Connection> connection, ResponsePlan plan, Progress& progress);
    // One attempt over a connection of the relay's own, the body spliced to the TV.
    QCoro::Task<Attempt> directAttempt(std::shared_ptr<Connection> connection, ResponsePlan plan, Progress& progress);
    // Waits until the TV took what the pump holds; false when the TV went away or stopped reading.
    QCoro::Task<bool> drainPump(std::shared_ptr<Connection> connection);
    // Judges a provider's answer head; writes the TV's head on the first usable one. None: go on with the body.
    static std::optional<Attempt> acceptUpstreamHead(Connection& connection, const ResponsePlan& plan,
        Progress& progress, int status, const QByteArray& contentLength, const QByteArray& contentRange, qint64* skip);
    // Counts and logs a failed attempt; says how to go on.
    static Attempt failedAttempt(const ResponsePlan& plan, Progress& progress, bool stalled, const QString& error);

    QTcpServer* m_server = nullptr;
    std::map<QString, Entry> m_entries;
    quint64 m_counter = 0;
    LanAddressSource m_lanAddress;
    Timings m_timings;
    bool m_directUpstream = true;
    std::set<std::shared_ptr<Connection>> m_connections;
};

// The media type a renderer is told for a URL, by the extension of the URL's path.
QString relayContentType(const QString& url);

// The extension of the last segment of the URL's path, lower-cased: one to five letters or digits after its last
// ".", else "" (a URL without one, such as an Xtream live stream, names no extension).
QString relayUrlExtension(const QString& url);

// The total length of the resource behind url in bytes, read from the Content-Range of a one-byte request;
// none when the server does not tell it or does not answer within timeout.
QCoro::Task<std::optional<qint64>> probeContentLength(
    HttpClient& http, QString url, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
