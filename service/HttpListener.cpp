#include "HttpListener.h"

#include <QTcpSocket>

namespace enrichd {

HttpListener::HttpListener(HttpRequestHandler& handler, ConnectionLimits limits, int maxConnections, QObject* parent)
    : QTcpServer(parent)
    , m_handler(handler)
    , m_limits(limits)
    , m_maxConnections(maxConnections)
{
    Q_ASSERT(m_maxConnections > 0);
}

HttpListener::~HttpListener()
{
    // Connections are children; they go with the listener, and nothing must hear of them going.
    for (HttpConnection* connection : std::as_const(m_connections))
        connection->disconnect(this);
}

void HttpListener::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto* connection = new HttpConnection(socket, m_limits, m_handler, this);
    if (m_connections.size() >= m_maxConnections) {
        // Not counted: it is gone once its short answer is out and the client has closed, after the linger at the
        // latest (or the idle time-out, for a client that does not read its answer).
        connect(connection, &HttpConnection::closed, connection, &QObject::deleteLater);
        connection->refuse(503);
        return;
    }
    m_connections.insert(connection);
    connect(connection, &HttpConnection::closed, this, &HttpListener::release);
}

void HttpListener::release(HttpConnection* connection)
{
    m_connections.remove(connection);
    connection->deleteLater();
}

} // namespace enrichd
