#include "core/sources/ListCache.h"

#include "platform/BoundedJson.h"
#include "platform/Clock.h"
#include "platform/OffLoop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Nothing of the cache may be touched once the write is under way: the cache can be gone when it ends.
void writeAtomically(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

// There, and written at most maxAgeMs ago; a file modified in the future counts as fresh.
bool isFresh(const QFile& file, qint64 nowMs)
{
    if (!file.exists())
        return false;
    const QDateTime modified = QFileInfo(file).lastModified();
    return modified.isValid() && nowMs - modified.toMSecsSinceEpoch() <= ListCache::maxAgeMs;
}

} // namespace

ListCache::ListCache(QString appCacheFolder, Clock& clock)
    : m_appCacheFolder(std::move(appCacheFolder))
    , m_clock(clock)
{
}

QString ListCache::catalogCacheDir()
{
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
    auto reading = readListCacheText(std::move(key));
    std::optional<QByteArray> bytes = co_await std::move(reading);
    if (!bytes)
        co_return std::nullopt;
    auto decode = [bytes = std::move(*bytes)]() -> std::optional<Json> {
        // A file written by an older version may hold a value too deep to handle safely: a miss, like bad JSON.
        return BoundedJson::tryParse(bytes);
    };
    auto decoding = runOffLoop(std::move(decode));
    co_return co_await std::move(decoding);
}

QCoro::Task<std::optional<QByteArray>> ListCache::readListCacheText(QString key)
{
    const QString path = filePathFor(key);
    if (path.isEmpty())
        co_return std::nullopt;
    const qint64 nowMs = m_clock.nowMs();
    auto read = [path, nowMs]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!isFresh(file, nowMs) || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    };
    auto pending = runOffLoop(std::move(read));
    co_return co_await std::move(pending);
}

QCoro::Task<std::optional<QString>> ListCache::freshListCacheFile(QString key)
{
    const QString path = filePathFor(key);
    if (path.isEmpty())
        co_return std::nullopt;
    const qint64 nowMs = m_clock.nowMs();
    auto check = [path, nowMs]() -> std::optional<QString> {
        QFile file(path);
        if (!isFresh(file, nowMs))
            return std::nullopt;
        return path;
    };
    auto pending = runOffLoop(std::move(check));
    co_return co_await std::move(pending);
}

QCoro::Task<> ListCache::writeListCache(QString key, std::shared_ptr<const Json> list)
{
    const QString path = filePathFor(key);
    if (path.isEmpty() || !list)
        co_return;
    auto write = [path, list]() {
        // Writing the text walks the value recursively; a value deeper than the bound would overflow the stack.
        if (!BoundedJson::isWithinDepth(*list))
            return;
        try {
            writeAtomically(
                path, QByteArray::fromStdString(list->dump(-1, ' ', false, Json::error_handler_t::replace)));
        } catch (...) {
            // A cache that cannot be written is a cache miss next time, nothing more.
        }
    };
    auto pending = runOffLoop(std::move(write));
    co_await std::move(pending);
}

QCoro::Task<> ListCache::writeListCacheText(QString key, QByteArray text)
{
    const QString path = filePathFor(key);
    if (path.isEmpty())
        co_return;
    auto write = [path, text = std::move(text)]() { writeAtomically(path, text); };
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
        QDir().mkpath(dir);
    };
    auto pending = runOffLoop(std::move(empty));
    co_await std::move(pending);
}
