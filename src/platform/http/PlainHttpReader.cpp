/*
 * Performs one HTTP/1.1 GET over a raw non-blocking socket, so that a reset connection can be told
 * from an orderly close. The constructor builds the request in m_pending and looks up the host;
 * connectNext tries the addresses in turn, onWritable completes the connection and sends, and
 * onReadable collects the answer. Bytes gather in m_head until parseHead sets m_status, and in
 * m_body from then on. Socket notifiers on the event loop drive the steps. The outcomes all pass
 * through finish(), which closes the socket but leaves m_body readable.
 */
#include "platform/http/PlainHttpReader.h"

#include "platform/http/HttpClient.h"
#include "platform/http/SocketAddress.h"

#include <QHostInfo>
#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// A head longer than this is not an answer we want to parse.
constexpr qsizetype headLimitBytes = 8 * 1024;
// Bytes held ahead of the caller before the socket is left unread (the peer then waits on TCP's window).
constexpr qsizetype bodyBufferBytes = 4 * 1024 * 1024;
constexpr qsizetype recvPieceBytes = 64 * 1024;

HttpError connectionError(const QString& message, int status = 0)
{
    return { HttpError::Kind::connection, message, status };
}

HttpError malformedAnswer()
{
    return { HttpError::Kind::other, QStringLiteral("Malformed HTTP answer") };
}

// The target's path and query as the request line carries them.
QByteArray requestTarget(const QUrl& url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    // A request line needs a path: an address with no path and the query x=1 gives "/?x=1".
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    return target;
}

QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // A colon in the host means an IPv6 literal, whose brackets keep it apart from the port: ::1
    // on port 8080 gives "[::1]:8080". Port 80 is the default and is left out.
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (url.port() >= 0 && url.port() != 80) {
        host += ':' + QByteArray::number(url.port());
    }
    return host;
}

} // namespace

PlainHttpReader::PlainHttpReader(const QUrl& url, const HttpHeaders& headers, QObject* parent)
    : QObject(parent)
    , m_url(url)
{
    m_pending = "GET " + requestTarget(url) + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
    for (const auto& [name, value] : headers) {
        // The reader writes these two itself; passing on the caller's would send them twice.
        if (name.compare("Host", Qt::CaseInsensitive) == 0 || name.compare("Connection", Qt::CaseInsensitive) == 0) {
            continue;
        }
        m_pending += name + ": " + value + "\r\n";
    }
    if (!hasHttpHeader(headers, "User-Agent")) {
        m_pending += "User-Agent: " + HttpClient::defaultUserAgent() + "\r\n";
    }
    // Asks the server to close after its answer, which marks the end of a body without a length.
    // The blank line ends the request head.
    m_pending += "Connection: close\r\n\r\n";
    if (url.scheme() != QStringLiteral("http") || url.host().isEmpty()) {
        // Reported from the event loop, like every other outcome, so callers can connect first.
        QMetaObject::invokeMethod(
            this, [this] { finish(HttpError(HttpError::Kind::other, QStringLiteral("Unsupported address scheme"))); },
            Qt::QueuedConnection);
        return;
    }
    m_lookupId = QHostInfo::lookupHost(url.host(), this, &PlainHttpReader::onLookedUp);
}

PlainHttpReader::~PlainHttpReader()
{
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
    }
    closeSocket();
}

QByteArray PlainHttpReader::read(qint64 maxBytes)
{
    const QByteArray piece = m_body.left(maxBytes);
    m_body.remove(0, piece.size());
    // Resumes reading that onReadable paused on a full buffer. Bytes still waiting in the socket
    // then trigger the notifier again. After finish() the notifier is null and only the buffered
    // bytes are handed out.
    if (m_readNotifier && !m_readNotifier->isEnabled() && m_body.size() < bodyBufferBytes) {
        m_readNotifier->setEnabled(true);
    }
    return piece;
}

void PlainHttpReader::abort()
{
    finish(HttpError(HttpError::Kind::cancelled, QStringLiteral("Request cancelled")));
}

void PlainHttpReader::onLookedUp(const QHostInfo& info)
{
    // The lookup is over, so finish() and the destructor have nothing left to cancel.
    m_lookupId = -1;
    if (m_finished) {
        return;
    }
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        finish(connectionError(QStringLiteral("Host not found")));
        return;
    }
    m_addresses = info.addresses();
    connectNext();
}

