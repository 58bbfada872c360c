/*
 * Opens one TCP connection and follows its state changes until it is connected, has failed or the
 * limit is used up, then answers whether it connected.
 */
#include "downloads/engine/InternetProbe.h"

#include "platform/SignalWait.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

QCoro::Task<bool> isInternetReachable(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("1.1.1.1")), 443);
    // The state is read again after every change: a failure leaves the socket unconnected.
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
        // Each wait gets only what is left of the limit: when 2 of 5 seconds went on earlier
        // states, this one lasts 3 at most.
        auto changed = waitForSignal(
            &socket, &QAbstractSocket::stateChanged, std::chrono::milliseconds(deadline.remainingTime()));
        const std::optional<QAbstractSocket::SocketState> next = co_await changed;
        if (!next)
            break;
    }
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return connected;
}
