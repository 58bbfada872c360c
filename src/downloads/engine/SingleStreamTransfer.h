#pragma once

#include "downloads/engine/DownloadJob.h"
#include "downloads/engine/TransferContext.h"
#include "downloads/engine/TransferOutcome.h"

#include <QCoroTask>

#include <memory>

// One attempt of a download over one connection. It streams into "<final>.part", asking with a Range request
// for what the part file lacks, and renames the part file to the final file only after its checks (the announced
// size reached, not a web page, the head of a media file): a final file is always a finished one.
//
// The announced total comes from Content-Length, or from Content-Range when there is none, so a body that ends
// early is never taken for a whole one; a 206 that starts elsewhere than asked is placed nowhere. A resume
// refused with 416 finishes a part file that already holds the whole file the refusal names, and otherwise
// starts again from the first byte. When the
// provider takes ranges and the file is large, the attempt ends at the headers with a split, for the queue to
// fetch it in parts.
//
// Runs on the event loop. Never throws: a failure is a retry (the job's lastError says why) or a fatal end.
// The object must outlive the task of run().
class SingleStreamTransfer
{
public:
    SingleStreamTransfer(TransferContext& context, std::shared_ptr<DownloadJob> job);

    QCoro::Task<TransferOutcome> run();

private:
    // The checks and the rename of a part file that the transfer ended on; total is the announced size, or 0.
    TransferOutcome finishPart(const QString& partPath, qint64 total);

    TransferContext& m_context;
    std::shared_ptr<DownloadJob> m_job;
};