void PlainHttpReader::connectNext()
{
    // Drops the previous attempt's socket and notifiers, and resets m_connected for the next
    // address.
    closeSocket();
    while (!m_addresses.isEmpty()) {
        const QHostAddress address = m_addresses.takeFirst();
        const quint16 port = quint16(m_url.port(80));
        const std::optional<SocketAddress> target = socketAddressOf(address, port);
        if (!target)
            continue;
        m_socket = ::socket(target->family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_socket < 0) {
            continue;
        }
        // On a non-blocking socket EINPROGRESS is the normal result: the attempt goes on in the
        // background. Any other error moves on to the next address at once.
        if (::connect(m_socket, target->get(), target->length) != 0 && errno != EINPROGRESS) {
            closeSocket();
            continue;
        }
        // Writable once the connection is made or has failed; onWritable tells which.
        m_writeNotifier = new QSocketNotifier(qintptr(m_socket), QSocketNotifier::Write, this);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &PlainHttpReader::onWritable);
        return;
    }
    // Reached when the list is used up, whether the addresses failed at once or later through
    // onWritable.
    finish(connectionError(QStringLiteral("Connection refused")));
}

void PlainHttpReader::onWritable()
{
    // The notifier also fires when there is room to send more, so the result of the connection is
    // checked only the first time. SO_ERROR holds 0 on success and the failure's code otherwise.
    if (!m_connected) {
        int socketError = 0;
        socklen_t size = sizeof(socketError);
        if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &socketError, &size) != 0 || socketError != 0) {
            connectNext();
            return;
        }
        m_connected = true;
        m_readNotifier = new QSocketNotifier(qintptr(m_socket), QSocketNotifier::Read, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, &PlainHttpReader::onReadable);
    }
    sendPending();
}

void PlainHttpReader::sendPending()
{
    while (!m_pending.isEmpty()) {
        // MSG_NOSIGNAL makes a closed connection return an error instead of raising SIGPIPE, which
        // by default ends the process.
        const ssize_t sent = ::send(m_socket, m_pending.constData(), size_t(m_pending.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return; // the write notifier calls again
        }
        if (sent < 0) {
            finish(connectionError(QStringLiteral("Connection closed by the server")));
            return;
        }
        // send() may take only part of the data; the rest stays at the front for the next round.
        m_pending.remove(0, sent);
    }
    // An idle socket is writable nearly all the time, so an enabled notifier would keep waking the
    // event loop for nothing.
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(false);
    }
}

