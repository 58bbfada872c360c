#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <optional>

// The artwork's bytes on disk, one file per URL (named by the SHA-1 of the URL, so no credentials of a URL
// appear in a file name), within a byte budget: past it the files least recently used go first. Safe to use from
// several threads at once: the app writes from the thread pool while the event loop reads.
class ArtworkDiskCache
{
public:
    static constexpr qint64 defaultMaxBytes = 200LL * 1024 * 1024;

    explicit ArtworkDiskCache(QString folder, qint64 maxBytes = defaultMaxBytes);

    std::optional<QByteArray> read(const QUrl& url);
    // Failures to write only cost a later download again.
    void write(const QUrl& url, const QByteArray& bytes);
    void remove(const QUrl& url);
    void clear();
    qint64 usedBytes();

private:
    QString fileFor(const QUrl& url) const;
    void scan();
    void prune();

    QMutex m_mutex;
    QString m_folder;
    qint64 m_maxBytes;
    qint64 m_usedBytes = -1; // not scanned yet
};
