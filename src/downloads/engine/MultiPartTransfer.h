#pragma once

#include "downloads/engine/DownloadJob.h"
#include "downloads/engine/TransferContext.h"
#include "downloads/engine/TransferOutcome.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// One attempt of a large download from a provider that accepts ranges, over several connections (two when the
// job runs alone). The part file is preallocated to the whole size, with a marker beside it that says its length
// is no progress; each worker fetches its part with ranged requests, trying again from where it stopped; the gaps
// the workers leave are then filled one after the other, and the result is checked before it becomes the final
// file. When it cannot finish, the part file goes and the job is marked to go on as a single stream for good.
//
// Runs on the event loop; the workers are coroutines of this object that run() awaits, so they share its state
// without locks. Never throws. The object must outlive the task of run().
class MultiPartTransfer
{
public:
    MultiPartTransfer(TransferContext& context, std::shared_ptr<DownloadJob> job, qint64 total, int parts);

    QCoro::Task<TransferOutcome> run();

private:
    struct RangeResult;

    qint64 partStart(int index) const { return index * m_partSize; }
    qint64 partEnd(int index) const { return index == m_parts - 1 ? m_total - 1 : (index + 1) * m_partSize - 1; }
    qint64 partLength(int index) const { return partEnd(index) - partStart(index) + 1; }
    qint64 received() const;
    bool shouldStop() const { return m_failed || m_job->stopRequested(); }

    QCoro::Task<> downloadPart(int index);
    QCoro::Task<bool> fillGap(int index);
    // One ranged request of bytes from..to written into the part file at from.
    QCoro::Task<RangeResult> fetchRange(
        qint64 from, qint64 to, std::function<bool()> stop, std::function<void(qint64)> onWritten);
    TransferOutcome endPaused();
    // The end of an attempt that cannot finish: the part file goes, and the job goes on as a single stream.
    TransferOutcome fallBack(const QString& error);

    TransferContext& m_context;
    std::shared_ptr<DownloadJob> m_job;
    qint64 m_total;
    int m_parts;
    qint64 m_partSize;
    QList<qint64> m_done; // bytes of each part written to the file
    qint64 m_lastEmitMs = 0;
    bool m_failed = false;
    QString m_failReason;
};