void PlainHttpReader::onReadable()
{
    char buffer[recvPieceBytes];
    bool arrived = false;
    // The size is tested before each read, so m_body can pass the limit by less than one piece: at
    // 4194303 bytes another 65536 may still be added.
    while (!m_finished && m_body.size() < bodyBufferBytes) {
        // A negative m_remaining means an unknown length. A known one caps the read, so bytes past
        // the body's end are not taken.
        const qsizetype wanted = m_remaining >= 0 ? std::min<qint64>(recvPieceBytes, m_remaining) : recvPieceBytes;
        const ssize_t received = ::recv(m_socket, buffer, size_t(wanted), 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        if (received < 0) {
            // The point of this reader: a reset is not the end of the body.
            finish(connectionError(errno == ECONNRESET ? QStringLiteral("Connection reset by the server")
                                                       : QStringLiteral("Connection failed while reading the answer"),
                m_status));
            break;
        }
        // An orderly close. It is a failure before a complete head or with announced bytes
        // outstanding: 600 of 1000 received leaves m_remaining at 400. With no announced length it
        // is the body's proper end.
        if (received == 0) {
            if (m_status == 0 || m_remaining > 0) {
                finish(connectionError(QStringLiteral("Connection closed by the server"), m_status));
            } else {
                finish(std::nullopt);
            }
            break;
        }
        if (m_status == 0) {
            m_head.append(buffer, received);
            // False means the exchange has finished, by an error or by a listener's abort; true
            // also covers a head that is still incomplete.
            if (!parseHead()) {
                break;
            }
            arrived = arrived || !m_body.isEmpty();
        } else {
            m_body.append(buffer, received);
            arrived = true;
            if (m_remaining >= 0) {
                m_remaining -= received;
            }
        }
        // A body of known length ends here without waiting for the server to close.
        if (m_remaining == 0) {
            finish(std::nullopt);
            break;
        }
    }
    // Stops the notifier from firing for bytes that stay in the socket; read() enables it again
    // once there is room.
    if (!m_finished && m_readNotifier && m_body.size() >= bodyBufferBytes) {
        m_readNotifier->setEnabled(false);
    }
    if (arrived) {
        Q_EMIT readyRead();
    }
}

// Parses m_head once its blank line has arrived. Sets m_status, m_headers, m_remaining and the
// first part of m_body together, or finishes with an error.
bool PlainHttpReader::parseHead()
{
    while (m_status == 0) {
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > headLimitBytes) {
                finish(malformedAnswer());
                return false;
            }
            return true;
        }
        // Measures the head alone, because one read can bring a short head along with many body
        // bytes, and those must not count towards the limit.
        if (end > headLimitBytes) {
            finish(malformedAnswer());
            return false;
        }
        const QList<QByteArray> lines = m_head.left(end).split('\n');
        // "HTTP/1.1 200 OK" splits into three parts, of which the second is the status. Trimming
        // removes the carriage return that splitting at line feeds leaves behind.
        const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
        bool ok = false;
        const int status = statusLine.size() >= 2 ? statusLine.at(1).toInt(&ok) : 0;
        if (!statusLine.first().startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
            finish(malformedAnswer());
            return false;
        }
        HttpHeaders headers;
        for (qsizetype index = 1; index < lines.size(); ++index) {
            const QByteArray& line = lines.at(index);
            // Only the first colon separates, so a value may contain more. A line without a colon
            // or with an empty name fails the whole answer.
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                finish(malformedAnswer());
                return false;
            }
            headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
        }
        const QByteArray rest = m_head.mid(end + 4);
        m_head.clear();
        if (status < 200) {
            m_head = rest; // an interim answer; the real one follows
            continue;
        }
        const QByteArray coding = findHttpHeader(headers, "Transfer-Encoding").trimmed().toLower();
        // The reader does not decode chunks, so it fails here rather than pass chunk sizes on as
        // body bytes.
        if (!coding.isEmpty() && coding != "identity") {
            finish(HttpError(HttpError::Kind::other, QStringLiteral("Unsupported transfer coding")));
            return false;
        }
        const QByteArray lengthText = findHttpHeader(headers, "Content-Length").trimmed();
        if (!lengthText.isEmpty()) {
            m_remaining = lengthText.toLongLong(&ok);
            if (!ok || m_remaining < 0) {
                finish(malformedAnswer());
                return false;
            }
        }
        // These answers have no body in HTTP, even if they name a Content-Length; waiting for one
        // would end in an error.
        if (status == 204 || status == 304) {
            m_remaining = 0;
        }
        m_status = status;
        m_headers = headers;
        // Bytes past the announced length belong to no body; like Qt, the answer ends at its length.
        m_body = m_remaining >= 0 ? rest.left(m_remaining) : rest;
        // With 1000 bytes announced and 300 arriving behind the head, 700 remain; with 1200
        // arriving, 1000 are kept and none remain.
        if (m_remaining >= 0) {
            m_remaining -= m_body.size();
        }
        Q_EMIT headersReceived();
    }
    // A listener of headersReceived may have aborted, and the caller must then stop reading.
    return !m_finished;
}

// The notifiers are disabled before the descriptor is closed, since the system may give its number
// to another file. The members are reset on the way, so a repeated call does nothing.
void PlainHttpReader::closeSocket()
{
    // Possibly inside the notifier's own signal: disabled now, deleted later.
    for (QSocketNotifier* notifier :
        { std::exchange(m_readNotifier, nullptr), std::exchange(m_writeNotifier, nullptr) }) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    if (m_socket >= 0) {
        ::close(std::exchange(m_socket, -1));
    }
    m_connected = false;
}

// The first outcome wins and later calls are ignored, which keeps finished to a single emission.
// An empty error means success.
void PlainHttpReader::finish(std::optional<HttpError> error)
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_error = std::move(error);
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(std::exchange(m_lookupId, -1));
    }
    // Closed before the signal, so listeners find the reader at rest and no notifier can fire
    // afterwards.
    closeSocket();
    Q_EMIT finished();
}
