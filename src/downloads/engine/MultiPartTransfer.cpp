/*
 * Downloads a file of known size as several byte ranges, each written at its own offset of one
 * preallocated part file. run() starts a worker per part, waits for them, fills what they left one
 * part at a time, then checks the result and renames it to the final path. The workers share the
 * byte counts in m_done, the failure in m_failed and the job's pause and cancel marks. When the
 * parts cannot be made into a file, fallBack() discards them and asks for a single-stream attempt.
 */
#include "downloads/engine/MultiPartTransfer.h"

#include "core/log/AppLog.h"
#include "downloads/engine/ContentRange.h"
#include "downloads/engine/StreamWatchdog.h"
#include "downloads/records/DownloadFiles.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/http/HttpClient.h"

#include <QFile>
#include <QScopeGuard>

#include <vector>

namespace {

const QString logTag = QStringLiteral("download");
// The stop check comes after each read, so this also bounds what is read and dropped when a stop
// is noticed.
constexpr qint64 readPieceBytes = 1024 * 1024;
// downloadPart() and fillGap() each count from one, so a part can be requested up to eight times.
constexpr int triesPerRequest = 4;
// The reason a worker gives when the provider refused a part for its connection limit.
const QString connectionLimitReason = QStringLiteral("connlimit");

} // namespace

struct MultiPartTransfer::RangeResult
{
    enum class Kind {
        complete, // every byte up to the range's end is written
        incomplete, // a short body, a time-out or an error: another try may go on from where it stopped
        badStatus, // an answer other than 206
        wrongRange, // a 206 that starts elsewhere than asked
        stopped, // a pause, a cancellation or the transfer's failure was noticed
    };
    Kind kind = Kind::incomplete;
    // Read only for badStatus; results built after an error or a short body carry 0.
    int status = 0;
};

// The part size is rounded down: 1001 bytes in 2 parts give 500, and the byte left over must still
// fall inside a part, or run() ends in a size mismatch. The number of parts must not be zero.
MultiPartTransfer::MultiPartTransfer(
    TransferContext& context, std::shared_ptr<DownloadJob> job, qint64 total, int parts)
    : m_context(context)
    , m_job(std::move(job))
    , m_total(total)
    , m_parts(parts)
    , m_partSize(total / parts)
    , m_done(parts, 0)
{
}

qint64 MultiPartTransfer::received() const
{
    qint64 sum = 0;
    for (qint64 bytes : m_done) {
        sum += bytes;
    }
    return sum;
}

