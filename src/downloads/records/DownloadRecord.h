#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The statuses a saved or in-progress download moves through; stored as these texts.
namespace DownloadStatus {
inline const QString queued = QStringLiteral("queued");
inline const QString downloading = QStringLiteral("downloading");
inline const QString paused = QStringLiteral("paused");
inline const QString failed = QStringLiteral("failed");
inline const QString complete = QStringLiteral("complete");
} // namespace DownloadStatus

// One movie or episode saved, or being saved, for offline viewing. A value: a change makes a copy
// (copyWith). Its JSON form is one object with the eleven keys in member order; dates are local ISO-8601
// texts with a six-digit fraction and no zone.
struct DownloadRecord
{
    QString id; // downloadIdForUrl(sourceUrl)
    QString title;
    QString localPath; // the final media file
    QString icon; // artwork URL, "" for none
    QString type; // "movie" or "series"
    QString sourceUrl;
    // Complete: the file size; paused: the bytes kept; otherwise the last value written.
    qint64 sizeBytes = 0;
    QDateTime downloadedAt;
    QDateTime expiresAt;
    QString status = DownloadStatus::complete;
    QString error; // the failure message of a failed item

    // The fields a change may replace, each only when given.
    struct Changes
    {
        std::optional<qint64> sizeBytes;
        std::optional<QString> localPath;
        std::optional<QString> error;
        std::optional<QString> status;
        std::optional<QDateTime> expiresAt;

        Changes& withSizeBytes(qint64 value) { return sizeBytes = value, *this; }
        Changes& withLocalPath(const QString& value) { return localPath = value, *this; }
        Changes& withError(const QString& value) { return error = value, *this; }
        Changes& withStatus(const QString& value) { return status = value, *this; }
        Changes& withExpiresAt(const QDateTime& value) { return expiresAt = value, *this; }
    };

    bool isComplete() const { return status == DownloadStatus::complete; }
    // Complete and strictly past its expiry; any other status never expires.
    bool isExpired(const QDateTime& now) const { return isComplete() && now > expiresAt; }
    DownloadRecord copyWith(const Changes& changes) const;

    nlohmann::ordered_json toJson() const;
    // Missing keys read as their defaults, an unreadable date as now. A non-text value under a text key or a
    // non-integer size throws AppException.
    static DownloadRecord fromJson(const nlohmann::ordered_json& object, const QDateTime& now);

    // "2026-01-31T18:05:09.123000": local time, six fraction digits, no zone.
    static QString formatDate(const QDateTime& time);
    // Any ISO-8601 date-time text; nothing when it does not parse.
    static std::optional<QDateTime> parseDate(const QString& text);
};
