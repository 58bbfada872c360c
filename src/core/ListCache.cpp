/*
 * Keeps JSON lists as files in one folder, each named by a digest of its key, with the file's
 * modification time serving as the list's age. Paths and the current time are worked out before
 * the disk work and parsing go to runOffLoop, and the lambdas hold copies, so they never touch the
 * object's members. A failed read comes back as no list, and a failed write is dropped silently.
 */
#include "core/ListCache.h"

#include "core/OffLoop.h"
#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

ListCache::ListCache(QString appCacheFolder, Clock& clock)
    : m_appCacheFolder(std::move(appCacheFolder))
    , m_clock(clock)
{
}

QString ListCache::catalogCacheDir()
{
    // Only a folder that was made successfully is remembered, so after a failure the next call
    // tries again.
    if (!m_dir || m_dir->isEmpty()) {
        if (m_appCacheFolder.isEmpty())
            return {};
        const QString path = QDir(m_appCacheFolder).filePath(QStringLiteral("iptv_cache"));
        if (!QDir().mkpath(path))
            return {};
        m_dir = path;
    }
    return *m_dir;
}

QString ListCache::cacheKeyDigest(const QString& key)
{
    // Forty hex digits make a valid file name whatever characters or length the key has.
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString ListCache::filePathFor(const QString& key)
{
    const QString dir = catalogCacheDir();
    if (dir.isEmpty())
        return {};
    return QDir(dir).filePath(cacheKeyDigest(key) + QStringLiteral(".json"));
}

QCoro::Task<std::optional<Json>> ListCache::readListCache(QString key)
{
    const QString path = filePathFor(key);
    if (path.isEmpty())
        co_return std::nullopt;
    const qint64 nowMs = m_clock.nowMs();
    auto read = [path, nowMs]() -> std::optional<Json> {
        QFile file(path);
        if (!file.exists())
            return std::nullopt;
        const QDateTime modified = QFileInfo(file).lastModified();
        // A list exactly maxAgeMs old still counts; one dated in the future has a negative age and
        // counts too.
        if (!modified.isValid() || nowMs - modified.toMSecsSinceEpoch() > maxAgeMs)
            return std::nullopt;
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (value.is_discarded())
            return std::nullopt;
        return value;
    };
    auto pending = runOffLoop(std::move(read));
    co_return co_await std::move(pending);
}

QCoro::Task<> ListCache::writeListCache(QString key, std::shared_ptr<const Json> list)
{
    const QString path = filePathFor(key);
    if (path.isEmpty() || !list)
        co_return;
    auto write = [path, list]() {
        try {
            // Invalid UTF-8 in a string is replaced, where the default handler would throw and
            // lose the whole list.
            const std::string text = list->dump(-1, ' ', false, Json::error_handler_t::replace);
            // Written to a temporary file that commit() renames, so a reader never meets half a
            // list.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return;
            if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
                file.cancelWriting();
                return;
            }
            file.commit();
        } catch (...) {
            // A cache that cannot be written is a cache miss next time, nothing more.
        }
    };
    auto pending = runOffLoop(std::move(write));
    co_await std::move(pending);
}

QCoro::Task<> ListCache::clear()
{
    const QString dir = catalogCacheDir();
    if (dir.isEmpty())
        co_return;
    auto empty = [dir]() {
        QDir(dir).removeRecursively();
        // The folder must exist again, because catalogCacheDir() returns the remembered path
        // without another mkpath.
        QDir().mkpath(dir);
    };
    auto pending = runOffLoop(std::move(empty));
    co_await std::move(pending);
}
