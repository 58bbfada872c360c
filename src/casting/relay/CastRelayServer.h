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

    // Makes the provider URL reachable for a renderer and returns the relay URL to give it. Starts the server
    // on first use. Only requests from renderer are answered (any address when it is null). Raises
    // AppException("No LAN address found — is Wi-Fi connected?") when the machine has no LAN address.
    QCoro::Task<QString> expose(QString url, qint64 byteShift = 0, QHostAddress renderer = QHostAddress());

    // Casting stopped: every relay URL handed out so far stops working, and the responses still running end.
    void forgetAll();

    // The server's port once started, else 0.
    quint16 port() const;

    void setLanAddressSource(LanAddressSource source) { m_lanAddress = std::move(source); }
    void setTimings(const Timings& timings) { m_timings = timings; }

protected:
    HttpClient& m_http;

private:
    struct Entry
    {
        qint64 byteShift = 0;
        QString url;
        QHostAddress renderer;
    };
    struct Request;
    struct Connection;

    void ensureStarted();
    void onNewConnection();
    QCoro::Task<> serve(QTcpSocket* socket);
    QCoro::Task<> handle(std::shared_ptr<Connection> connection, Request request);
    QCoro::Task<> relayBody(std::shared_ptr<Connection> connection, QString key, Entry entry, qint64 start,
        bool rendererSentRange, QByteArray contentType);

    QTcpServer* m_server = nullptr;
    std::map<QString, Entry> m_entries;
    quint64 m_counter = 0;
    LanAddressSource m_lanAddress;
    Timings m_timings;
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
