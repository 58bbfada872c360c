#include "HttpConnection.h"

#include <QTcpSocket>

#include <sys/socket.h>

namespace enrichd {

namespace {

QByteArray refusalBody(int status)
{
    switch (status) {
    case 413:
        return R"({"error":"no body expected"})";
    case 431:
        return R"({"error":"request head too large"})";
    case 503:
        return R"({"error":"too many connections"})";
    default:
        return R"({"error":"bad request"})";
    }
}

} // namespace

HttpConnection::HttpConnection(
    QTcpSocket* socket, ConnectionLimits limits, HttpRequestHandler& handler, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_limits(limits)
    , m_handler(handler)
{
    m_socket->setParent(this);
    // Qt takes no more from the kernel than one head; a client sending more waits on its own TCP window.
    m_socket->setReadBufferSize(m_limits.maxHeadBytes);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(m_limits.idleTimeout);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_socket->abort();
        finish();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    m_deadline.start();
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &HttpConnection::finish, Qt::QueuedConnection);
    else if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::readHeads, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection()
{
    // The socket's own destructor reports its disconnection; nothing of ours must hear it by then.
    m_socket->disconnect(this);
}

QByteArray HttpConnection::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

void HttpConnection::onReadyRead()
{
    if (m_state != State::lingering) {
        readHeads();
        return;
    }
    const qint64 available = m_socket->bytesAvailable();
    m_lingered += available;
    m_socket->skip(available);
    if (m_lingered > m_limits.maxLingerBytes) {
        m_socket->abort();
        finish();
    }
}

void HttpConnection::onBytesWritten()
{
    if (m_socket->bytesToWrite() > 0)
        return;
    // An answer still being written holds back the next request, so a client that sends without reading cannot
    // pile up answers here.
    if (m_state == State::closing)
        linger();
    else
        readHeads();
}

void HttpConnection::readHeads()
{
    while (m_state == State::reading && m_socket->bytesToWrite() == 0) {
        // Room for one byte past the limit, to tell a head of exactly the limit from a longer one.
        const qint64 room = m_limits.maxHeadBytes + 1 - m_buffer.size();
        if (room > 0 && m_socket->bytesAvailable() > 0)
            m_buffer += m_socket->read(qMin(room, m_socket->bytesAvailable()));
        // Blank lines between requests are allowed and ignored.
        if (m_scanned == 0) {
            qsizetype blank = 0;
            while (blank < m_buffer.size() && (m_buffer.at(blank) == '\r' || m_buffer.at(blank) == '\n'))
                ++blank;
            m_buffer.remove(0, blank);
        }

        const std::optional<qsizetype> end = RequestHead::headEnd(m_buffer, m_scanned);
        if (!end) {
            m_scanned = m_buffer.size();
            if (m_buffer.size() > m_limits.maxHeadBytes)
                refuse(431);
            return;
        }
        m_scanned = 0;
        if (*end > m_limits.maxHeadBytes) {
            refuse(431);
            return;
        }
        const RequestHead head = RequestHead::parse(m_buffer.left(*end));
        m_buffer.remove(0, *end);
        if (head.problem == RequestHead::Problem::malformed) {
            refuse(400);
            return;
        }
        if (head.problem == RequestHead::Problem::bodyAnnounced) {
            refuse(413);
            return;
        }

        // The handler's own time does not count against the client.
        m_deadline.stop();
        m_state = State::answering;
        m_headRequest = head.method == "HEAD";
        m_keepAlive = head.keepAlive;
        m_dispatching = true;
        m_handler.handleRequest(head, *this);
        m_dispatching = false;
    }
}

void HttpConnection::respond(int status, const QByteArray& body, bool closeAfter)
{
    if (m_state != State::answering)
        return;
    const bool closing = closeAfter || !m_keepAlive;
    QByteArray raw;
    raw.reserve(160 + (m_headRequest ? 0 : body.size()));
    raw += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    raw += "Content-Type: application/json; charset=utf-8\r\n";
    raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    raw += "Cache-Control: no-store\r\n";
    raw += closing ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (!m_headRequest)
        raw += body;
    m_socket->write(raw);
    // The same time-out covers a client that stops reading its answer and one that sends no next request.
    m_deadline.start();
    if (closing) {
        m_state = State::closing;
        if (m_socket->bytesToWrite() == 0)
            linger();
        return;
    }
    m_state = State::reading;
    // An answer given later, from a timer, reads what the client sent meanwhile; one given inside readHeads
    // returns there and its loop goes on.
    if (!m_dispatching)
        QMetaObject::invokeMethod(this, &HttpConnection::readHeads, Qt::QueuedConnection);
}

void HttpConnection::refuse(int status)
{
    if (m_state == State::closing || m_state == State::closed)
        return;
    m_state = State::answering;
    m_headRequest = false;
    respond(status, refusalBody(status), true);
}

void HttpConnection::linger()
{
    if (m_state != State::closing)
        return;
    m_state = State::lingering;
    m_buffer.clear();
    // Qt has no half close; the answer has left Qt's buffer, so the end of the stream follows it.
    if (::shutdown(int(m_socket->socketDescriptor()), SHUT_WR) != 0) {
        m_socket->abort();
        finish();
        return;
    }
    // Bounded like every other wait: a client that keeps sending, or never closes, is cut off after the linger.
    m_socket->setReadBufferSize(m_limits.maxLingerBytes);
    m_deadline.start(m_limits.lingerTimeout);
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

void HttpConnection::finish()
{
    if (m_state == State::closed)
        return;
    m_state = State::closed;
    m_deadline.stop();
    Q_EMIT closed(this);
}

} // namespace enrichd
