#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class Clock;
class DlnaMediaRelay;
class HttpClient;

// Finding the byte of an MPEG transport stream at which a wanted time lies, by reading the stream's PCR clock at a
// few offsets. Renderers seek transport streams badly or not at all, so a cast that starts later in one hands the
// renderer the stream from that byte on instead.

// One chunk read for calibration.
constexpr qint64 tsChunkBytes = 524'288;
constexpr int tsPacketBytes = 188;

// Whether a URL names an MPEG transport stream: its path's extension is "ts" in any case (a dot in the query
// does not count).
bool isTransportStreamUrl(const QString& url);

// The first PCR time in a chunk of a transport stream, in seconds; none when the chunk has no three sync bytes
// 188 apart within its first packet's length, or no packet carries a PCR.
std::optional<double> readPcrSeconds(const QByteArray& bytes);

// The tsChunkBytes bytes of url from offset on. Raises when the headers take longer than headerTimeout, when the
// server does not answer with 206 (a server that ignores the range would send the whole stream), or when the body
// is not complete within bodyTimeout; never holds more than one chunk.
QCoro::Task<QByteArray> fetchRange(HttpClient& http, Clock& clock, QString url, qint64 offset,
    std::chrono::milliseconds headerTimeout = std::chrono::milliseconds(12000),
    std::chrono::milliseconds bodyTimeout = std::chrono::milliseconds(30000));

// The byte offset, a multiple of 188, at which targetSeconds lies in the stream; durationSeconds 0 measures the
// duration from the PCR of the last chunk. None when the stream is too short, its length is unknown, it carries
// no PCR or anything fails (logged under "relay").
QCoro::Task<std::optional<qint64>> calibrateTsOffset(
    HttpClient& http, Clock& clock, DlnaMediaRelay& relay, QString url, double durationSeconds, double targetSeconds);