// Makes one request for the bytes from..to, both inclusive, and writes the body at those same
// offsets. It does not retry: onWritten tells the caller what was written, and the caller passes a
// later start next time.
QCoro::Task<MultiPartTransfer::RangeResult> MultiPartTransfer::fetchRange(
    qint64 from, qint64 to, std::function<bool()> stop, std::function<void(qint64)> onWritten)
{
    using Kind = RangeResult::Kind;
    HttpRequest request;
    request.url = QUrl(m_job->url);
    request.headers = { { "Range", "bytes=" + QByteArray::number(from) + "-" + QByteArray::number(to) } };
    request.maxRedirects = 5;
    // The parts share the process's network manager, which would put them on one HTTP/2 connection.
    request.ownConnection = true;
    // Every ranged request gets the header limit: one that is never answered would otherwise hold the job, and
    // its slot, for good.
    std::unique_ptr<HttpStream> stream = m_context.http.openStream(request, m_context.timings.headerTimeout);
    HttpStream* const exchange = stream.get();
    m_job->streams.append(exchange);
    // The guard is declared after the stream, so it runs first on every way out and the job's list
    // does not keep a pointer to a destroyed stream.
    const auto forgetStream = qScopeGuard([&] { m_job->streams.removeAll(exchange); });

    QFile file(DownloadFiles::partPath(m_job->path));
    std::unique_ptr<StreamWatchdog> watchdog;
    qint64 position = from;
    try {
        co_await stream->waitForHeaders();
        const int status = stream->status();
        // A 200 would carry the file from byte 0, and writing that at this part's offset would
        // spoil the file.
        if (status != 206) {
            stream->abort();
            co_return RangeResult { Kind::badStatus, status };
        }
        const auto range = ContentRange::parse(stream->header("Content-Range"));
        if (range && range->first != from) {
            stream->abort();
            co_return RangeResult { Kind::wrongRange, status };
        }
        // Read-write without truncation: the other part lies in the same file. Unbuffered, so a byte counted as
        // done is a byte the file holds.
        if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || !file.seek(from)) {
            throw AppException(QStringLiteral("Could not write the download file"));
        }
        watchdog = std::make_unique<StreamWatchdog>(exchange, m_context.timings.noDataTimeout);
        while (co_await stream->waitForData()) {
            while (stream->bytesAvailable() > 0) {
                QByteArray chunk = stream->read(readPieceBytes);
                watchdog->kick();
                // Checked before the write, so a chunk that arrives after a stop is neither
                // written nor counted.
                if (stop()) {
                    stream->abort();
                    co_return RangeResult { Kind::stopped, status };
                }
                // Never past the range's end, into the next part.
                const qint64 room = to - position + 1;
                // With to at 999 and position at 900 the room is 100, so a chunk of 150 bytes is
                // cut to 100.
                if (chunk.size() > room) {
                    chunk.truncate(room);
                }
                // A short write leaves position and the caller's count as they were, so the next
                // try writes the same offset again.
                if (file.write(chunk) != chunk.size()) {
                    throw AppException(QStringLiteral("Could not write the download file"));
                }
                position += chunk.size();
                onWritten(chunk.size());
                if (position > to) {
                    stream->abort();
                    co_return RangeResult { Kind::complete, status };
                }
            }
        }
    } catch (...) {
        // Aborting the stream for a pause or cancellation can surface as an error here, so the
        // marks decide what it was. Without a stop the error is swallowed and reported as
        // incomplete below, which lets the caller try again.
        if (stop()) {
            co_return RangeResult { Kind::stopped, 0 };
        }
    }
    co_return RangeResult { position > to ? Kind::complete : Kind::incomplete, 0 };
}

