/*
 * Stores each picture as a file and keeps a running total of their sizes to hold the folder within
 * its budget. The total is counted from the folder on first need, then adjusted by each write and
 * removal. Reads refresh a file's modification time, and pruning deletes by that time, oldest
 * first. The mutex guards the total and the changes to the folder, while reads go without it.
 */
#include "core/ui/artwork/ArtworkDiskCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

ArtworkDiskCache::ArtworkDiskCache(QString folder, qint64 maxBytes)
    : m_folder(std::move(folder))
    , m_maxBytes(maxBytes)
{
}

std::optional<QByteArray> ArtworkDiskCache::read(const QUrl& url)
{
    // No lock: a file is only ever replaced whole (renamed into place) or removed, and several pictures are read at
    // once while a screen is made.
    QFile file(fileFor(url));
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    file.close();
    // Keeps the order of use for pruning.
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return bytes;
}

void ArtworkDiskCache::write(const QUrl& url, const QByteArray& bytes)
{
    const QMutexLocker lock(&m_mutex);
    // Bytes over the whole budget are refused before anything is touched, so a file already stored
    // for the URL stays.
    if (bytes.size() > m_maxBytes || !QDir().mkpath(m_folder))
        return;
    // The total must include the old file before its size is subtracted below: replacing 300 bytes
    // with 500 adds 200.
    scan();
    const QString path = fileFor(url);
    const qint64 previous = QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it on commit, so a failure leaves the old
    // file and the total unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return;
    m_usedBytes += bytes.size() - previous;
    if (m_usedBytes > m_maxBytes)
        prune();
}

void ArtworkDiskCache::remove(const QUrl& url)
{
    const QMutexLocker lock(&m_mutex);
    const QFileInfo info(fileFor(url));
    if (!info.exists())
        return;
    const qint64 size = info.size();
    // A negative total means not counted yet; the later scan won't see the removed file, so there
    // is nothing to subtract.
    if (QFile::remove(info.filePath()) && m_usedBytes >= 0)
        m_usedBytes -= size;
}

void ArtworkDiskCache::clear()
{
    const QMutexLocker lock(&m_mutex);
    QDir(m_folder).removeRecursively();
    m_usedBytes = 0;
}

qint64 ArtworkDiskCache::usedBytes()
{
    const QMutexLocker lock(&m_mutex);
    scan();
    return m_usedBytes;
}

QString ArtworkDiskCache::fileFor(const QUrl& url) const
{
    const QByteArray digest = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex();
    return QDir(m_folder).filePath(QString::fromLatin1(digest));
}

// Called with the mutex held, like prune(); returns at once when the total is known.
void ArtworkDiskCache::scan()
{
    if (m_usedBytes >= 0)
        return;
    m_usedBytes = 0;
    for (const QFileInfo& info : QDir(m_folder).entryInfoList(QDir::Files))
        m_usedBytes += info.size();
}

void ArtworkDiskCache::prune()
{
    // Down to 80 % of the budget, so that the next pictures do not prune again at once.
    QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files);
    std::sort(files.begin(), files.end(),
        [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    qint64 used = 0;
    for (const QFileInfo& info : files)
        used += info.size();
    // A budget of 200 MiB gives a target of 160 MiB.
    const qint64 target = m_maxBytes / 5 * 4;
    for (const QFileInfo& info : files) {
        if (used <= target)
            break;
        if (QFile::remove(info.filePath()))
            used -= info.size();
    }
    // The total is replaced by this fresh count, in which files that could not be removed still
    // figure.
    m_usedBytes = used;
}
