#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace enrichd {

// The head of one HTTP/1.x request: the request line and its header fields, read before anything else of the
// request. The service answers GET and HEAD without a body; a head that announces a body is refused before a
// byte of that body is read, so a client cannot make the service hold what it sends.
struct RequestHead
{
    enum class Problem {
        none,
        malformed, // not a request line and header fields we can read with confidence
        bodyAnnounced, // a Content-Length above 0, or any Transfer-Encoding
    };

    QByteArray method;
    QByteArray target; // as received: the path and the query
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent, values trimmed
    bool keepAlive = false; // the client keeps the connection for its next request
    bool http10 = false;
    Problem problem = Problem::none;

    // The first value of a header field, matched without regard to case; empty when absent.
    QByteArray value(const char* name) const;

    // Reads a head (everything up to and including its blank line). Never fails: a head it cannot read comes back
    // with problem set to malformed.
    static RequestHead parse(const QByteArray& head);

    // Where the head at the start of the bytes ends: the index just past its blank line, or nothing while the
    // blank line has not arrived. Bare line feeds count as line ends, as older clients send them. from: how many
    // bytes an earlier call already looked at, so a head that arrives a byte at a time is not scanned over again.
    static std::optional<qsizetype> headEnd(const QByteArray& bytes, qsizetype from = 0);
};

} // namespace enrichd
