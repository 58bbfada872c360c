/*
 * Turns the stored preferences into usable limits and adds up record sizes. Nothing is cached:
 * each call reads the store again, and storageLimitBytes() builds on storageLimitGb(), so both
 * follow the same fallback to the default.
 */
#include "downloads/records/DownloadLimits.h"

#include "platform/PreferenceStore.h"

#include <cmath>

namespace DownloadLimits {

double storageLimitGb(const PreferenceStore& preferences)
{
    // A limit stored as a whole number is read as that number too.
    if (const auto value = preferences.getDouble(storageLimitKey)) {
        return *value;
    }
    if (const auto value = preferences.getInt(storageLimitKey)) {
        return double(*value);
    }
    return defaultStorageLimitGb;
}

qint64 storageLimitBytes(const PreferenceStore& preferences)
{
    const double bytes = storageLimitGb(preferences) * 1024.0 * 1024.0 * 1024.0;
    // Zero stands for every unusable limit: NaN, infinite, zero or negative.
    if (!std::isfinite(bytes) || bytes <= 0) {
        return 0;
    }
    // Clamping below the qint64 maximum (about 9.22e18) keeps the cast defined; 1e10 GB, about
    // 1.07e19 bytes, gives 9e18.
    return bytes >= 9.0e18 ? Q_INT64_C(9'000'000'000'000'000'000) : qint64(std::floor(bytes));
}

qint64 expiryHours(const PreferenceStore& preferences)
{
    return preferences.intOr(expiryHoursKey, defaultExpiryHours);
}

qint64 downloadedBytes(const QList<DownloadRecord>& records)
{
    qint64 sum = 0;
    for (const DownloadRecord& record : records) {
        sum += record.sizeBytes;
    }
    return sum;
}

} // namespace DownloadLimits
