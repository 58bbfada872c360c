#pragma once

#include "platform/http/HttpMessages.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

// The head of a provider's HTTP/1.x answer as the relay's own upstream reader sees it, read from the bytes that
// arrived so far. Pure functions; no I/O.

// The most a provider's status line and headers may take: a peer that sends more is refused, not buffered.
inline constexpr qsizetype maxUpstreamHeadBytes = 64 * 1024;

struct UpstreamHead
{
    enum class State {
        incomplete, // the blank line that ends the head has not arrived yet
        complete,
        tooLarge, // no end within maxUpstreamHeadBytes
        malformed, // not an HTTP/1.x answer, or a header that cannot be trusted for byte offsets
    };

    State state = State::incomplete;
    int status = 0;
    HttpHeaders headers;
    // Bytes the head took, blank line included: what follows in the buffer is the body's beginning.
    qsizetype size = 0;
    // The announced body length; none when the body runs until the connection closes.
    std::optional<qint64> contentLength;
    // The body is sent in a transfer coding (chunked): the relay's byte-exact copy cannot pass it on.
    bool transferCoded = false;

    QByteArray header(const QByteArray& name) const { return findHttpHeader(headers, name); }
};

// Reads the head at the start of received.
UpstreamHead parseUpstreamHead(const QByteArray& received);

// The request the relay sends for url from byte `from` on (an open range), closing the connection after the answer.
QByteArray upstreamRequest(const QUrl& url, qint64 from, const QByteArray& userAgent);
