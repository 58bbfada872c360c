#pragma once

#include "downloads/engine/DownloadJob.h"
#include "downloads/engine/DownloadProgress.h"
#include "downloads/engine/DownloadRecovery.h"
#include "downloads/engine/DownloadTimings.h"
#include "downloads/engine/TransferContext.h"
#include "downloads/engine/TransferOutcome.h"
#include "downloads/records/DownloadRecord.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class DownloadRecordStore;
class HttpClient;
class NotificationService;

// The process's one download queue. Screens and the player hand it a stream URL; it refuses what cannot be
// saved, writes a record (DownloadRecordStore) and runs at most two jobs at a time, in the order they were
// queued. Each job runs attempts of its transfers (SingleStreamTransfer, and MultiPartTransfer for a large file
// when the job runs alone) on a retry ladder, and the queue writes what each attempt ended with: complete,
// failed, paused or cancelled. Every transfer goes through the one HTTP client it is given.
//
// Everything runs on the event loop; the job loops are detached coroutines. Pause and cancel are marks on the
// job that a running transfer reads between chunks and during waits; they also abort its open exchanges.
// Progress and end events go out through progress(); a listener receives only what is sent after it connected.
// Operations that read or write the record list throw AppException when the stored list is unreadable.
class DownloadManager : public QObject, private TransferHost
{
    Q_OBJECT
public:
    // Answers whether the internet can be reached (a TCP connection to a public address); enqueue refuses
    // without it.
    using ReachabilityProbe = std::function<QCoro::Task<bool>()>;

    static inline const QString liveStreamMessage
        = QStringLiteral("This stream is a live playlist and cannot be saved for offline viewing.");
    static inline const QString storageLimitMessage
        = QStringLiteral("Storage limit reached. Free up space or increase the limit in Settings.");
    static inline const QString noInternetMessage
        = QStringLiteral("No internet connection. Connect to Wi-Fi or mobile data and try again.");
    static inline const QString interruptedMessage = DownloadRecovery::interruptedMessage;
    static inline const QString disclaimerKey = QStringLiteral("download_disclaimer_shown");
    static constexpr int maxRunning = 2;

    // http carries every exchange of every transfer; it must outlive the queue.
    DownloadManager(DownloadRecordStore& records, HttpClient& http, Clock& clock, NotificationService* notifications,
        ReachabilityProbe probe, DownloadTimings timings = {}, QObject* parent = nullptr);

    // Queues a download and answers its id. Throws AppException with liveStreamMessage, storageLimitMessage
    // or noInternetMessage, checked in that order; a URL already saved or queued answers its id at once.
    QCoro::Task<QString> enqueue(QString icon, QString title, QString type, QString url);
    QCoro::Task<> pause(QString id);
    // Queues a paused or failed record again, without the storage and connection checks.
    QCoro::Task<> resume(DownloadRecord record);
    void cancel(const QString& id);
    // Cancels any job of the id, deletes the record's files and drops the record.
    QCoro::Task<> remove(QString id);
    // Removes the download and queues it anew. The enqueue's checks run before anything is removed, so a
    // refusal (offline, say) keeps the paused item and its bytes; a running job is waited for until it has left.
    QCoro::Task<QString> restartFromScratch(DownloadRecord record);
    // Drops a failed record and queues its URL again.
    QCoro::Task<QString> retryFailed(DownloadRecord record);
    QCoro::Task<> clearAll();

    // The first complete, unexpired record of exactly this source URL.
    QCoro::Task<std::optional<DownloadRecord>> findSavedCopy(QString url);
    QCoro::Task<bool> hasSavedCopy(QString url);
    // The record list. Virtual so that a test can hand it over late, as a slower store would, and see what
    // the readers make of events that arrive meanwhile.
    virtual QCoro::Task<QList<DownloadRecord>> loadRecords();

    bool jobFor(const QString& id) const;
    int jobCount() const { return int(m_jobs.size()); }
    int runningCount() const override { return int(m_active.size()); }

    // Repairs the records after a restart (and on every load of the saved-content screen): deletes expired
    // items, removes complete items whose file is missing, too short or text, and turns queued or downloading
    // records that no job of this process owns into paused or failed ones. Answers the number of expired
    // items deleted. Records of jobs of this process are left alone.
    QCoro::Task<int> recoverAtStartup();

    bool isDownloadDisclaimerShown() const;
    void markDownloadDisclaimerShown();

    DownloadRecordStore& records() const { return m_records; }
    Clock& clock() const { return m_clock; }

    // How many parts a segmented transfer uses now: 2 when the job runs alone, 1 when two jobs run.
    int segmentCount() const override;

Q_SIGNALS:
    void progress(const DownloadProgress& event);
    // A job loop has ended and its job has left the queue.
    void jobLeft(const QString& id);

private:
    void pump();
    std::shared_ptr<DownloadJob> findJob(const QString& id) const;
    void removeJob(const std::shared_ptr<DownloadJob>& job);
    std::shared_ptr<DownloadJob> addJob(const DownloadRecord& record);
    void emitProgress(DownloadProgress event);
    void refuseIfUnsaveable(const QString& url) const;
    QCoro::Task<> checkConnection() const;

    // TransferHost
    void reportProgress(const DownloadProgress& event) override;
    // The job loop: attempts on the retry ladder until one ends the job.
    QCoro::Task<> runJob(std::shared_ptr<DownloadJob> job);
    QCoro::Task<> runAttempts(std::shared_ptr<DownloadJob> job);
    QCoro::Task<TransferOutcome> attempt(std::shared_ptr<DownloadJob> job);
    // Writes how an attempt ended; false when the job goes on to another attempt.
    bool finishAttempt(DownloadJob& job, const TransferOutcome& outcome);
    void completeJob(DownloadJob& job, qint64 size);
    void failJob(DownloadJob& job, const QString& message);
    void markPaused(DownloadJob& job, const TransferOutcome& outcome);
    void markCancelled(DownloadJob& job);

    DownloadRecordStore& m_records;
    Clock& m_clock;
    NotificationService* m_notifications;
    ReachabilityProbe m_probe;
    DownloadTimings m_timings;
    TransferContext m_transfers; // what every transfer of this queue works with
    QList<std::shared_ptr<DownloadJob>> m_jobs; // queued and running, in the order they were queued
    QSet<QString> m_active; // running; never more than maxRunning
};
