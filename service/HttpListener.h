#pragma once

#include "HttpConnection.h"

#include <QSet>
#include <QTcpServer>

namespace enrichd {

// Accepts TCP connections for the service and gives each an HttpConnection, up to a cap: beyond it a connection is
// answered 503 and closed at once, so a flood of idle connections cannot take the process's file handles or its
// memory. A connection counts from its accept until its socket is gone.
class HttpListener : public QTcpServer
{
    Q_OBJECT
public:
    HttpListener(HttpRequestHandler& handler, ConnectionLimits limits, int maxConnections, QObject* parent = nullptr);
    ~HttpListener() override;

    int openConnections() const { return int(m_connections.size()); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void release(HttpConnection* connection);

    HttpRequestHandler& m_handler;
    ConnectionLimits m_limits;
    int m_maxConnections;
    QSet<HttpConnection*> m_connections;
};

} // namespace enrichd
