#pragma once

#include "core/records/fields/JsonRead.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class Clock;

// The raw JSON lists of Xtream Codes providers, kept as files for 24 hours so that a restart within a day does
// not download the catalog again. One file per list, named by the SHA-1 of its key; no index. Every error is
// swallowed: a read that fails finds nothing, a write or clear that fails does nothing. No task here throws.
// File reads, writes and JSON decoding run off the event loop; the tasks resume on it.
class ListCache
{
public:
    static constexpr qint64 maxAgeMs = 24 * 60 * 60 * 1000;

    // appCacheFolder is the app's cache folder; the lists live in its "iptv_cache" subfolder.
    explicit ListCache(QString appCacheFolder, Clock& clock);

    // "iptv_cache" in the app cache folder, created with its parents on first use; empty when it cannot be made.
    QString catalogCacheDir();
    // 40 lower-case hexadecimal digits of the SHA-1 of the key's UTF-8 bytes.
    static QString cacheKeyDigest(const QString& key);
    QString filePathFor(const QString& key);

    // The decoded entry, or nothing when it is missing, older than 24 hours, unreadable, not JSON or nested too
    // deep (BoundedJson). A file modified in the future counts as fresh.
    QCoro::Task<std::optional<Json>> readListCache(QString key);
    // The entry's bytes under the same rules of age, undecoded: whether they hold JSON is the caller's to find
    // out (a large list is read item by item, never as a whole tree).
    QCoro::Task<std::optional<QByteArray>> readListCacheText(QString key);
    // The path of the entry under the same rules of age, for a reader that takes the file run by run (a list of
    // tens of megabytes then never sits whole in memory); nothing when it is missing or stale.
    QCoro::Task<std::optional<QString>> freshListCacheFile(QString key);
    // Replaces the entry atomically, so a reader never sees half a file. A list nested deeper than BoundedJson
    // allows is not written.
    QCoro::Task<> writeListCache(QString key, std::shared_ptr<const Json> list);
    // The same with the list's JSON text (UTF-8) as it is.
    QCoro::Task<> writeListCacheText(QString key, QByteArray text);
    // Deletes the folder with its files and creates it again, empty.
    QCoro::Task<> clear();

private:
    QString m_appCacheFolder;
    Clock& m_clock;
    std::optional<QString> m_dir;
};
