/*
 * Binds to port 0, which lets the system choose, and closes every probe again: a port is free on
 * return but not reserved.
 */
#include "support/LoopbackPorts.h"

#include <QHostAddress>
#include <QTcpServer>

quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

quint16 freeLoopbackPortRun(int count)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const quint16 first = closedLoopbackPort();
        // Keeps quint16(first + i) from wrapping round.
        if (first + count > 65535)
            continue;
        bool allFree = true;
        for (int i = 0; i < count && allFree; ++i) {
            QTcpServer server;
            allFree = server.listen(QHostAddress::LocalHost, quint16(first + i));
        }
        if (allFree)
            return first;
    }
    return 0;
}
