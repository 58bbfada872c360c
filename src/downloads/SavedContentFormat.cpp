/*
 * Turns byte counts, seconds, expiry times and progress into short display texts. The functions
 * keep no state and build on one another: itemSize hands larger values to byteSize, and
 * recordingStatusLine joins byteSize and timeLeft pieces into one line. Units are powers of 1024
 * although labelled KB, MB and GB. The expiry texts are translated; the others are fixed.
 */
#include "downloads/SavedContentFormat.h"

#include "core/i18n/Translations.h"
#include <QStringList>

#include <cmath>

namespace SavedContentFormat {

namespace {
constexpr qint64 kibibyte = 1024;
constexpr qint64 mebibyte = 1024 * kibibyte;
constexpr qint64 gibibyte = 1024 * mebibyte;
} // namespace

QString byteSize(qint64 bytes)
{
    // The division is done in double to keep the fraction: 1536 bytes give "1.5 KB", where integer
    // division would give 1.
    if (bytes < mebibyte) {
        return QString::number(double(bytes) / kibibyte, 'f', 1) + QStringLiteral(" KB");
    }
    if (bytes >= gibibyte) {
        return QString::number(double(bytes) / gibibyte, 'f', 2) + QStringLiteral(" GB");
    }
    return QString::number(double(bytes) / mebibyte, 'f', 1) + QStringLiteral(" MB");
}

QString itemSize(qint64 bytes)
{
    return bytes < kibibyte ? QString::number(bytes) + QStringLiteral(" B") : byteSize(bytes);
}

QString timeLeft(qint64 seconds)
{
    if (seconds < 60) {
        return QString::number(seconds) + QStringLiteral("s");
    }
    if (seconds < 3600) {
        // Adding 59 before the integer division rounds up: 61 seconds give 120 / 60 = 2, while
        // exactly 60 give 119 / 60 = 1.
        return QString::number((seconds + 59) / 60) + QStringLiteral("m");
    }
    const qint64 hours = seconds / 3600;
    const qint64 minutes = qRound64(double(seconds % 3600) / 60.0);
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}

QString expiryText(const DownloadRecord& record, const QDateTime& now)
{
    if (record.isExpired(now)) {
        return translate(QStringLiteral("saved.expired"));
    }
    // Whole minutes, rounded down: 5400 seconds left are 90 minutes, shown as 1 hour and 30
    // minutes.
    const qint64 minutesLeft = std::max<qint64>(0, now.secsTo(record.expiresAt) / 60);
    const qint64 hours = minutesLeft / 60;
    if (hours == 0) {
        return translate(QStringLiteral("home.minutesLeft"), { { QStringLiteral("m"), QString::number(minutesLeft) } });
    }
    return translate(QStringLiteral("home.hoursLeft"),
        { { QStringLiteral("h"), QString::number(hours) },
            { QStringLiteral("m"), QString::number(minutesLeft - 60 * hours) } });
}

QString recordingStatusLine(
    const std::optional<DownloadProgress>& progress, const std::optional<QString>& statusText, double bytesPerSecond)
{
    if (statusText) {
        return *statusText;
    }
    if (!progress) {
        return QStringLiteral("Starting recording…");
    }
    QStringList parts;
    if (progress->total < 1) {
        parts.append(QStringLiteral("Recording… %1 (size unknown)").arg(byteSize(progress->received)));
    } else {
        parts.append(QStringLiteral("Recording… %1% of %2")
                         .arg(qRound(progress->fraction() * 100))
                         .arg(byteSize(progress->total)));
    }
    if (bytesPerSecond > 0) {
        parts.append(QString::number(bytesPerSecond / mebibyte, 'f', 1) + QStringLiteral(" MB/s"));
    }
    // An estimate needs a known total and more than 20480 bytes per second. With 52428800 bytes
    // left at 1048576 per second it reads "~50s left".
    if (progress->total > 0 && bytesPerSecond > 20480) {
        const qint64 seconds = qRound64(double(progress->total - progress->received) / bytesPerSecond);
        parts.append(QStringLiteral("~%1 left").arg(timeLeft(seconds)));
    }
    return parts.join(QStringLiteral(" · "));
}

QString recordingsLabel(int jobs, int running)
{
    // With 3 jobs and 1 running, the label is "3 recordings · 2 waiting".
    const int waiting = jobs - running;
    if (jobs == 1) {
        return running > 0 ? QStringLiteral("Recording") : QStringLiteral("Waiting");
    }
    QString label = QStringLiteral("%1 recordings").arg(jobs);
    if (waiting > 0) {
        label += QStringLiteral(" · %1 waiting").arg(waiting);
    }
    return label;
}

} // namespace SavedContentFormat
