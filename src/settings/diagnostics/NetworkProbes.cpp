/*
 * Runs name look-ups and TCP connection tries as coroutines that wait for a Qt signal with a time
 * limit. A look-up travels as an object: the resolver starts it, lookUpHost waits for its result,
 * and leaving that coroutine destroys it, which cancels a system look-up still under way.
 * connectTcp goes through the addresses in order, against one deadline set at the start. Both turn
 * failures into exceptions with fixed texts.
 */
#include "settings/diagnostics/NetworkProbes.h"

#include "platform/AppException.h"
#include "platform/SignalWait.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QTcpSocket>

namespace {

using std::chrono::milliseconds;

// QHostInfo's look-up, abandoned when the object goes first.
class SystemHostLookup : public HostLookup
{
public:
    explicit SystemHostLookup(const QString& host)
    {
        m_id = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
            // Cleared before the signal goes out: the look-up is done, so the destructor has
            // nothing left to abort.
            m_id = -1;
            HostLookupResult result;
            switch (info.error()) {
            case QHostInfo::NoError:
                result.addresses = info.addresses();
                break;
            case QHostInfo::HostNotFound:
                result.error = QStringLiteral("Host not found");
                break;
            case QHostInfo::UnknownError:
                result.error = QStringLiteral("Name look-up failed");
                break;
            }
            Q_EMIT finished(result);
        });
    }
    ~SystemHostLookup() override
    {
        if (m_id >= 0)
            QHostInfo::abortHostLookup(m_id);
    }

private:
    int m_id = -1;
};

QString socketErrorText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("Connection closed by the server");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Host not found");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Connection not permitted");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Connection timed out");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Network unreachable");
    default:
        break;
    }
    // The number keeps rarer failures apart, for example SocketResourceError gives "socket error
    // 4".
    return QStringLiteral("Connection failed (socket error %1)").arg(int(error));
}

milliseconds remainingOf(const QDeadlineTimer& deadline)
{
    return milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

} // namespace

std::unique_ptr<HostLookup> SystemHostResolver::lookUp(const QString& host)
{
    return std::make_unique<SystemHostLookup>(host);
}

QString timedOutText(milliseconds limit)
{
    // The lower bound keeps a limit of 0 in milliseconds, since 0 also divides evenly by 1000. So
    // 6000 gives "6 s", while 1500 and 0 give "1500 ms" and "0 ms".
    if (limit.count() >= 1000 && limit.count() % 1000 == 0)
        return QStringLiteral("Timed out after %1 s").arg(limit.count() / 1000);
    return QStringLiteral("Timed out after %1 ms").arg(limit.count());
}

QCoro::Task<QList<QHostAddress>> lookUpHost(HostResolver& resolver, QString host, milliseconds limit)
{
    const std::unique_ptr<HostLookup> lookup = resolver.lookUp(host);
    auto wait = waitForSignal(lookup.get(), &HostLookup::finished, limit);
    const std::optional<HostLookupResult> result = co_await wait;
    // No result means the limit passed first. The exception unwinds lookup, and with it the
    // pending request.
    if (!result)
        throw AppException(timedOutText(limit));
    if (!result->error.isEmpty())
        throw AppException(result->error);
    co_return result->addresses;
}

QCoro::Task<> connectTcp(QList<QHostAddress> addresses, quint16 port, milliseconds limit)
{
    // Started once for the whole list: with a limit of 6000 ms, a first address that refuses after
    // 1000 ms leaves 5000 ms for the rest. A timeout still names the full 6 s.
    const QDeadlineTimer deadline(limit);
    // Stays the message when the list is empty, as the loop then never runs.
    QString lastError = QStringLiteral("No address to connect to");
    for (const QHostAddress& address : addresses) {
        QTcpSocket socket;
        socket.connectToHost(address, port);
        // The state is read again after every change: a failure leaves the socket unconnected with its error set.
        while (
            socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
            auto changed = waitForSignal(&socket, &QAbstractSocket::stateChanged, remainingOf(deadline));
            const std::optional<QAbstractSocket::SocketState> next = co_await changed;
            // A connection that opened just as the time ran out still counts, so the state is
            // checked besides the missing signal.
            if (!next && socket.state() != QAbstractSocket::ConnectedState) {
                socket.abort();
                throw AppException(timedOutText(limit));
            }
        }
        if (socket.state() == QAbstractSocket::ConnectedState) {
            // Reaching the connected state is the whole test, so the socket is dropped without a
            // graceful close.
            socket.abort();
            co_return;
        }
        lastError = socketErrorText(socket.error());
        // With the time used up after a refusal, the refusal's text is reported rather than a
        // timeout.
        if (deadline.hasExpired())
            break;
    }
    throw AppException(lastError);
}
