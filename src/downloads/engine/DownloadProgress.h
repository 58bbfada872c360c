#pragma once

#include <QMetaType>
#include <QString>

#include <algorithm>
#include <optional>

// One event of the download manager's progress stream: progress of a transfer, a retry wait, or an end
// (completed, failed, cancelled, paused). Keyed by the download id.
struct DownloadProgress
{
    QString id;
    qint64 received = 0;
    qint64 total = 0; // 0 when unknown
    bool done = false; // completed
    bool ended = false; // stopped without a file: failed or cancelled
    bool paused = false;
    std::optional<QString> error; // the failure message of a failed end
    std::optional<QString> statusText; // a note shown instead of progress while the job waits to retry

    // received / total clamped to 0..1; 0 when the total is unknown.
    double fraction() const { return total < 1 ? 0.0 : std::clamp(double(received) / double(total), 0.0, 1.0); }
    bool isEnd() const { return done || ended || paused; }

    // The events the engine sends.
    static DownloadProgress transfer(const QString& id, qint64 received, qint64 total)
    {
        DownloadProgress event;
        event.id = id;
        event.received = received;
        event.total = total;
        return event;
    }
    static DownloadProgress retryWait(const QString& id, const QString& text)
    {
        DownloadProgress event;
        event.id = id;
        event.statusText = text;
        return event;
    }
    static DownloadProgress completed(const QString& id, qint64 size)
    {
        DownloadProgress event = transfer(id, size, size);
        event.done = true;
        return event;
    }
    static DownloadProgress failed(const QString& id, const QString& message)
    {
        DownloadProgress event;
        event.id = id;
        event.ended = true;
        event.error = message;
        return event;
    }
    static DownloadProgress cancelled(const QString& id)
    {
        DownloadProgress event;
        event.id = id;
        event.ended = true;
        return event;
    }
    static DownloadProgress pausedAt(const QString& id, qint64 received, qint64 total)
    {
        DownloadProgress event = transfer(id, received, total);
        event.paused = true;
        return event;
    }
};

Q_DECLARE_METATYPE(DownloadProgress)
