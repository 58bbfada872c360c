/*
 * Requests everything past the current end of the part file and writes it to disk as it arrives.
 * run() judges the status and headers first, and most ways to retry, fail or split are decided
 * there, before the part file is opened. The write loop then runs under a watchdog, and a single
 * block after the try turns an exception into an outcome. Only a body that ended without an
 * exception, or a 416 naming the part's own size, reaches finishPart(). Between attempts, progress
 * lives in the length of the part file, while the job carries the size last announced and the
 * choice of a single stream.
 */
#include "downloads/engine/SingleStreamTransfer.h"

#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "downloads/engine/ContentRange.h"
#include "downloads/engine/StreamWatchdog.h"
#include "downloads/records/DownloadFiles.h"
#include "downloads/records/DownloadLimits.h"
#include "downloads/records/DownloadRecordStore.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/http/HttpClient.h"

#include <QFile>
#include <QScopeGuard>

#include <limits>

namespace {

const QString logTag = QStringLiteral("download");
constexpr qint64 mebibyte = 1024 * 1024;
// The comparison is strict: a file of exactly 20 MiB (20971520 bytes) still comes over one
// connection.
constexpr qint64 segmentThresholdBytes = 20 * mebibyte;
constexpr qint64 logStepBytes = 50 * mebibyte;
constexpr qint64 smallestUnknownSizeMedia = 256 * 1024;
// Bytes taken from the exchange per write: large enough for few system calls, small enough to notice a
// pause between pieces.
constexpr qint64 readPieceBytes = 1024 * 1024;

const QString webPageMessage = QStringLiteral(
    "Provider returned a web page, not a video (this movie may need a free connection, or the account can't "
    "download it). Try again after stopping other streams.");
const QString notMediaMessage = QStringLiteral(
    "Downloaded file is not a playable video (the provider likely returned an error page). Nothing was saved.");
const QString stalledMessage = QStringLiteral("Connection stalled (no data for 25s).");

// An exception_ptr can only be examined by throwing it again. It must not be null, so run() calls
// this only once an error was caught.
bool isTimeout(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        return httpError.kind() == HttpError::Kind::timeout;
    } catch (...) {
        return false;
    }
}

