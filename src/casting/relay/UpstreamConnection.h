#pragma once

#include "casting/relay/UpstreamHead.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHostInfo>
#include <QObject>
#include <QUrl>

#include <chrono>

// One plain HTTP/1.1 exchange of the relay's own with a provider, on a non-blocking socket it owns, so that the
// answer's body can be spliced to the TV instead of passing through Qt's network thread. Only the head is read
// here; the body is left in the socket (but for what arrived with the head, bodyStart()).
//
// Serves http addresses without user info, reached without a proxy (isDirectlyReachable); everything else stays
// with the app's HTTP client. Event loop only; the socket is closed when the object goes.
class UpstreamConnection : public QObject
{
    Q_OBJECT
public:
    explicit UpstreamConnection(QObject* parent = nullptr);
    ~UpstreamConnection() override;

    // Whether url can be fetched this way.
    static bool isDirectlyReachable(const QUrl& url);

    // Connects to url's host (the first of its addresses that accepts), asks for the open range from `from` and
    // reads the answer's head, all within limit. Throws HttpError: timeout when limit passed, connection when no
    // address accepted or the peer closed before the end of the head, other for a head over the size cap or one
    // that is not HTTP/1.x. Opens once per object.
    QCoro::Task<UpstreamHead> open(QUrl url, qint64 from, std::chrono::milliseconds limit);

    // Ends a running open() at once: it throws a cancelled HttpError from the event loop.
    void abort();

    // The socket, once open() returned; -1 before.
    int socket() const { return m_socket; }
    // Body bytes that arrived together with the head.
    QByteArray bodyStart() const { return m_received.mid(m_headSize); }

Q_SIGNALS:
    // The socket became ready for what is being waited for, or the host lookup ended.
    void changed();

private:
    // Waits for the socket to become readable (or writable) until deadline. Throws the cancel error when the
    // connection was aborted meanwhile, the time-out error (naming limit) when the time ran out.
    QCoro::Task<> waitForSocket(
        bool forWriting, std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds limit);
    QCoro::Task<QList<QHostAddress>> resolve(QString host, std::chrono::steady_clock::time_point deadline);
    void closeSocket();

    int m_socket = -1;
    QByteArray m_received;
    qsizetype m_headSize = 0;
    int m_lookupId = -1;
    std::optional<QHostInfo> m_lookup;
    bool m_aborted = false;
};
