/*
 * Queues downloads, runs a limited number at once and keeps their saved records in step. A request
 * adds a job to m_jobs and calls pump, which starts runJob for waiting jobs; runJob repeats
 * attempts until one settles, then frees the slot and pumps again. m_jobs holds waiting and
 * running jobs alike, and m_active holds the ids of the running ones. Pause and cancel settle a
 * waiting job at once, but only mark a running one, whose own loop then does the rest. Records are
 * written before the matching progress event goes out.
 */
#include "downloads/engine/DownloadManager.h"

#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "downloads/engine/ExpiryReminder.h"
#include "downloads/engine/MultiPartTransfer.h"
#include "downloads/engine/SingleStreamTransfer.h"
#include "downloads/records/DownloadFiles.h"
#include "downloads/records/DownloadId.h"
#include "downloads/records/DownloadLimits.h"
#include "downloads/records/DownloadRecordStore.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "platform/SignalWait.h"
#include "platform/Spawn.h"

namespace {

const QString logTag = QStringLiteral("download");

} // namespace

DownloadManager::DownloadManager(DownloadRecordStore& records, HttpClient& http, Clock& clock,
    NotificationService* notifications, ReachabilityProbe probe, DownloadTimings timings, QObject* parent)
    : QObject(parent)
    , m_records(records)
    , m_clock(clock)
    , m_notifications(notifications)
    , m_probe(std::move(probe))
    , m_timings(timings)
    , m_transfers { http, clock, records, timings, *this }
{
    // Registering the type lets progress events travel through queued signal connections.
    qRegisterMetaType<DownloadProgress>();
}

// Throws when the URL cannot be saved or storage is full. Reaching the limit exactly already
// refuses; the size of the new item plays no part in the sum.
void DownloadManager::refuseIfUnsaveable(const QString& url) const
{
    if (isLivePlaylistUrl(url)) {
        throw AppException(liveStreamMessage);
    }
    const qint64 used = DownloadLimits::downloadedBytes(m_records.loadRecords());
    if (used >= DownloadLimits::storageLimitBytes(m_records.preferences())) {
        throw AppException(storageLimitMessage);
    }
}

QCoro::Task<> DownloadManager::checkConnection() const
{
    // Without a probe the connection counts as present.
    const bool reachable = m_probe ? co_await m_probe() : true;
    if (!reachable) {
        throw AppException(noInternetMessage);
    }
}

// Returns the id derived from the URL, whether or not a new job was needed. The parameters are
// taken by value because the coroutine can suspend in checkConnection and outlive the caller's
// arguments.
QCoro::Task<QString> DownloadManager::enqueue(QString icon, QString title, QString type, QString url)
{
    refuseIfUnsaveable(url);
    co_await checkConnection();
    const QString id = downloadIdForUrl(url);
    if (co_await hasSavedCopy(url)) {
        co_return id;
    }
    // Looked up after the last co_await: nothing suspends between here and addJob, so two
    // overlapping calls for one URL cannot both add a job.
    if (findJob(id)) {
        co_return id;
    }
    const QDateTime now = m_clock.now();
    DownloadRecord record;
    record.id = id;
    record.title = title;
    record.localPath = m_records.finalPathFor(id, url);
    record.icon = icon;
    record.type = type;
    record.sourceUrl = url;
    record.sizeBytes = 0;
    record.downloadedAt = now;
    // A provisional expiry counted from queueing; completeJob sets it again from the moment of
    // completion.
    record.expiresAt = now.addSecs(DownloadLimits::expiryHours(m_records.preferences()) * 3600);
    record.status = DownloadStatus::queued;
    // The record must exist before pump, because a job that starts at once begins by updating it.
    m_records.putRecord(record);
    addJob(record);
    AppLog::log(logTag, QStringLiteral("queued id=%1 \"%2\" url=%3").arg(id, title, redactCredentials(url)));
    pump();
    co_return id;
}