// Works once per object, because nothing resets m_done and m_failed.
QCoro::Task<TransferOutcome> MultiPartTransfer::run()
{
    const QString id = m_job->id;
    const QString partPath = DownloadFiles::partPath(m_job->path);
    const QString markerPath = DownloadFiles::segmentedMarkerPath(m_job->path);

    // The marker goes first: from the moment the part file has its full length, its length is no progress.
    bool prepared = false;
    {
        // The block closes both files before the workers open the part file themselves. Truncating
        // drops bytes of an earlier attempt, which m_done does not count.
        QFile marker(markerPath);
        QFile file(partPath);
        prepared = marker.open(QIODevice::WriteOnly | QIODevice::Truncate) && marker.flush()
            && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(m_total);
    }
    if (!prepared) {
        AppLog::log(logTag, QStringLiteral("multi-part aborted id=%1: part file").arg(id));
        co_return fallBack(
            QStringLiteral("Multi-part failed (the part file could not be prepared) — retrying single-stream."));
    }

    AppLog::log(logTag, QStringLiteral("multi-part ×%1 id=%2 total=%3").arg(m_parts).arg(id, transferLogSize(m_total)));

    std::vector<QCoro::Task<>> workers;
    for (int index = 0; index < m_parts; ++index) {
        // A QCoro task starts running when it is created, so the parts are started before the
        // first await below.
        workers.push_back(downloadPart(index));
    }
    for (QCoro::Task<>& worker : workers) {
        // Each worker is awaited even after another has failed, because they use this object's
        // members and the part file that the endings below delete.
        co_await std::move(worker);
    }

    // Cancellation is read before pause, so it wins when both marks are set.
    if (m_job->cancelRequested) {
        co_return TransferOutcome::cancelled();
    }
    if (m_job->pauseRequested) {
        co_return endPaused();
    }
    // Only one request runs at a time here. If a part starting at 500 and ending at 999 stopped
    // after 300 bytes, its gap is 800 to 999.
    if (!m_failed) {
        for (int index = 0; index < m_parts; ++index) {
            if (m_done[index] >= partLength(index)) {
                continue;
            }
            // An earlier gap was awaited, so the marks may have changed since the last look.
            if (m_job->cancelRequested) {
                co_return TransferOutcome::cancelled();
            }
            if (m_job->pauseRequested) {
                co_return endPaused();
            }
            AppLog::log(logTag,
                QStringLiteral("id=%1 filling gap in part %2 (%3 left)")
                    .arg(id)
                    .arg(index)
                    .arg(transferLogSize(partLength(index) - m_done[index])));
            auto filling = fillGap(index);
            if (!co_await std::move(filling)) {
                // fillGap() also answers false when it was stopped, so the marks are read before
                // this counts as a failure.
                if (m_job->cancelRequested) {
                    co_return TransferOutcome::cancelled();
                }
                if (m_job->pauseRequested) {
                    co_return endPaused();
                }
                m_failed = true;
                m_failReason = QStringLiteral("part %1 could not be completed").arg(index);
                break;
            }
        }
    }

    if (m_failed) {
        AppLog::log(logTag, QStringLiteral("multi-part aborted id=%1: %2").arg(id, m_failReason));
        if (m_failReason == connectionLimitReason) {
            m_job->connectionLimited = true;
            co_return fallBack(
                QStringLiteral("Provider connection limit reached. Falling back to single-stream download."));
        }
        co_return fallBack(QStringLiteral("Multi-part failed (%1) — retrying single-stream.").arg(m_failReason));
    }
    // The file has had its full length since it was prepared, so the length alone proves nothing;
    // the counted bytes must agree too.
    if (DownloadFiles::fileLength(partPath) != m_total || received() != m_total) {
        co_return fallBack(QStringLiteral("Multi-part size mismatch — retrying single-stream."));
    }
    // Checked before the rename, because DownloadRecovery::repair takes a file at the final path
    // for a finished one.
    if (!DownloadFiles::looksLikeMedia(partPath)) {
        co_return TransferOutcome::failed(
            QStringLiteral("Downloaded file is not a playable video (the provider likely returned an error page). "
                           "Nothing was saved."));
    }
    // QFile::rename does not overwrite, so a file already at the final path has to go first.
    QFile::remove(m_job->path);
    if (!QFile::rename(partPath, m_job->path)) {
        co_return fallBack(QStringLiteral("Could not save the downloaded file."));
    }
    // The marker goes last. If the program ends before the rename, it still tells that the part
    // file's length is not progress; if it ends just after, repair looks at the final file first
    // and counts the item complete.
    QFile::remove(markerPath);
    co_return TransferOutcome::complete(m_total);
}

