#pragma once

#include "downloads/engine/DownloadProgress.h"
#include "downloads/records/DownloadRecord.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The size, time and status texts of the saved-content screen and the recordings chip.
namespace SavedContentFormat {

// KiB with one decimal and " KB" below 1 MiB, GiB with two decimals and " GB" from 1 GiB, else MiB and " MB".
QString byteSize(qint64 bytes);
// "<n> B" below 1024 bytes, else as byteSize.
QString itemSize(qint64 bytes);
// "<s>s" below a minute, "<m>m" (rounded up) below an hour, else "<h>h <m>m".
QString timeLeft(qint64 seconds);
// "Expired", "<m>m left" or "<h>h <m>m left".
QString expiryText(const DownloadRecord& record, const QDateTime& now);
// The line under a running item: a remembered status text, "Starting recording…" before any progress, or
// the percentage (or the bytes when the size is unknown), the speed and the time left joined by " · ".
QString recordingStatusLine(
    const std::optional<DownloadProgress>& progress, const std::optional<QString>& statusText, double bytesPerSecond);
// "Recording", "Waiting", "<n> recordings" or "<n> recordings · <w> waiting".
QString recordingsLabel(int jobs, int running);

} // namespace SavedContentFormat