// Makes a fresh job with no retries used and no stop marks, so a resumed download gets the full
// retry ladder again. The caller must have checked that the id is not listed yet.
std::shared_ptr<DownloadJob> DownloadManager::addJob(const DownloadRecord& record)
{
    auto job = std::make_shared<DownloadJob>();
    job->id = record.id;
    job->url = record.sourceUrl;
    job->path = record.localPath;
    job->title = record.title;
    m_jobs.append(job);
    return job;
}

std::shared_ptr<DownloadJob> DownloadManager::findJob(const QString& id) const
{
    for (const auto& job : m_jobs) {
        if (job->id == id) {
            return job;
        }
    }
    return nullptr;
}

// Compares pointers, not ids, so a newer job with the same id would stay in the list.
void DownloadManager::removeJob(const std::shared_ptr<DownloadJob>& job)
{
    m_jobs.removeAll(job);
}

bool DownloadManager::jobFor(const QString& id) const
{
    return findJob(id) != nullptr;
}

// Fills the free slots in queue order, taking the first listed job that is not active. Called
// after each addition and whenever a job leaves.
void DownloadManager::pump()
{
    while (m_active.size() < maxRunning) {
        std::shared_ptr<DownloadJob> next;
        for (const auto& job : m_jobs) {
            if (!m_active.contains(job->id)) {
                next = job;
                break;
            }
        }
        if (!next) {
            return;
        }
        // Marked active before runJob is called: the coroutine runs at once up to its first
        // suspension and may come back into pump, which must not pick the same job twice.
        m_active.insert(next->id);
        spawn(runJob(next), logTag);
    }
}

void DownloadManager::emitProgress(DownloadProgress event)
{
    Q_EMIT progress(event);
}

void DownloadManager::reportProgress(const DownloadProgress& event)
{
    emitProgress(event);
}

QCoro::Task<> DownloadManager::pause(QString id)
{
    const auto job = findJob(id);
    if (!job) {
        co_return;
    }
    AppLog::log(logTag, QStringLiteral("pause requested id=%1").arg(id));
    // A running job is only marked and interrupted. Its record and its event follow in markPaused,
    // once the attempt has returned with the paused outcome.
    if (m_active.contains(id)) {
        job->pauseRequested = true;
        job->abortStreams();
        co_return;
    }
    removeJob(job);
    // A waiting job may have bytes from an earlier run, so the size comes from the part file on
    // disk. The total is not known here and is reported as 0.
    const qint64 size = DownloadFiles::fileLength(DownloadFiles::partPath(job->path));
    m_records.updateRecord(id, DownloadStatus::paused, size);
    emitProgress(DownloadProgress::pausedAt(id, size, 0));
}

// Puts a saved record back in the queue without the storage and connection checks of enqueue. A
// job that is already listed is left as it is, even if a pause is pending on it.
QCoro::Task<> DownloadManager::resume(DownloadRecord record)
{
    if (findJob(record.id)) {
        co_return;
    }
    m_records.updateRecord(record.id, DownloadStatus::queued, std::nullopt, QString());
    addJob(record);
    AppLog::log(logTag, QStringLiteral("resume queued id=%1").arg(record.id));
    pump();
}

void DownloadManager::cancel(const QString& id)
{
    if (const auto job = findJob(id)) {
        job->cancelRequested = true;
        job->abortStreams();
        // A waiting job has no loop to clean up after it, so its files and record go here. For a
        // running one markCancelled does that when the attempt ends.
        if (!m_active.contains(id)) {
            removeJob(job);
            DownloadFiles::deleteDownloadFiles(job->path);
            m_records.dropRecords(id);
        }
    }
    AppLog::log(logTag, QStringLiteral("cancel requested id=%1").arg(id));
}

