#include "downloads/engine/InternetProbe.h"

#include <QCoroAbstractSocket>
#include <QHostAddress>
#include <QTcpSocket>

QCoro::Task<bool> isInternetReachable(std::chrono::milliseconds limit)
{
    QTcpSocket socket;
    const bool connected = co_await qCoro(socket).connectToHost(
        QHostAddress(QStringLiteral("1.1.1.1")), 443, QIODevice::ReadWrite, limit);
    socket.abort();
    co_return connected;
}
