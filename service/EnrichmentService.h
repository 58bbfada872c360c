#pragma once

#include "HttpConnection.h"
#include "ServiceStore.h"
#include "SignatureCheck.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace enrichd {

class HttpListener;

struct ServiceOptions
{
    // The 43-character signing key the app signs with.
    QByteArray signingKey;
    // The SQLite store; ":memory:" keeps it in memory. An empty store is filled from the seed.
    QString databasePath = QStringLiteral(":memory:");
    // How far a request's time stamp may be from the service's clock, either way. Generous, because users'
    // clocks drift and the app has no way to correct for that.
    qint64 maxClockSkewSeconds = 300;
    // The service's clock in Unix seconds; the system clock when empty.
    std::function<qint64()> nowSeconds;
    // Keep each request for requests() (tests only: the target holds what users typed, and the list grows).
    bool recordRequests = false;
    // One line per answered request: method, path without its query, status and time taken. Never the query
    // (titles and names users asked for), never a header (the key's signatures).
    std::function<void(const QString& line)> accessLog;
    // Connections open at once; more are answered 503 and closed. Each costs a file handle and up to one request
    // head and one answer of memory.
    int maxConnections = 256;
    // The size of a request head and how long a client may take to send one or leave its answer unread.
    ConnectionLimits connectionLimits {};
};

// A failure the service plays for one path instead of its answer, so the app's failure handling can be tested
// against the real service. Reached only through this C++ interface, never over HTTP.
struct ServiceFault
{
    int status = 0; // > 0: answer with this status and body
    QByteArray body {};
    bool garbage = false; // answer 200 with body (or bytes that are not JSON) as the body
    int delayMs = 0; // answer normally after this long
    bool hang = false; // read the request and never answer
};

// One request as the service saw it.
struct ServedRequest
{
    QByteArray method;
    QByteArray target; // path and query as received
    QByteArray path;
    int status = 0; // 0 when no answer was sent (a hang)
};

// The enrichment web service: the name rules, title details, person credits, content advisories and the update
// offer, from its own read-only store. Every endpoint but "/v1/version" requires the signing headers. Requests
// are GET only, their targets are capped and they carry no body; answers are JSON, capped in size and never
// cached by intermediaries.
//
// Every connection's cost is bounded before the service reads a request: heads over 8 KiB, bodies of any size,
// clients too slow to send a head and connections beyond the cap are refused (HttpConnection, HttpListener).
//
// Runs on the event loop of the thread that made it; one store per service.
class EnrichmentService : public QObject, private HttpRequestHandler
{
    Q_OBJECT
public:
    static constexpr qsizetype maxTargetBytes = 4096;
    static constexpr qsizetype maxAnswerBytes = 256 * 1024;
    static constexpr qsizetype maxNameChars = 200;

    // Throws StoreError when the store cannot be opened or seeded, std::invalid_argument for a bad key.
    explicit EnrichmentService(ServiceOptions options, QObject* parent = nullptr);
    ~EnrichmentService() override;

    // Listens; returns the port (0 when listening failed).
    quint16 start(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT" for a service on the loopback address.
    QUrl url() const;

    void setFault(const QString& path, ServiceFault fault);
    void clearFaults();
    QList<ServedRequest> requests() const { return m_requests; }
    int requestCount(const QByteArray& path) const;
    void clearRequests() { m_requests.clear(); }
    void setNowSeconds(std::function<qint64()> now) { m_options.nowSeconds = std::move(now); }

    ServiceStore& store() { return *m_store; }

private:
    struct Answer
    {
        int status = 200;
        QByteArray body;
    };

    void handleRequest(const RequestHead& head, HttpConnection& connection) override;
    Answer answer(
        const RequestHead& head, const QByteArray& path, const QByteArray& query, const QByteArray& pathAndQuery);
    Answer answerSigned(const QByteArray& path, const QByteArray& query);
    void record(const ServedRequest& request);
    qint64 nowSeconds() const;

    ServiceOptions m_options;
    SignatureCheck m_signatures;
    std::unique_ptr<ServiceStore> m_store;
    std::unique_ptr<HttpListener> m_listener;
    quint16 m_port = 0;
    QHostAddress m_address;
    QHash<QString, ServiceFault> m_faults;
    QList<ServedRequest> m_requests;
};

} // namespace enrichd
