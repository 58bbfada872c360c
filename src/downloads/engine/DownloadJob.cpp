/*
 * Cuts a transfer short: one function aborts its open streams, the other ends a wait early once a
 * stop is requested.
 */
#include "downloads/engine/DownloadJob.h"

#include "platform/Clock.h"
#include "platform/http/HttpStream.h"

#include <algorithm>

void DownloadJob::abortStreams() const
{
    // Iterates over a copy, so the loop holds even if an abort changes streams.
    const auto open = streams;
    for (const QPointer<HttpStream>& stream : open) {
        if (stream) {
            stream->abort();
        }
    }
}

QCoro::Task<bool> waitUnlessStopped(
    Clock& clock, std::shared_ptr<DownloadJob> job, std::chrono::milliseconds wait, std::chrono::milliseconds poll)
{
    const qint64 end = clock.nowMs() + wait.count();
    while (!job->stopRequested()) {
        const qint64 left = end - clock.nowMs();
        if (left <= 0) {
            co_return false;
        }
        // The last sleep is cut to fit: 1000 ms with a 300 ms poll sleeps 300, 300, 300 and 100.
        co_await clock.sleep(std::min(std::chrono::milliseconds(left), poll));
    }
    co_return true;
}
