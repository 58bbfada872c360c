#pragma once

#include "downloads/records/DownloadRecord.h"

#include <QList>
#include <QString>

class PreferenceStore;

// The storage limit and the expiry period of saved items. No screen writes these keys; they keep their
// defaults unless the store already holds a value.
namespace DownloadLimits {

inline const QString storageLimitKey = QStringLiteral("download_storage_limit_gb");
inline const QString expiryHoursKey = QStringLiteral("download_expiry_hours");
constexpr double defaultStorageLimitGb = 10.0;
constexpr qint64 defaultExpiryHours = 48;

double storageLimitGb(const PreferenceStore& preferences);
// The limit in bytes, the fraction dropped (10.0 gives 10,737,418,240).
qint64 storageLimitBytes(const PreferenceStore& preferences);
qint64 expiryHours(const PreferenceStore& preferences);
// The sum of every record's size, whatever its status.
qint64 downloadedBytes(const QList<DownloadRecord>& records);

} // namespace DownloadLimits
