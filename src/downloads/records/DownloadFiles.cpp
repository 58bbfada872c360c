/*
 * Derives the side files of a download from its final path and judges content by header or by
 * first bytes. Nothing is cached: each call looks at the disk again, so results follow what a
 * transfer has just written.
 */
#include "downloads/records/DownloadFiles.h"

#include <QFile>
#include <QFileInfo>

namespace DownloadFiles {

QString partPath(const QString& finalPath)
{
    return finalPath + QStringLiteral(".part");
}

QString segmentedMarkerPath(const QString& finalPath)
{
    return partPath(finalPath) + QStringLiteral(".segmented");
}

void deleteDownloadFiles(const QString& finalPath)
{
    QFile::remove(finalPath);
    QFile::remove(partPath(finalPath));
    QFile::remove(segmentedMarkerPath(finalPath));
}

qint64 fileLength(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

MediaHead inspectHead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return MediaHead::unreadable;
    }
    const QByteArray head = file.read(16);
    // A short read can mean a small file or a failed one; only the error state tells them apart.
    if (file.error() != QFileDevice::NoError) {
        return MediaHead::unreadable;
    }
    // Counted before trimming, so leading blanks count towards the eight bytes.
    if (head.size() < 8) {
        return MediaHead::notMedia;
    }
    // One character per byte, as the bytes of a text page would read.
    const QByteArray trimmed = head.trimmed();
    if (trimmed.startsWith('<') || trimmed.startsWith('{') || trimmed.startsWith("#EXTM3U")
        || trimmed.toLower().startsWith("<!doctype")) {
        return MediaHead::notMedia;
    }
    return MediaHead::media;
}

bool looksLikeMedia(const QString& path)
{
    return inspectHead(path) == MediaHead::media;
}

bool isRejectedContentType(const std::optional<QByteArray>& contentType)
{
    if (!contentType) {
        return false;
    }
    const QByteArray type = contentType->toLower();
    // Searches within the value because parameters may follow the type, as in "text/html;
    // charset=utf-8". A missing header was accepted above.
    for (const char* text : { "text/html", "application/json", "text/plain", "application/xml", "text/xml" }) {
        if (type.contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace DownloadFiles
