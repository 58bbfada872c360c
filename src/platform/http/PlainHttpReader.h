#pragma once

#include "platform/http/HttpError.h"
#include "platform/http/HttpMessages.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUrl>

#include <optional>

class QHostInfo;
class QSocketNotifier;

// One GET over plain HTTP/1.1, read straight from a socket of its own. It exists for bodies whose end only the
// connection tells (no length, no chunked coding): Qt's socket layer reports a reset connection as the same end
// of stream as an orderly close, so a cut body would pass for a whole one. Here recv's own result is seen: an
// orderly close ends the body, a reset or any other socket error fails the exchange with HttpError (connection).
//
// One request per connection ("Connection: close"), no redirects, no TLS, no chunked coding (an answer that uses
// one fails). The head is bounded; the body is buffered up to a bound and then read from the socket only as the
// caller takes it. Emits headersReceived once, readyRead as bytes come, then finished. Starts at once.
class PlainHttpReader : public QObject
{
    Q_OBJECT
public:
    // url must be an http address with a host; headers are sent as given (Host and Connection are added).
    PlainHttpReader(const QUrl& url, const HttpHeaders& headers, QObject* parent = nullptr);
    ~PlainHttpReader() override;

    int status() const { return m_status; }
    HttpHeaders headers() const { return m_headers; }
    bool headersAvailable() const { return m_status != 0; }
    bool isFinished() const { return m_finished; }
    qint64 bytesAvailable() const { return m_body.size(); }
    QByteArray read(qint64 maxBytes);
    // Ends the exchange; finished follows with a cancelled error (unless it had already finished).
    void abort();
    const std::optional<HttpError>& error() const { return m_error; }

Q_SIGNALS:
    void headersReceived();
    void readyRead();
    void finished();

private:
    void onLookedUp(const QHostInfo& info);
    void connectNext();
    void onWritable();
    void onReadable();
    // Takes what the head buffer holds; false when the exchange failed.
    bool parseHead();
    void sendPending();
    void closeSocket();
    void finish(std::optional<HttpError> error);

    QUrl m_url;
    QByteArray m_pending; // request bytes not yet sent
    QList<QHostAddress> m_addresses; // those not tried yet
    int m_lookupId = -1;
    int m_socket = -1;
    bool m_connected = false;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_head;
    int m_status = 0;
    HttpHeaders m_headers;
    qint64 m_remaining = -1; // body bytes still due when the answer announced a length
    QByteArray m_body;
    bool m_finished = false;
    std::optional<HttpError> m_error;
};
