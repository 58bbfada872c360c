#pragma once

#include "downloads/engine/DownloadProgress.h"
#include "downloads/engine/DownloadTimings.h"

#include <QString>

class Clock;
class DownloadRecordStore;
class HttpClient;

// What a transfer asks of the queue that runs it, at the moment it asks.
class TransferHost
{
public:
    virtual ~TransferHost() = default;
    // Sends a progress event to the queue's listeners.
    virtual void reportProgress(const DownloadProgress& event) = 0;
    // How many parts a segmented transfer would use now, and how many jobs run.
    virtual int segmentCount() const = 0;
    virtual int runningCount() const = 0;
};

// What every transfer of one queue works with. Every exchange goes through the one HTTP client (one network
// manager for the whole process); the records give the storage limit and the sizes of the other items.
struct TransferContext
{
    HttpClient& http;
    Clock& clock;
    DownloadRecordStore& records;
    DownloadTimings timings;
    TransferHost& host;
};

// A size as the download log lines write it ("30MB").
inline QString transferLogSize(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral("MB");
}
