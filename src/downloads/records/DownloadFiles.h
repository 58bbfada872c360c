#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The files of saved downloads: the folder, the part file beside each final file, the marker of a part file
// that a two-part transfer preallocated, and the checks that tell a media file from an error page.
namespace DownloadFiles {

// "<final>.part": what a transfer writes until every check has passed.
QString partPath(const QString& finalPath);
// "<final>.part.segmented": present while the part file was preallocated to its full length by a two-part
// transfer, so its length says nothing about the bytes received and recovery must not take it as progress.
QString segmentedMarkerPath(const QString& finalPath);

// Deletes the final file, the part file and the marker; missing or locked files are ignored.
void deleteDownloadFiles(const QString& finalPath);

// The length of a file, 0 when it does not exist.
qint64 fileLength(const QString& path);

// What the first bytes of a file say.
enum class MediaHead {
    media, // anything that is not text-like counts as media
    notMedia, // fewer than 8 bytes, or a head of "<", "{", "#EXTM3U" or "<!doctype" after blanks
    unreadable, // the file could not be opened or read: nothing is known
};
MediaHead inspectHead(const QString& path);
// True only for MediaHead::media.
bool looksLikeMedia(const QString& path);

// A content type that announces text (an error page, a JSON answer) rather than a video.
bool isRejectedContentType(const std::optional<QByteArray>& contentType);

} // namespace DownloadFiles
