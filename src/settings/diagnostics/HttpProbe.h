#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QUrl>

#include <chrono>

// One HTTP GET of a connection diagnosis, over connections of its own (none kept from the program's other
// requests, which would hide a connection that no longer opens), with the time limits of each phase:
// - connectLimit: until the request is on its way (name look-up, connection, TLS);
// - answerLimit: from sending until the answer begins and, for a body read whole or dropped, until it ends;
// - firstPieceLimit: for a body of which only the first piece is read, the wait for that piece after the answer
//   began; after it the body counts as empty (no failure).
// A body is read to maxBodyBytes at most: a dropped body simply stops there, a body read whole fails as too large.
// Redirects are followed (at most 5, never from https to http).
struct HttpProbeRequest
{
    enum class Body { drop, whole, firstPiece };

    QUrl url;
    QByteArray userAgent;
    std::chrono::milliseconds connectLimit { 10000 };
    std::chrono::milliseconds answerLimit { 10000 };
    Body body = Body::drop;
    std::chrono::milliseconds firstPieceLimit { 10000 };
    qint64 maxBodyBytes = 1024 * 1024;
    // Every phase also ends here (the bound of a whole diagnosis).
    QDeadlineTimer deadline { QDeadlineTimer::Forever };
};

struct HttpProbeAnswer
{
    int status = 0;
    QByteArray body; // empty for a dropped body
};

// Runs the exchange on the event loop. Throws AppException when no answer came (the connection failed, a phase ran
// out of time, the body was too large); the text never holds the address. Any HTTP status is an answer.
QCoro::Task<HttpProbeAnswer> probeHttp(HttpProbeRequest request);
