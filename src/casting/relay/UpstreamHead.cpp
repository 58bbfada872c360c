/*
 * Finds and checks the status line and headers at the start of a buffer, and builds the GET
 * request that asks for such an answer. The parser keeps nothing between calls: while it reports
 * incomplete, the caller has to pass the whole buffer again with more bytes appended. It looks for
 * the blank line first, then checks line by line, and the state becomes complete only at the very
 * end.
 */
#include "casting/relay/UpstreamHead.h"

namespace {

bool isDigits(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

UpstreamHead parseUpstreamHead(const QByteArray& received)
{
    UpstreamHead head;
    // Lines end in CRLF; a bare LF is tolerated, as every client does.
    qsizetype end = -1;
    qsizetype lineStart = 0;
    QList<QByteArray> lines;
    for (qsizetype at = received.indexOf('\n'); at >= 0; at = received.indexOf('\n', lineStart)) {
        QByteArray line = received.mid(lineStart, at - lineStart);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        lineStart = at + 1;
        // An empty line ends the head only after another line; a leading one is stored as the
        // status line and fails the check below.
        if (line.isEmpty() && !lines.isEmpty()) {
            end = lineStart;
            break;
        }
        if (lineStart > maxUpstreamHeadBytes) {
            break;
        }
        lines.append(line);
    }
    // Both the break at the limit and an end beyond it mean that received is longer than the
    // limit, so incomplete is left for a short buffer without a blank line.
    if (end < 0 || end > maxUpstreamHeadBytes) {
        head.state
            = received.size() > maxUpstreamHeadBytes ? UpstreamHead::State::tooLarge : UpstreamHead::State::incomplete;
        return head;
    }
    head.size = end;
    // Each early return below leaves this state, with size already set.
    head.state = UpstreamHead::State::malformed;

    const QByteArray& statusLine = lines.front();
    // "HTTP/1.1 200" is exactly 12 characters: a space at index 8, the code at 9 to 11, then the
    // end or another space.
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ') {
        return head;
    }
    const QByteArray code = statusLine.mid(9, 3);
    if (!isDigits(code) || (statusLine.size() > 12 && statusLine[12] != ' ')) {
        return head;
    }
    head.status = code.toInt();

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // A folded continuation line or a nameless header could hide a second length.
        if (colon <= 0 || line.front() == ' ' || line.front() == '\t') {
            return head;
        }
        const QByteArray name = line.left(colon);
        if (name.contains(' ') || name.contains('\t')) {
            return head;
        }
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            // toLongLong alone would take "+5", which isDigits refuses; ok catches digits too
            // large for qint64.
            const qint64 length = value.toLongLong(&ok);
            // Two different lengths leave the body's end unknown.
            if (!isDigits(value) || !ok || (head.contentLength && *head.contentLength != length)) {
                return head;
            }
            head.contentLength = length;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0
            && value.compare("identity", Qt::CaseInsensitive) != 0) {
            head.transferCoded = true;
        }
        head.headers.append({ name, value });
    }
    if (head.transferCoded) {
        // The transfer coding decides the body's end; a length beside it means nothing.
        head.contentLength.reset();
    }
    // Answers that never carry a body.
    if (head.status == 204 || head.status == 304) {
        // Set after the reset above so that it wins: a 304 announcing 500 bytes still gets length
        // 0.
        head.contentLength = 0;
    }
    head.state = UpstreamHead::State::complete;
    return head;
}

QByteArray upstreamRequest(const QUrl& url, qint64 from, const QByteArray& userAgent)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without its brackets, which the Host header needs: ::1 becomes
    // [::1].
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    // port() is -1 when the URL names none.
    if (url.port() >= 0 && url.port() != 80) {
        host += ':' + QByteArray::number(url.port());
    }
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nRange: bytes=" + QByteArray::number(from)
        + "-\r\nUser-Agent: " + userAgent + "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
}
