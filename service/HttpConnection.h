#pragma once

#include "RequestHead.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>

class QTcpSocket;

namespace enrichd {

class HttpConnection;

// What the connection hands each request head to. The handler answers through HttpConnection::respond, at once or
// later; until it does, the connection reads nothing more.
class HttpRequestHandler
{
public:
    virtual ~HttpRequestHandler() = default;
    virtual void handleRequest(const RequestHead& head, HttpConnection& connection) = 0;
};

// What one connection may cost the service. A head is read into memory whole before it is checked, so its size is
// capped; a client that sends it slowly, or nothing at all, is closed after the idle time-out.
struct ConnectionLimits
{
    // The request line and header fields with their blank line.
    qsizetype maxHeadBytes = 8 * 1024;
    // From the connection's start or the last answer to the end of the next head; also how long an answer may wait
    // for a client that does not read it.
    std::chrono::milliseconds idleTimeout { 10'000 };
    // After a last answer is out: how long, and how many bytes, of what the client still sends are read and
    // dropped before the socket closes. Closing over unread bytes resets the connection, and a reset makes the
    // client's system drop the answer it had not read yet.
    std::chrono::milliseconds lingerTimeout { 1'000 };
    qsizetype maxLingerBytes = 64 * 1024;
};

// One accepted HTTP/1.x connection: reads request heads one at a time, refuses a head that is too large, cannot be
// read or announces a body (with 431, 400 or 413, then closes without handling anything further), hands the others
// to the handler and writes its answers, keeping the connection for the next request when the client asks to.
// A connection that closes after an answer first ends its sending side, so the client reads the whole answer and
// then the end, and drops what the client still sends for a short while (ConnectionLimits' linger).
//
// Owns its socket. Emits closed() once, when the socket is gone; whoever accepted the connection deletes it then
// (deleteLater: a handler holding a QPointer to it sees it vanish).
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket* socket, ConnectionLimits limits, HttpRequestHandler& handler, QObject* parent = nullptr);
    ~HttpConnection() override;

    // Answers the request being handled: a JSON body with the status, sent without the body for a HEAD request.
    // closeAfter ends the connection once the answer is out; so does a client that did not ask to keep it. Does
    // nothing when no request is waiting for an answer.
    void respond(int status, const QByteArray& body, bool closeAfter = false);
    // Answers with the status and closes, without reading another byte of the connection.
    void refuse(int status);

    static QByteArray reasonPhrase(int status);

Q_SIGNALS:
    void closed(enrichd::HttpConnection* connection);

private:
    enum class State { reading, answering, closing, lingering, closed };

    void onReadyRead();
    void onBytesWritten();
    void readHeads();
    // The last answer is out: ends the sending side and reads what still comes until the client closes.
    void linger();
    void finish();

    QTcpSocket* m_socket;
    ConnectionLimits m_limits;
    HttpRequestHandler& m_handler;
    QTimer m_deadline;
    QByteArray m_buffer; // bytes of heads not yet handled
    qsizetype m_scanned = 0; // how much of m_buffer is known to hold no head's end
    qsizetype m_lingered = 0; // bytes dropped while lingering
    State m_state = State::reading;
    bool m_headRequest = false; // the request being answered is a HEAD
    bool m_keepAlive = false; // the client of the request being answered keeps the connection
    bool m_dispatching = false; // inside readHeads: an answer given now must not read the next head itself
};

} // namespace enrichd
