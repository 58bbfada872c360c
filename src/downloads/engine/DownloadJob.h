#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

class Clock;
class HttpStream;

// One queued or running transfer. Lives while the manager lists it and while its job loop runs.
struct DownloadJob
{
    QString id;
    QString url;
    QString path; // the final file; the part file is DownloadFiles::partPath(path)
    QString title;
    int retries = 0; // retries used by the job loop's ladder
    QString lastError; // the message of the last retryable failure
    bool connectionLimited = false; // the provider refused for its connection limit: the slow ladder
    bool singleStreamOnly = false; // never segment this job again
    qint64 knownTotal = 0; // the total the provider announced, to notice a file that changed between attempts

    // Marks set by pause and cancel; a running transfer reads them between chunks and during its waits.
    bool pauseRequested = false;
    bool cancelRequested = false;

    // The exchanges in progress (one, or one per part); aborting them interrupts the attempt at once.
    QList<QPointer<HttpStream>> streams;

    bool stopRequested() const { return pauseRequested || cancelRequested; }
    void abortStreams() const;
};

// Waits on the clock, looking every poll interval for a pause or cancellation of the job; true when one stopped
// it.
QCoro::Task<bool> waitUnlessStopped(
    Clock& clock, std::shared_ptr<DownloadJob> job, std::chrono::milliseconds wait, std::chrono::milliseconds poll);
