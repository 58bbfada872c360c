#pragma once

#include "support/LoadedMachine.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

using ScriptedHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // as sent on the request line, path and query
    QString path; // decoded path, without the query
    QUrlQuery query;
    ScriptedHeaders headers;
    QByteArray body;
    qint64 receivedAtMs = 0; // monotonic, since the server started
    int connectionId = 0; // requests on one kept-alive connection share it

    // Case-insensitive; empty when missing.
    QByteArray header(const QByteArray& name) const;
    QByteArray userAgent() const { return header("User-Agent"); }
    QByteArray range() const { return header("Range"); }
};

// One scripted answer. Aggregate, so tests write ScriptedAnswer{.status = 503, .body = "busy"}.
struct ScriptedAnswer
{
    int status = 200;
    QByteArray body {};
    QByteArray contentType {}; // no Content-Type header when empty (and no charset)
    QByteArray charset {}; // appended as "; charset=..." (with "text/plain" when contentType is empty)
    ScriptedHeaders headers {}; // extra headers, sent as given
    int headerDelayMs = 0; // wait before anything is sent
    int trickleBytes = 0; // > 0: the body goes out in pieces of this many bytes ...
    int trickleIntervalMs = 0; // ... one piece every this many ms
    qint64 stallAfterBytes = -1; // >= 0: send this many body bytes, then nothing, keeping the connection open
    bool dropBeforeAnswer = false; // close the connection without answering
    qint64 dropAfterBytes = -1; // >= 0: send this many body bytes, then close the connection
    qint64 resetAfterBytes = -1; // >= 0: send this many body bytes, then reset the connection (RST, no orderly close)
    bool honourRange = false; // answer "Range: bytes=a-b" with 206 and Content-Range (else 200, full body)
    bool keepAlive = false; // keep the connection for the next request (default: "Connection: close")
    qint64 declaredLength = -1; // Content-Length to announce instead of the body's size
    bool omitContentLength = false; // body ends when the connection closes
    // >= 0: the body is `body` followed by blanks up to this many bytes, made piece by piece as the client takes
    // it, so a test can send hundreds of megabytes without holding them (Content-Length announces the total).
    qint64 generatedBodyBytes = -1;

    static ScriptedAnswer text(QByteArray body, QByteArray contentType = "text/plain", int status = 200);
    static ScriptedAnswer json(QByteArray body, int status = 200);
    static ScriptedAnswer withStatus(int status, QByteArray body = {});
    static ScriptedAnswer redirect(const QByteArray& location, int status = 302);
    static ScriptedAnswer dropped();
};

// A loopback HTTP/1.1 server that plays scripted answers, so tests can reach every misbehaviour of a real
// provider: slow or stalled bodies, dropped connections, ignored ranges.
//
// Routes: "/path" (any method), "POST /path" (a route not starting with "/" names its method first), "/path?action=x"
// (matches when every listed query item has that value; the route with most items wins), "/prefix/*" (any path starting
// with "/prefix/"). Each route has a queue of answers; the last one repeats once the queue is down to it. Unmatched
// requests get the default answer (404).
class ScriptedHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<ScriptedAnswer(const RecordedRequest&)>;
    // tls: https with a fresh self-signed certificate that no client trusts (for tests of verification).
    enum class Transport { plain, tls };

    explicit ScriptedHttpServer(QObject* parent = nullptr);
    explicit ScriptedHttpServer(Transport transport, QObject* parent = nullptr);
    ~ScriptedHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:PORT" (https with tls) + pathAndQuery (which should start with "/").
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;
    // The tls server's certificate (null for plain), for a test that trusts it on purpose.
    QSslCertificate certificate() const { return m_certificate; }
    // Same, with user info, for tests of credentials in URLs.
    QUrl urlWithCredentials(const QString& user, const QString& password, const QString& pathAndQuery) const;

    void enqueue(const QString& route, ScriptedAnswer answer);
    void enqueue(const QString& route, const QList<ScriptedAnswer>& answers);
    // A dynamic route: the handler builds each answer. Replaces queued answers of the same route.
    void setHandler(const QString& route, Handler handler);
    void setDefaultAnswer(ScriptedAnswer answer);
    void clearRoutes();

    QList<RecordedRequest> requests() const { return m_requests; }
    // Requests whose path is exactly this path.
    QList<RecordedRequest> requests(const QString& path) const;
    int requestCount() const { return int(m_requests.size()); }
    int requestCount(const QString& path) const { return int(requests(path).size()); }
    std::optional<RecordedRequest> lastRequest() const;
    void clearRequests() { m_requests.clear(); }
    // Spins the event loop until at least count requests were received; false on time-out.
    bool waitForRequests(int count, int timeoutMs = LoadedMachine::waitMs);
    // Connections currently open (stalled ones included).
    int openConnectionCount() const;
    void closeAllConnections();

Q_SIGNALS:
    void requestReceived(const RecordedRequest& request);

private:
    struct Route
    {
        QByteArray method; // empty = any
        QString path;
        bool prefix = false;
        QUrlQuery query;
        QList<ScriptedAnswer> answers;
        Handler handler;
    };
    struct Connection;

    void onNewConnection();
    void readRequests(Connection* connection);
    ScriptedAnswer answerFor(const RecordedRequest& request);
    void play(Connection* connection, const RecordedRequest& request, ScriptedAnswer answer);
    void sendBody(Connection* connection, QByteArray payload, qsizetype offset, int piece, int intervalMs,
        std::function<void()> done);
    void finishAnswer(Connection* connection, bool keepAlive);
    // Resets the connection once what was written has left the socket's buffer.
    static void resetOnceSent(QTcpSocket* socket);
    void sendGeneratedBody(Connection* connection, QByteArray prefix, qint64 total, bool keepAlive);
    Route& routeFor(const QString& route);

    QTcpServer* m_server;
    Transport m_transport;
    QSslCertificate m_certificate;
    int m_connectionCount = 0;
    QElapsedTimer m_clock;
    QList<Route> m_routes;
    ScriptedAnswer m_defaultAnswer;
    QList<RecordedRequest> m_requests;
    QList<Connection*> m_connections;
};