QCoro::Task<> DownloadManager::remove(QString id)
{
    if (findJob(id)) {
        cancel(id);
    }
    // Loaded after cancel, which may already have dropped the record; saving an older list would
    // bring it back.
    QList<DownloadRecord> records = m_records.loadRecords();
    for (const DownloadRecord& record : std::as_const(records)) {
        if (record.id == id) {
            DownloadFiles::deleteDownloadFiles(record.localPath);
            break;
        }
    }
    records.removeIf([&](const DownloadRecord& record) { return record.id == id; });
    m_records.saveRecords(records);
    co_return;
}

QCoro::Task<QString> DownloadManager::restartFromScratch(DownloadRecord record)
{
    AppLog::log(logTag, QStringLiteral("restart from scratch id=%1").arg(record.id));
    // The enqueue's own checks, first: a refusal must not cost the user the item and its bytes.
    refuseIfUnsaveable(record.sourceUrl);
    co_await checkConnection();
    // Read before remove: a waiting job is gone when remove returns and never emits jobLeft, so
    // only a running one is worth waiting for.
    const bool running = m_active.contains(record.id);
    co_await remove(record.id);
    // A running job leaves only once its attempt has seen the cancellation; enqueueing before that would
    // find the old job and create nothing, and the old job would then drop the new record.
    while (running && jobFor(record.id)) {
        // jobLeft fires for whichever job leaves, so the loop checks the id again after each
        // signal. Nothing suspends between that check and this wait, so the signal cannot slip
        // past.
        SignalWait<QString> leaving = waitForSignal(this, &DownloadManager::jobLeft);
        const std::optional<QString> left = co_await leaving;
        if (!left)
            co_return QString(); // the manager is gone with the program
    }
    co_return co_await enqueue(record.icon, record.title, record.type, record.sourceUrl);
}

QCoro::Task<QString> DownloadManager::retryFailed(DownloadRecord record)
{
    // The old record goes first, so that enqueue writes a new one with a new date and expiry.
    m_records.dropRecords(record.id);
    co_return co_await enqueue(record.icon, record.title, record.type, record.sourceUrl);
}

QCoro::Task<> DownloadManager::clearAll()
{
    // The ids are collected first because cancel takes waiting jobs out of m_jobs, which would
    // upset a loop over that list.
    QStringList ids;
    for (const auto& job : std::as_const(m_jobs)) {
        ids.append(job->id);
    }
    for (const QString& id : std::as_const(ids)) {
        cancel(id);
    }
    const QList<DownloadRecord> records = m_records.loadRecords();
    for (const DownloadRecord& record : records) {
        DownloadFiles::deleteDownloadFiles(record.localPath);
    }
    m_records.saveRecords({});
    co_return;
}

