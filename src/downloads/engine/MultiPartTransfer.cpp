// The two-part transfer of DownloadManager: a large file from a provider that accepts ranges is fetched over
// two connections into a preallocated part file, the gaps the workers leave are filled one after the other,
// and the result is checked before it becomes the final file. When it cannot finish, the job goes on as a
// single stream for good.

#include "core/log/AppLog.h"
#include "downloads/engine/ContentRange.h"
#include "downloads/engine/DownloadManager.h"
#include "downloads/engine/StreamWatchdog.h"
#include "downloads/records/DownloadFiles.h"
#include "downloads/records/DownloadRecordStore.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"

#include <QFile>
#include <QScopeGuard>

namespace {

const QString logTag = QStringLiteral("download");
constexpr qint64 readPieceBytes = 1024 * 1024;
constexpr int triesPerRequest = 4;

} // namespace

// What the workers of one two-part transfer share. Only the event loop touches it, so no locks.
struct DownloadManager::MultiPartState
{
    qint64 total = 0;
    int parts = 0;
    qint64 partSize = 0;
    QList<qint64> done; // bytes of each part written to the file
    qint64 lastEmitMs = 0;
    bool failed = false;
    QString failReason;

    qint64 partStart(int index) const { return index * partSize; }
    qint64 partEnd(int index) const { return index == parts - 1 ? total - 1 : (index + 1) * partSize - 1; }
    qint64 partLength(int index) const { return partEnd(index) - partStart(index) + 1; }
    qint64 received() const
    {
        qint64 sum = 0;
        for (qint64 bytes : done) {
            sum += bytes;
        }
        return sum;
    }
};

struct DownloadManager::RangeResult
{
    enum class Kind {
        complete, // every byte up to the range's end is written
        incomplete, // a short body, a time-out or an error: another try may go on from where it stopped
        badStatus, // an answer other than 206
        wrongRange, // a 206 that starts elsewhere than asked
        stopped, // a pause, a cancellation or the transfer's failure was noticed
    };
    Kind kind = Kind::incomplete;
    int status = 0;
};

