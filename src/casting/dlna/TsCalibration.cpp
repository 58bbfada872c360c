/*
 * Finds the byte offset at which a transport stream reaches a given playing time. It guesses from
 * the average byte rate, then reads the stream's own clock (PCR) at the guess and corrects it.
 * calibrateTsOffset is the entry point and turns failures into an empty result; calibrate does the
 * search, reading each position through pcrAt, which joins fetchRange and readPcrSeconds. Reads go
 * straight to the provider's URL, while the relay is asked for the total length.
 */
#include "casting/dlna/TsCalibration.h"

#include "casting/dlna/DlnaMediaRelay.h"
#include "casting/relay/CastRelayServer.h"
#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/http/HttpClient.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

const QString tag = QStringLiteral("relay");
constexpr quint8 syncByte = 0x47;
constexpr qint64 mib = 1024 * 1024;
constexpr int maxCorrections = 4;
constexpr double closeEnoughSeconds = 3;

qint64 downToPacket(qint64 offset)
{
    // Assumes packets are aligned from byte 0 of the stream. With 188-byte packets, offset 1000
    // becomes 940.
    return offset - offset % tsPacketBytes;
}

QCoro::Task<std::optional<double>> pcrAt(HttpClient& http, Clock& clock, const QString& url, qint64 offset)
{
    auto fetching = fetchRange(http, clock, url, offset);
    const QByteArray chunk = co_await std::move(fetching);
    co_return readPcrSeconds(chunk);
}

QCoro::Task<std::optional<qint64>> calibrate(
    HttpClient& http, Clock& clock, DlnaMediaRelay& relay, QString url, double durationSeconds, double targetSeconds)
{
    auto probing = relay.contentLength(url);
    const std::optional<qint64> total = co_await std::move(probing);
    if (!total || *total <= 0) {
        co_return std::nullopt;
    }
    const qint64 lastChunkStart = *total - tsChunkBytes;
    if (lastChunkStart < 0) {
        // Shorter than one chunk: nothing to gain from a shift.
        co_return std::nullopt;
    }
    // The clock of a stream need not begin at zero, so later readings are compared with this one.
    auto readingStart = pcrAt(http, clock, url, 0);
    const std::optional<double> start = co_await std::move(readingStart);
    if (!start) {
        co_return std::nullopt;
    }
    double duration = durationSeconds;
    if (duration <= 0) {
        auto readingEnd = pcrAt(http, clock, url, lastChunkStart);
        const std::optional<double> end = co_await std::move(readingEnd);
        // The clock is a 33-bit counter that wraps after about 26.5 hours, and it can restart
        // within a stream; an end not after the start gives no usable duration.
        if (!end || *end <= *start) {
            co_return std::nullopt;
        }
        duration = *end - *start;
        AppLog::log(tag, QStringLiteral("TS duration measured from PCR: %1s").arg(std::llround(duration)));
    }
    // For 3,600,000,000 bytes over 3600 s the rate is 1,000,000 bytes a second, and a target of
    // 1800 s starts at 1,800,000,000. If the clock there says 1790 s, the error of 10 s moves the
    // estimate 10,000,000 bytes on.
    const double bytesPerSecond = double(*total) / duration;
    qint64 estimate = qint64(std::floor(double(*total) * (targetSeconds / duration)));
    for (int iteration = 0; iteration < maxCorrections; ++iteration) {
        // The upper limit leaves room for a whole chunk to be read from the estimate.
        estimate = downToPacket(std::clamp<qint64>(estimate, 0, lastChunkStart));
        auto reading = pcrAt(http, clock, url, estimate);
        const std::optional<double> at = co_await std::move(reading);
        // Without a clock reading there is nothing to correct by, so the current estimate stands.
        if (!at) {
            co_return estimate;
        }
        const double sinceStart = *at - *start;
        const double error = targetSeconds - sinceStart;
        AppLog::log(tag,
            QStringLiteral("TS calibrate iter%1: offset=%2MB is at %3s (target %4s, err %5s)")
                .arg(iteration)
                .arg(estimate / mib)
                .arg(std::llround(sinceStart))
                .arg(std::llround(targetSeconds))
                .arg(std::llround(error)));
        if (std::abs(error) <= closeEnoughSeconds) {
            co_return estimate;
        }
        estimate += std::llround(bytesPerSecond * error);
    }
    // The last correction has not been read back. No chunk is fetched from it here, so it may lie
    // anywhere up to the last byte.
    co_return downToPacket(std::clamp<qint64>(estimate, 0, *total - 1));
}

} // namespace

bool isTransportStreamUrl(const QString& url)
{
    // Read as the relay reads it, so a cast's calibration and the media type the TV is told agree.
    return relayUrlExtension(url) == QLatin1String("ts");
}