// Fetches one part and leaves its result in m_done and m_failed. A refused status or a wrong range
// fails the whole transfer, but running out of tries does not set m_failed, so run() can still
// fill the gap.
QCoro::Task<> MultiPartTransfer::downloadPart(int index)
{
    const QString id = m_job->id;
    const qint64 start = partStart(index);
    const qint64 end = partEnd(index);
    const auto stop = [this] { return shouldStop(); };
    const auto onWritten = [this, index, id](qint64 bytes) {
        m_done[index] += bytes;
        const qint64 nowMs = m_context.clock.nowMs();
        // The time of the last event is shared by the parts, so the interval holds for the
        // transfer as a whole. Bytes that come sooner are counted and show up in the next event.
        if (nowMs - m_lastEmitMs > m_context.timings.progressInterval.count()) {
            m_lastEmitMs = nowMs;
            m_context.host.reportProgress(DownloadProgress::transfer(id, received(), m_total));
        }
    };
    for (int attempt = 1; attempt <= triesPerRequest; ++attempt) {
        if (shouldStop()) {
            co_return;
        }
        // Each try goes on after the bytes already written: a part that starts at 500 with 120
        // done asks from 620.
        auto fetching = fetchRange(start + m_done[index], end, stop, onWritten);
        const RangeResult result = co_await std::move(fetching);
        switch (result.kind) {
        case RangeResult::Kind::complete:
        case RangeResult::Kind::stopped:
            co_return;
        case RangeResult::Kind::badStatus:
            m_failed = true;
            // run() compares this reason with the constant to set connectionLimited, so the text
            // must stay exactly the same.
            m_failReason = result.status == 456 || result.status == 458
                ? connectionLimitReason
                : QStringLiteral("HTTP %1 for part %2").arg(result.status).arg(index);
            co_return;
        case RangeResult::Kind::wrongRange:
            m_failed = true;
            m_failReason = QStringLiteral("wrong range for part %1").arg(index);
            co_return;
        case RangeResult::Kind::incomplete:
            break;
        }
        if (attempt == triesPerRequest) {
            AppLog::log(logTag,
                QStringLiteral("id=%1 part %2 stalled after %3 attempts — will be completed sequentially")
                    .arg(id)
                    .arg(index)
                    .arg(attempt));
            co_return;
        }
        // The waits are 4, 8 and 16 seconds after tries 1, 2 and 3. A stop during the wait is
        // picked up at the top of the loop.
        auto waiting = waitUnlessStopped(
            m_context.clock, m_job, (1 << (attempt + 1)) * m_context.timings.second, m_context.timings.pollInterval);
        co_await std::move(waiting);
    }
}

// Finishes one part after the workers have left, and answers true only when its last byte is
// written. A refusal ends it at once, while a short body is tried again.
QCoro::Task<bool> MultiPartTransfer::fillGap(int index)
{
    const QString id = m_job->id;
    const qint64 start = partStart(index);
    const qint64 end = partEnd(index);
    const auto stop = [this] { return m_job->stopRequested(); };
    // Gap filling reports every piece: it is the slow tail the user is waiting for.
    const auto onWritten = [this, index, id](qint64 bytes) {
        m_done[index] += bytes;
        m_context.host.reportProgress(DownloadProgress::transfer(id, received(), m_total));
    };
    // m_done is a count, so start plus it is the next byte to write: with a part of 500 to 999,
    // 500 bytes done give 1000, which is past the end.
    const auto filled = [&] { return start + m_done[index] > end; };
    for (int attempt = 1; attempt <= triesPerRequest; ++attempt) {
        if (stop()) {
            co_return false;
        }
        auto fetching = fetchRange(start + m_done[index], end, stop, onWritten);
        const RangeResult result = co_await std::move(fetching);
        switch (result.kind) {
        case RangeResult::Kind::complete:
            co_return true;
        case RangeResult::Kind::badStatus:
        case RangeResult::Kind::wrongRange:
        case RangeResult::Kind::stopped:
            co_return false;
        case RangeResult::Kind::incomplete:
            break;
        }
        if (filled()) {
            co_return true;
        }
        // The waits start at 2 seconds and double to 4, 8 and 16.
        auto waiting = waitUnlessStopped(
            m_context.clock, m_job, (1 << attempt) * m_context.timings.second, m_context.timings.pollInterval);
        co_await std::move(waiting);
    }
    co_return filled();
}

// The parts leave holes between them, so no single offset could serve as a place to resume from.
// The files are deleted and the pause is reported at 0 bytes.
TransferOutcome MultiPartTransfer::endPaused()
{
    QFile::remove(DownloadFiles::partPath(m_job->path));
    QFile::remove(DownloadFiles::segmentedMarkerPath(m_job->path));
    TransferOutcome outcome = TransferOutcome::paused(0, 0);
    outcome.partsDiscarded = true;
    return outcome;
}

TransferOutcome MultiPartTransfer::fallBack(const QString& error)
{
    // The part file goes before its marker. If the program ended between the two in the opposite
    // order, a preallocated file would be left without a marker and repair would take its full
    // length for progress.
    QFile::remove(DownloadFiles::partPath(m_job->path));
    QFile::remove(DownloadFiles::segmentedMarkerPath(m_job->path));
    m_job->singleStreamOnly = true;
    m_job->lastError = error;
    return TransferOutcome::retry();
}