// Keeps a missing header apart from an empty one, because a missing content type is accepted
// later. Names match in any case, and the first match wins.
std::optional<QByteArray> optionalHeader(const HttpStream& stream, const QByteArray& name)
{
    for (const auto& [key, value] : stream.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

SingleStreamTransfer::SingleStreamTransfer(TransferContext& context, std::shared_ptr<DownloadJob> job)
    : m_context(context)
    , m_job(std::move(job))
{
}

QCoro::Task<TransferOutcome> SingleStreamTransfer::run()
{
    // The raw pointer stays valid for the whole coroutine because m_job shares ownership of the
    // job.
    DownloadJob* const job = m_job.get();
    const QString id = job->id;
    const QString partPath = DownloadFiles::partPath(job->path);
    const QString markerPath = DownloadFiles::segmentedMarkerPath(job->path);
    // A part file that a two-part transfer preallocated holds holes, not progress.
    if (QFile::exists(markerPath)) {
        QFile::remove(partPath);
        QFile::remove(markerPath);
    }
    // The file length is both the progress and the next position to ask for: 5000 bytes on disk
    // are positions 0 to 4999, so the request says "bytes=5000-".
    qint64 offset = DownloadFiles::fileLength(partPath);
    // With both flags set, cancelling wins over pausing, here and in the later checks. Neither
    // case opens a connection.
    if (job->cancelRequested) {
        co_return TransferOutcome::cancelled();
    }
    if (job->pauseRequested) {
        co_return TransferOutcome::paused(offset, 0);
    }

    HttpRequest request;
    request.url = QUrl(job->url);
    // The header is sent even at offset 0: a 206 to "bytes=0-" shows that the server takes ranges,
    // which the split below relies on.
    request.headers = { { "Range", "bytes=" + QByteArray::number(offset) + "-" } };
    request.maxRedirects = 5;
    // Without a length the body ends where the connection ends, and a reset must not pass for that end.
    request.cleanCloseEndsBody = true;
    std::unique_ptr<HttpStream> stream = m_context.http.openStream(request, m_context.timings.headerTimeout);
    HttpStream* const exchange = stream.get();
    job->streams.append(exchange);
    // The job's list holds a bare pointer. The guard is declared after the stream, so on every
    // exit it removes the entry before the stream is destroyed.
    const auto forgetStream = qScopeGuard([&] { job->streams.removeAll(exchange); });

    // These live outside the try because the error block after it still needs the file, the
    // watchdog and the total.
    qint64 total = 0;
    QFile file(partPath);
    std::unique_ptr<StreamWatchdog> watchdog;
    std::exception_ptr error;
    try {
        co_await stream->waitForHeaders();
        const int status = stream->status();
        // Has to come before the general status test, which would end the download for good. The
        // flag on the job sets this retry apart from an ordinary one.
        if (status == 456 || status == 458) {
            job->connectionLimited = true;
            job->lastError = QStringLiteral("Provider connection limit reached (HTTP %1). Stop other streams (or "
                                            "pause playback) and it will retry automatically.")
                                 .arg(status);
            AppLog::log(logTag, QStringLiteral("id=%1 HTTP %2 — connection limit").arg(id).arg(status));
            co_return TransferOutcome::retry();
        }
        // These answers are taken as temporary. Other codes outside 200 to 299, such as 404, fail
        // for good further down.
        if (status >= 500 || status == 429) {
            job->lastError = QStringLiteral("Server error (HTTP %1)").arg(status);
            AppLog::log(logTag, QStringLiteral("id=%1 HTTP %2 (retryable)").arg(id).arg(status));
            co_return TransferOutcome::retry();
        }
        // A 416 at offset 0 has no part file to explain it and falls through to the fatal status
        // test.
        if (status == 416 && offset > 0) {
            // Nothing is left to send from where the part file ends: when the refusal names the part's own size,
            // an earlier answer that announced more than it held (or ended right after its last byte) brought the
            // whole file; any other size means the part file belongs to no file the server has.
            const std::optional<qint64> whole = ContentRange::unsatisfiedTotal(stream->header("Content-Range"));
            stream->abort();
            if (whole == offset) {
                AppLog::log(logTag, QStringLiteral("id=%1 HTTP 416 at %2, already complete").arg(id).arg(offset));
                co_return finishPart(partPath, offset);
            }
            AppLog::log(logTag, QStringLiteral("id=%1 HTTP 416 at %2, restarting from 0").arg(id).arg(offset));
            QFile::remove(partPath);
            // The remembered size belonged to the discarded part. Left in place, it could condemn
            // a later resume if the next answer names no size.
            job->knownTotal = 0;
            job->lastError = QStringLiteral("The server could not continue the download.");
            co_return TransferOutcome::retry();
        }
        if (status < 200 || status > 299) {
            co_return TransferOutcome::failed(QStringLiteral("Server error (HTTP %1)").arg(status));
        }
        // Judged before the file is opened, so the text of an error page is never written into the
        // part file.
        if (DownloadFiles::isRejectedContentType(optionalHeader(*stream, "Content-Type"))) {
            co_return TransferOutcome::failed(webPageMessage);
        }

        // Only a 206 continues the part file. A 200 to the same request carries the whole file, so
        // appending it would put its first byte in the middle.
        bool resuming = offset >= 1 && status == 206;
        const std::optional<ContentRange> range
            = status == 206 ? ContentRange::parse(stream->header("Content-Range")) : std::nullopt;
        if (status == 206) {
            // A 206 must start where we asked. One that starts at 0 is a whole file sent with the wrong status
            // and is taken as such; any other start cannot be placed in the part file at all.
            if (range && range->first != offset) {
                if (range->first != 0) {
                    AppLog::log(logTag,
                        QStringLiteral("id=%1 server sent bytes from %2 instead of %3, restarting from 0")
                            .arg(id)
                            .arg(range->first)
                            .arg(offset));
                    QFile::remove(partPath);
                    job->lastError = QStringLiteral("The server sent the wrong part of the file.");
                    co_return TransferOutcome::retry();
                }
                // Asked for 5000 and answered "bytes 0-9999/10000": the body is the whole file, so
                // it must replace the part instead of being appended.
                resuming = false;
            }
        }
        if (offset > 0 && !resuming) {
            AppLog::log(logTag, QStringLiteral("id=%1 server ignored Range, restarting from 0").arg(id));
            // The old bytes are still on disk here; opening with Truncate below drops them. Offset
            // 0 also lets this attempt qualify for a split.
            offset = 0;
        }
        const qint64 length = stream->contentLength();
        if (length >= 0) {
            // Content-Length counts only this body: resuming at 5000 with a length of 3000 makes a
            // total of 8000. A negative length means that none was announced, and total then stays
            // 0 unless the range names one.
            total = length + (resuming ? offset : 0);
        } else if (range && range->total) {
            // Without a length the body simply ends when the connection closes, dropped or not: the whole
            // file's size named by the range is what tells a finished body from a cut one.
            total = *range->total;
        }
        // Both sizes must be known for the comparison. A start from 0 skips it, since no old bytes
        // are kept and the new size simply replaces the old one.
        if (resuming && job->knownTotal > 0 && total > 0 && total != job->knownTotal) {
            // The provider now serves another file under the same address; splicing the two would corrupt it.
            AppLog::log(logTag,
                QStringLiteral("id=%1 size changed on the server (%2/%3), restarting from 0")
                    .arg(id)
                    .arg(job->knownTotal)
                    .arg(total));
            QFile::remove(partPath);
            job->knownTotal = 0;
            job->lastError = QStringLiteral("The file changed on the server.");
            co_return TransferOutcome::retry();
        }
        if (total > 0) {
            job->knownTotal = total;
        }
        QString line = QStringLiteral("id=%1 HTTP %2, total=%3")
                           .arg(id)
                           .arg(status)
                           .arg(total > 0 ? transferLogSize(total) : QStringLiteral("unknown"));
        if (resuming) {
            line += QStringLiteral(", resuming at %1").arg(transferLogSize(offset));
        }
        AppLog::log(logTag, line);

        const qint64 limit = DownloadLimits::storageLimitBytes(m_context.records.preferences());
        // This item's own record is left out because its bytes enter through total or offset; they
        // would otherwise count twice. The sum is taken once and stays fixed for the whole body.
        qint64 others = 0;
        for (const DownloadRecord& record : m_context.records.loadRecords()) {
            if (record.id != id) {
                others += record.sizeBytes;
            }
        }
        // With a limit of 10 GB and 8 GB in other items, a 3 GB file is refused before anything is
        // written. An unknown total cannot be tested here and is left to the check in the write
        // loop.
        if (total > 0 && total + others > limit) {
            co_return TransferOutcome::failed(
                QStringLiteral("Not enough space: file needs %1 GB. Increase the limit in Settings.")
                    .arg(double(total) / (1024.0 * 1024.0 * 1024.0), 0, 'f', 1));
        }

        const QByteArray acceptRanges = stream->header("Accept-Ranges").trimmed().toLower();
        const bool rangesAccepted = !acceptRanges.isEmpty() && acceptRanges != "none";
        // Only an attempt from 0 is split, so bytes already received are kept by going on as one
        // stream. The singleStreamOnly flag keeps a job that must not be split from ending here
        // again.
        if (!job->singleStreamOnly && offset == 0 && (status == 206 || rangesAccepted)
            && total > segmentThresholdBytes) {
            const int parts = m_context.host.segmentCount();
            AppLog::log(logTag,
                QStringLiteral("id=%1 segmented transfer (%2), %3 part(s), %4 job(s) running")
                    .arg(id, status == 206 ? QStringLiteral("206") : QStringLiteral("accept-ranges"))
                    .arg(parts)
                    .arg(m_context.host.runningCount()));
            stream->abort();
            if (parts == 1) {
                // One part gains nothing over a plain stream. Without this flag, the next attempt
                // would reach the same branch again.
                job->singleStreamOnly = true;
                co_return TransferOutcome::retry();
            }
            co_return TransferOutcome::split(total, parts);
        }

        // Append keeps the bytes a resume builds on, and Truncate clears what a restart replaces.
        // Unbuffered writes keep the file's length in step with offset, which a later resume
        // depends on.
        if (!file.open(resuming ? QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered
                                : QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            throw AppException(QStringLiteral("Could not write the download file"));
        }
        // Far enough in the past for the first piece to be reported at once. Half the minimum is
        // used because subtracting the full minimum from the current time would overflow.
        qint64 lastEmitMs = std::numeric_limits<qint64>::min() / 2;
        // Counting starts at construction, so the watchdog is made only now; the wait for the
        // headers has its own timeout.
        watchdog = std::make_unique<StreamWatchdog>(exchange, m_context.timings.noDataTimeout);
        while (co_await stream->waitForData()) {
            while (stream->bytesAvailable() > 0) {
                const QByteArray chunk = stream->read(readPieceBytes);
                watchdog->kick();
                // The flags are read before the write, so the piece in hand is dropped and offset
                // still equals what the file holds. A resume asks for that piece again.
                if (job->cancelRequested) {
                    file.close();
                    co_return TransferOutcome::cancelled();
                }
                if (job->pauseRequested) {
                    file.close();
                    co_return TransferOutcome::paused(offset, total);
                }
                // A short write counts as a failure. Whatever part of the piece did reach the disk
                // is counted by the next attempt, which measures the file anew.
                if (file.write(chunk) != chunk.size()) {
                    throw AppException(QStringLiteral("Could not write the download file"));
                }
                const qint64 before = offset;
                offset += chunk.size();
                // Counts the bytes really written, so it also stops a body of unknown size or one
                // that outgrows its announcement.
                if (others + offset > limit) {
                    file.close();
                    co_return TransferOutcome::failed(
                        QStringLiteral("Storage limit exceeded during download. Increase the limit in Settings."));
                }
                const qint64 nowMs = m_context.clock.nowMs();
                if (nowMs - lastEmitMs > m_context.timings.progressInterval.count()) {
                    lastEmitMs = nowMs;
                    m_context.host.reportProgress(DownloadProgress::transfer(id, offset, total));
                }
                // Logs when a piece crosses a multiple of 50 MiB: going from 49.5 to 50.5 MiB
                // changes the quotient from 0 to 1, while 50.5 to 51.5 leaves it at 1.
                if (before / logStepBytes != offset / logStepBytes) {
                    AppLog::log(logTag,
                        QStringLiteral("id=%1 %2").arg(id, transferLogSize(offset))
                            + (total > 0 ? QStringLiteral(" / ") + transferLogSize(total) : QString()));
                }
            }
        }
        watchdog->stop();
        if (!file.flush()) {
            throw AppException(QStringLiteral("Could not write the download file"));
        }
        // Closed before finishPart(), which measures, reads and renames the file by its path;
        // Windows can refuse to rename an open file.
        file.close();
    } catch (...) {
        error = std::current_exception();
    }

    if (error) {
        if (file.isOpen()) {
            file.close();
        }
        // A stall shows in two ways: the watchdog aborted the body, or the exception itself is a
        // timeout. The watchdog is null when the failure came before the write loop.
        const bool stalled = (watchdog && watchdog->fired()) || isTimeout(error);
        if (watchdog) {
            watchdog->stop();
        }
        if (stalled) {
            job->lastError = stalledMessage;
            AppLog::log(logTag, QStringLiteral("id=%1 stalled (no data for 25s)").arg(id));
            co_return TransferOutcome::retry();
        }
        // An exception that arrives while a stop is requested is taken as the result of that stop,
        // not as an error to report.
        if (job->cancelRequested) {
            co_return TransferOutcome::cancelled();
        }
        if (job->pauseRequested) {
            // The file is measured instead of using offset, because a failed write can leave bytes
            // on disk that offset never counted.
            co_return TransferOutcome::paused(DownloadFiles::fileLength(partPath), total);
        }
        QString message = AppException::messageOf(error);
        message.remove(QStringLiteral("Exception: "));
        // Error text can repeat the request's address, and that can hold credentials, so it is
        // cleaned before it reaches the job or the log.
        message = redactCredentials(message);
        job->lastError = message;
        AppLog::log(logTag, QStringLiteral("id=%1 error: %2 (retryable)").arg(id, message));
        co_return TransferOutcome::retry();
    }

    co_return finishPart(partPath, total);
}

// Works from the length on disk, so it serves both the end of a body and a 416. The order matters:
// size is settled before content, and the final file is touched only once both have passed.
TransferOutcome SingleStreamTransfer::finishPart(const QString& partPath, qint64 total)
{
    DownloadJob* const job = m_job.get();
    const QString& id = job->id;
    const qint64 size = DownloadFiles::fileLength(partPath);
    if (size == 0) {
        return TransferOutcome::failed(QStringLiteral("Server returned an empty file."));
    }
    // The part file stays: with 7000 of 10000 bytes, the next run() asks for "bytes=7000-".
    if (total > 0 && size < total) {
        AppLog::log(logTag, QStringLiteral("id=%1 short body (%2/%3), will resume").arg(id).arg(size).arg(total));
        return TransferOutcome::retry();
    }
    if (total > 0 && size > total) {
        // More bytes than announced: the part file no longer matches any one version of the file.
        AppLog::log(logTag, QStringLiteral("id=%1 long body (%2/%3), restarting from 0").arg(id).arg(size).arg(total));
        QFile::remove(partPath);
        job->lastError = QStringLiteral("The server sent more data than it announced.");
        return TransferOutcome::retry();
    }
    // Without an announced size, a cut or fake body can only be guessed from its length. The floor
    // is 262144 bytes; a body of 100000 is refused and reported as 98 KB.
    if (total <= 0 && size < smallestUnknownSizeMedia) {
        AppLog::log(logTag, QStringLiteral("id=%1 suspiciously small (%2 B), not media").arg(id).arg(size));
        return TransferOutcome::failed(
            QStringLiteral("This movie could not be downloaded (the provider returned only %1 KB). It may require "
                           "a free connection or not allow downloads.")
                .arg(qRound64(double(size) / 1024.0)));
    }
    // A part file that cannot be read fails here as well, since only a head judged to be media
    // passes.
    if (!DownloadFiles::looksLikeMedia(partPath)) {
        AppLog::log(logTag, QStringLiteral("id=%1 does not look like a media file").arg(id));
        return TransferOutcome::failed(notMediaMessage);
    }
    // A leftover final file would make the rename fail (and the retry ask for bytes past the end).
    QFile::remove(job->path);
    // The complete part file remains after a failed rename. The next attempt then asks past its
    // end, and a 416 naming that size leads back here.
    if (!QFile::rename(partPath, job->path)) {
        job->lastError = QStringLiteral("Could not save the downloaded file.");
        AppLog::log(logTag, QStringLiteral("id=%1 rename failed (retryable)").arg(id));
        return TransferOutcome::retry();
    }
    return TransferOutcome::complete(size);
}