// Returns the first record for the URL that is both complete and unexpired. A partial, failed or
// expired item counts as no copy, so enqueue goes on to download it anew.
QCoro::Task<std::optional<DownloadRecord>> DownloadManager::findSavedCopy(QString url)
{
    const QDateTime now = m_clock.now();
    for (const DownloadRecord& record : m_records.loadRecords()) {
        if (record.sourceUrl == url && record.isComplete() && !record.isExpired(now)) {
            co_return record;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<bool> DownloadManager::hasSavedCopy(QString url)
{
    co_return (co_await findSavedCopy(url)).has_value();
}

QCoro::Task<int> DownloadManager::recoverAtStartup()
{
    // Jobs listed now belong to this run of the program; their ids let the repair tell them from
    // records left by an earlier run.
    QSet<QString> jobIds;
    for (const auto& job : std::as_const(m_jobs)) {
        jobIds.insert(job->id);
    }
    co_return DownloadRecovery::repair(m_records, m_clock.now(), jobIds);
}

QCoro::Task<QList<DownloadRecord>> DownloadManager::loadRecords()
{
    co_return m_records.loadRecords();
}

bool DownloadManager::isDownloadDisclaimerShown() const
{
    return m_records.preferences().boolOr(disclaimerKey, false);
}

void DownloadManager::markDownloadDisclaimerShown()
{
    m_records.preferences().setBool(disclaimerKey, true);
}

// The number of parts a transfer may use, shared out over the running jobs: 2 with one job
// running, 2 / 2 = 1 with two, and never less than 1 when the division gives 0.
int DownloadManager::segmentCount() const
{
    const int running = int(m_active.size());
    if (running <= 1) {
        return 2;
    }
    return std::max(1, 2 / running);
}

// Owns a job from start to finish. The shared pointer parameter keeps the job alive after it has
// left m_jobs.
QCoro::Task<> DownloadManager::runJob(std::shared_ptr<DownloadJob> job)
{
    // An exception is held back until the clean-up is done; thrown straight on, it would leave the
    // slot taken for good.
    std::exception_ptr failure;
    try {
        co_await runAttempts(job);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever happened, the slot is freed and the queue moves on; a failure still reaches the error handler.
    m_active.remove(job->id);
    removeJob(job);
    // Emitted only after the job is out of both collections, so that restartFromScratch, waiting
    // on this signal, finds the id free and can enqueue it again.
    Q_EMIT jobLeft(job->id);
    pump();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Repeats attempts until one settles the job or the retries run out. Each retry waits first, and a
// pause or cancel cuts that wait short.
QCoro::Task<> DownloadManager::runAttempts(std::shared_ptr<DownloadJob> job)
{
    m_records.updateRecord(job->id, DownloadStatus::downloading, std::nullopt, QString());
    for (;;) {
        auto attempting = attempt(job);
        const TransferOutcome outcome = co_await std::move(attempting);
        if (finishAttempt(*job, outcome)) {
            co_return;
        }
        const int used = job->retries;
        // Three retries make four attempts in all. Both ladders share one counter: a job that
        // meets the connection limit after 2 retries has 18 of the 20 left.
        const int limit = job->connectionLimited ? 20 : 3;
        if (used >= limit) {
            failJob(
                *job, job->lastError.isEmpty() ? QStringLiteral("Download failed after 4 attempts.") : job->lastError);
            co_return;
        }
        job->retries = used + 1;
        // The ordinary wait doubles each time: used 0, 1 and 2 give 4, 8 and 16 seconds. The slow
        // ladder waits a constant 30, up to 600 over its 20 retries.
        const int seconds = job->connectionLimited ? 30 : (1 << (used + 2));
        QString line = QStringLiteral("id=%1 retry %2/%3 in %4s").arg(job->id).arg(used + 1).arg(limit).arg(seconds);
        if (!job->lastError.isEmpty()) {
            line += QStringLiteral(" (%1)").arg(job->lastError);
        }
        AppLog::log(logTag, line);
        emitProgress(DownloadProgress::retryWait(job->id,
            job->connectionLimited
                ? QStringLiteral("Waiting for a free connection… (stop other streams to speed this up)")
                : QStringLiteral("Connection lost — retrying…")));
        // The result is not needed: a stop merely ends the wait, and the next attempt is what
        // turns the mark into an outcome. The length is counted in m_timings.second, so the
        // timings can scale it.
        auto waiting = waitUnlessStopped(m_clock, job, seconds * m_timings.second, m_timings.pollInterval);
        co_await std::move(waiting);
    }
}

// One try at the transfer. It starts as a single stream; if that answers split, the total and
// parts it found go to a multi-part transfer, whose outcome replaces the first. Both transfer
// objects live in this coroutine's frame until their run ends.
QCoro::Task<TransferOutcome> DownloadManager::attempt(std::shared_ptr<DownloadJob> job)
{
    SingleStreamTransfer single(m_transfers, job);
    auto streaming = single.run();
    TransferOutcome outcome = co_await std::move(streaming);
    if (outcome.kind == TransferOutcome::Kind::split) {
        MultiPartTransfer multiPart(m_transfers, job, outcome.total, outcome.parts);
        auto fetching = multiPart.run();
        outcome = co_await std::move(fetching);
    }
    co_return outcome;
}

// Returns true when the job is settled and its record written, false when runAttempts should go on
// to its retry ladder. A split that comes back from the multi-part stage counts as a retry.
bool DownloadManager::finishAttempt(DownloadJob& job, const TransferOutcome& outcome)
{
    switch (outcome.kind) {
    case TransferOutcome::Kind::retry:
    case TransferOutcome::Kind::split:
        return false;
    case TransferOutcome::Kind::complete:
        completeJob(job, outcome.bytes);
        break;
    case TransferOutcome::Kind::failed:
        failJob(job, outcome.message);
        break;
    case TransferOutcome::Kind::paused:
        markPaused(job, outcome);
        break;
    case TransferOutcome::Kind::cancelled:
        markCancelled(job);
        break;
    }
    return true;
}

void DownloadManager::completeJob(DownloadJob& job, qint64 size)
{
    // The lifetime starts at completion: with a 24-hour setting, an item queued at 10:00 and
    // finished at 12:00 expires at 12:00 the next day.
    const QDateTime expiresAt = m_clock.now().addSecs(DownloadLimits::expiryHours(m_records.preferences()) * 3600);
    m_records.updateRecord(job.id, DownloadStatus::complete, size, QString());
    // Loaded after updateRecord, so that saving the whole list keeps the status and size just
    // written.
    QList<DownloadRecord> records = m_records.loadRecords();
    for (DownloadRecord& record : records) {
        if (record.id == job.id) {
            record = record.copyWith(DownloadRecord::Changes().withExpiresAt(expiresAt));
            m_records.saveRecords(records);
            break;
        }
    }
    if (m_notifications) {
        // Started on its own and not awaited, so the reminder does not hold up the job or its
        // slot.
        spawn(scheduleExpiryReminder(*m_notifications, m_clock, expiresAt, job.title), logTag);
    }
    AppLog::log(logTag, QStringLiteral("COMPLETE id=%1 size=%2 path=%3").arg(job.id, transferLogSize(size), job.path));
    // Sent last, since a listener reloads the list on an end event and should find the finished
    // record.
    emitProgress(DownloadProgress::completed(job.id, size));
}

// Gives the download up for good: the files are deleted and the size set to 0, so a later retry
// starts from the first byte. The record stays, with the message to show.
void DownloadManager::failJob(DownloadJob& job, const QString& message)
{
    DownloadFiles::deleteDownloadFiles(job.path);
    m_records.updateRecord(job.id, DownloadStatus::failed, 0, message);
    AppLog::log(logTag, QStringLiteral("FAILED id=%1: %2").arg(job.id, message));
    emitProgress(DownloadProgress::failed(job.id, message));
}

// Settles a pause of a running job. No files are deleted here, so the bytes the attempt kept
// remain for resume.
void DownloadManager::markPaused(DownloadJob& job, const TransferOutcome& outcome)
{
    job.pauseRequested = false;
    m_records.updateRecord(job.id, DownloadStatus::paused, outcome.bytes);
    AppLog::log(logTag,
        outcome.partsDiscarded ? QStringLiteral("PAUSED (multi-part discarded) id=%1").arg(job.id)
                               : QStringLiteral("PAUSED id=%1 at %2").arg(job.id, transferLogSize(outcome.bytes)));
    emitProgress(DownloadProgress::pausedAt(job.id, outcome.bytes, outcome.total));
}

// Finishes what cancel began for a running job. The files are deleted only now, when the attempt
// has returned and no longer writes to them.
void DownloadManager::markCancelled(DownloadJob& job)
{
    job.cancelRequested = false;
    DownloadFiles::deleteDownloadFiles(job.path);
    m_records.dropRecords(job.id);
    AppLog::log(logTag, QStringLiteral("CANCELLED id=%1").arg(job.id));
    emitProgress(DownloadProgress::cancelled(job.id));
}