QCoro::Task<DownloadManager::RangeResult> DownloadManager::fetchRange(std::shared_ptr<DownloadJob> job, qint64 from,
    qint64 to, std::function<bool()> shouldStop, std::function<void(qint64)> onWritten)
{
    using Kind = RangeResult::Kind;
    HttpClient client;
    HttpRequest request;
    request.url = QUrl(job->url);
    request.headers = { { "Range", "bytes=" + QByteArray::number(from) + "-" + QByteArray::number(to) } };
    request.maxRedirects = 5;
    // Every ranged request gets the header limit: one that is never answered would otherwise hold the job, and
    // its slot, for good.
    std::unique_ptr<HttpStream> stream = client.openStream(request, m_timings.headerTimeout);
    HttpStream* const exchange = stream.get();
    job->streams.append(exchange);
    const auto forgetStream = qScopeGuard([&] { job->streams.removeAll(exchange); });

    QFile file(DownloadFiles::partPath(job->path));
    std::unique_ptr<StreamWatchdog> watchdog;
    qint64 position = from;
    try {
        co_await stream->waitForHeaders();
        const int status = stream->status();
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
        watchdog = std::make_unique<StreamWatchdog>(exchange, m_timings.noDataTimeout);
        while (co_await stream->waitForData()) {
            while (stream->bytesAvailable() > 0) {
                QByteArray chunk = stream->read(readPieceBytes);
                watchdog->kick();
                if (shouldStop()) {
                    stream->abort();
                    co_return RangeResult { Kind::stopped, status };
                }
                // Never past the range's end, into the next part.
                const qint64 room = to - position + 1;
                if (chunk.size() > room) {
                    chunk.truncate(room);
                }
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
        if (shouldStop()) {
            co_return RangeResult { Kind::stopped, 0 };
        }
    }
    co_return RangeResult { position > to ? Kind::complete : Kind::incomplete, 0 };
}

QCoro::Task<DownloadManager::Outcome> DownloadManager::attemptMultiPart(
    std::shared_ptr<DownloadJob> job, qint64 total, int parts)
{
    const QString id = job->id;
    const QString partPath = DownloadFiles::partPath(job->path);
    const QString markerPath = DownloadFiles::segmentedMarkerPath(job->path);
    const auto discardPartFile = [&] {
        QFile::remove(partPath);
        QFile::remove(markerPath);
    };

    // The marker goes first: from the moment the part file has its full length, its length is no progress.
    bool prepared = false;
    {
        QFile marker(markerPath);
        QFile file(partPath);
        prepared = marker.open(QIODevice::WriteOnly | QIODevice::Truncate) && marker.flush()
            && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(total);
    }
    if (!prepared) {
        discardPartFile();
        job->singleStreamOnly = true;
        job->lastError
            = QStringLiteral("Multi-part failed (the part file could not be prepared) — retrying single-stream.");
        AppLog::log(logTag, QStringLiteral("multi-part aborted id=%1: part file").arg(id));
        co_return Outcome::retry;
    }

    auto state = std::make_shared<MultiPartState>();
    state->total = total;
    state->parts = parts;
    state->partSize = total / parts;
    state->done = QList<qint64>(parts, 0);
    state->lastEmitMs = 0;
    AppLog::log(logTag, QStringLiteral("multi-part ×%1 id=%2 total=%3").arg(parts).arg(id, logSize(total)));

    std::vector<QCoro::Task<>> workers;
    for (int index = 0; index < parts; ++index) {
        workers.push_back(downloadPart(job, state, index));
    }
    for (QCoro::Task<>& worker : workers) {
        co_await std::move(worker);
    }

    if (m_cancelRequested.contains(id)) {
        co_return markCancelled(*job);
    }
    if (m_pauseRequested.contains(id)) {
        co_return endMultiPartPaused(*job);
    }
    if (!state->failed) {
        for (int index = 0; index < parts; ++index) {
            if (state->done[index] >= state->partLength(index)) {
                continue;
            }
            if (m_cancelRequested.contains(id)) {
                co_return markCancelled(*job);
            }
            if (m_pauseRequested.contains(id)) {
                co_return endMultiPartPaused(*job);
            }
            AppLog::log(logTag,
                QStringLiteral("id=%1 filling gap in part %2 (%3 left)")
                    .arg(id)
                    .arg(index)
                    .arg(logSize(state->partLength(index) - state->done[index])));
            if (!co_await fillGap(job, state, index)) {
                if (m_cancelRequested.contains(id)) {
                    co_return markCancelled(*job);
                }
                if (m_pauseRequested.contains(id)) {
                    co_return endMultiPartPaused(*job);
                }
                state->failed = true;
                state->failReason = QStringLiteral("part %1 could not be completed").arg(index);
                break;
            }
        }
    }

    if (state->failed) {
        discardPartFile();
        job->singleStreamOnly = true;
        if (state->failReason == QLatin1String("connlimit")) {
            job->connectionLimited = true;
            job->lastError
                = QStringLiteral("Provider connection limit reached. Falling back to single-stream download.");
        } else {
            job->lastError = QStringLiteral("Multi-part failed (%1) — retrying single-stream.").arg(state->failReason);
        }
        AppLog::log(logTag, QStringLiteral("multi-part aborted id=%1: %2").arg(id, state->failReason));
        co_return Outcome::retry;
    }
    if (DownloadFiles::fileLength(partPath) != total || state->received() != total) {
        discardPartFile();
        job->singleStreamOnly = true;
        job->lastError = QStringLiteral("Multi-part size mismatch — retrying single-stream.");
        co_return Outcome::retry;
    }
    if (!DownloadFiles::looksLikeMedia(partPath)) {
        co_return failJob(*job,
            QStringLiteral("Downloaded file is not a playable video (the provider likely returned an error page). "
                           "Nothing was saved."));
    }
    QFile::remove(job->path);
    if (!QFile::rename(partPath, job->path)) {
        discardPartFile();
        job->singleStreamOnly = true;
        job->lastError = QStringLiteral("Could not save the downloaded file.");
        co_return Outcome::retry;
    }
    QFile::remove(markerPath);
    co_return completeJob(*job, total);
}

QCoro::Task<> DownloadManager::downloadPart(
    std::shared_ptr<DownloadJob> job, std::shared_ptr<MultiPartState> state, int index)
{
    const QString id = job->id;
    const qint64 start = state->partStart(index);
    const qint64 end = state->partEnd(index);
    const auto shouldStop = [this, state, id] { return state->failed || stopRequested(id); };
    const auto onWritten = [this, state, index, id](qint64 bytes) {
        state->done[index] += bytes;
        const qint64 nowMs = m_clock.nowMs();
        if (nowMs - state->lastEmitMs > m_timings.progressInterval.count()) {
            state->lastEmitMs = nowMs;
            emitProgress(DownloadProgress::transfer(id, state->received(), state->total));
        }
    };
    for (int attempt = 1; attempt <= triesPerRequest; ++attempt) {
        if (shouldStop()) {
            co_return;
        }
        const RangeResult result = co_await fetchRange(job, start + state->done[index], end, shouldStop, onWritten);
        switch (result.kind) {
        case RangeResult::Kind::complete:
        case RangeResult::Kind::stopped:
            co_return;
        case RangeResult::Kind::badStatus:
            state->failed = true;
            state->failReason = result.status == 456 || result.status == 458
                ? QStringLiteral("connlimit")
                : QStringLiteral("HTTP %1 for part %2").arg(result.status).arg(index);
            co_return;
        case RangeResult::Kind::wrongRange:
            state->failed = true;
            state->failReason = QStringLiteral("wrong range for part %1").arg(index);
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
        co_await waitUnlessStopped(id, (1 << (attempt + 1)) * m_timings.second);
    }
}

QCoro::Task<bool> DownloadManager::fillGap(
    std::shared_ptr<DownloadJob> job, std::shared_ptr<MultiPartState> state, int index)
{
    const QString id = job->id;
    const qint64 start = state->partStart(index);
    const qint64 end = state->partEnd(index);
    const auto shouldStop = [this, id] { return stopRequested(id); };
    // Gap filling reports every piece: it is the slow tail the user is waiting for.
    const auto onWritten = [this, state, index, id](qint64 bytes) {
        state->done[index] += bytes;
        emitProgress(DownloadProgress::transfer(id, state->received(), state->total));
    };
    const auto filled = [&] { return start + state->done[index] > end; };
    for (int attempt = 1; attempt <= triesPerRequest; ++attempt) {
        if (shouldStop()) {
            co_return false;
        }
        const RangeResult result = co_await fetchRange(job, start + state->done[index], end, shouldStop, onWritten);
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
        co_await waitUnlessStopped(id, (1 << attempt) * m_timings.second);
    }
    co_return filled();
}

DownloadManager::Outcome DownloadManager::endMultiPartPaused(DownloadJob& job)
{
    m_pauseRequested.remove(job.id);
    QFile::remove(DownloadFiles::partPath(job.path));
    QFile::remove(DownloadFiles::segmentedMarkerPath(job.path));
    m_records.updateRecord(job.id, DownloadStatus::paused, 0);
    AppLog::log(logTag, QStringLiteral("PAUSED (multi-part discarded) id=%1").arg(job.id));
    emitProgress(DownloadProgress::pausedAt(job.id, 0, 0));
    return Outcome::done;
}