std::optional<double> readPcrSeconds(const QByteArray& bytes)
{
    const auto at = [&bytes](qsizetype index) { return quint8(bytes.at(index)); };
    const qsizetype size = bytes.size();
    qsizetype offset = -1;
    // A sync byte can also occur by chance inside a packet, so three in a row at packet distance
    // are required. Some boundary must fall within the first packet length, so the search goes no
    // further; the size condition keeps the third byte inside the data.
    for (qsizetype candidate = 0; candidate < tsPacketBytes && candidate + 2 * tsPacketBytes < size; ++candidate) {
        if (at(candidate) == syncByte && at(candidate + tsPacketBytes) == syncByte
            && at(candidate + 2 * tsPacketBytes) == syncByte) {
            offset = candidate;
            break;
        }
    }
    if (offset < 0) {
        return std::nullopt;
    }
    // Stops at the first lost sync or incomplete packet, so the fixed offsets read below stay
    // within the data.
    for (; offset + tsPacketBytes <= size && at(offset) == syncByte; offset += tsPacketBytes) {
        const int adaptationControl = (at(offset + 3) >> 4) & 0x3;
        const bool hasAdaptation = adaptationControl == 2 || adaptationControl == 3;
        // The flags byte exists only when the adaptation field's length is above zero, and its bit
        // 0x10 says that a PCR follows.
        if (hasAdaptation && at(offset + 4) > 0 && (at(offset + 5) & 0x10) != 0) {
            // The base is 33 bits: four whole bytes and the top bit of a fifth. It counts at 90
            // kHz, so 8,100,000 is 90 s; the finer extension after it is dropped.
            const quint64 base = (quint64(at(offset + 6)) << 25) | (quint64(at(offset + 7)) << 17)
                | (quint64(at(offset + 8)) << 9) | (quint64(at(offset + 9)) << 1) | (quint64(at(offset + 10)) >> 7);
            return double(base) / 90000.0;
        }
    }
    return std::nullopt;
}

QCoro::Task<QByteArray> fetchRange(HttpClient& http, Clock& clock, QString url, qint64 offset,
    std::chrono::milliseconds headerTimeout, std::chrono::milliseconds bodyTimeout)
{
    HttpRequest request;
    request.url = QUrl(url);
    // Both ends of a range are inclusive, hence the - 1. Identity encoding is asked for because
    // byte offsets must refer to the stream itself, not to a compressed form.
    request.headers
        = { { "Range", QStringLiteral("bytes=%1-%2").arg(offset).arg(offset + tsChunkBytes - 1).toLatin1() },
              { "Accept-Encoding", "identity" } };
    std::unique_ptr<HttpStream> stream = http.openStream(request, headerTimeout);
    // The whole exchange ends by this deadline: a server that trickles or stalls the body would otherwise hold
    // the cast (and every cast after it) for good.
    std::unique_ptr<ClockTimer> deadline = clock.createTimer();
    deadline->setSingleShot(true);
    HttpStream* rawStream = stream.get();
    QObject::connect(deadline.get(), &ClockTimer::timeout, rawStream, [rawStream] { rawStream->abort(); });
    deadline->start(headerTimeout + bodyTimeout);
    auto headers = stream->waitForHeaders();
    co_await std::move(headers);
    // A 200 would mean the range was ignored and the body starts at byte 0, so its clock would be
    // taken for that of the offset.
    if (stream->status() != 206) {
        stream->abort();
        throw AppException(QStringLiteral("range request answered with HTTP %1").arg(stream->status()));
    }
    QByteArray chunk;
    while (chunk.size() < tsChunkBytes) {
        chunk += stream->read(tsChunkBytes - chunk.size());
        if (chunk.size() >= tsChunkBytes) {
            break;
        }
        auto more = stream->waitForData();
        if (!co_await std::move(more)) {
            // Picks up what is still buffered once no more data is announced. The chunk may then
            // be short, which readPcrSeconds tolerates.
            chunk += stream->read(tsChunkBytes - chunk.size());
            break;
        }
    }
    stream->abort();
    co_return chunk;
}

QCoro::Task<std::optional<qint64>> calibrateTsOffset(
    HttpClient& http, Clock& clock, DlnaMediaRelay& relay, QString url, double durationSeconds, double targetSeconds)
{
    try {
        auto calibrating = calibrate(http, clock, relay, url, durationSeconds, targetSeconds);
        co_return co_await std::move(calibrating);
    } catch (...) {
        // The caller gets the same empty result as for a stream that cannot be calibrated; the
        // reason goes to the log alone.
        AppLog::log(tag, QStringLiteral("TS calibration failed: ") + AppLog::errorText(std::current_exception()));
        co_return std::nullopt;
    }
}
