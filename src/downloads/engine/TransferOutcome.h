#pragma once

#include <QString>

// How one attempt of a transfer ended. The transfer has left the files as the end says (a complete final file,
// a part file to resume from, or nothing); the queue writes the record, tells the listeners and decides on the
// next attempt.
struct TransferOutcome
{
    enum class Kind {
        retry, // a retryable failure; the job's lastError says why
        complete, // the final file holds bytes bytes
        failed, // for good, with message; the files are still to be deleted
        paused, // at bytes of total (0 when unknown)
        cancelled,
        split, // the provider takes ranges and the file is large: fetch total bytes in parts parts
    };

    Kind kind = Kind::retry;
    qint64 bytes = 0;
    qint64 total = 0;
    int parts = 0;
    QString message;
    // A paused two-part transfer threw its part file away: the item starts again from 0.
    bool partsDiscarded = false;

    static TransferOutcome retry() { return {}; }
    static TransferOutcome complete(qint64 size) { return { Kind::complete, size, size, 0, {}, false }; }
    static TransferOutcome failed(const QString& message) { return { Kind::failed, 0, 0, 0, message, false }; }
    static TransferOutcome paused(qint64 received, qint64 total)
    {
        return { Kind::paused, received, total, 0, {}, false };
    }
    static TransferOutcome cancelled() { return { Kind::cancelled, 0, 0, 0, {}, false }; }
    static TransferOutcome split(qint64 total, int parts) { return { Kind::split, 0, total, parts, {}, false }; }
};
