/*
 * Checks and parses M3U playlists: readM3uFile maps or reads a local file, drops its byte-order
 * mark, verifies the encoding and hands the bytes to parseM3uPlaylist, which tests for the header,
 * parses, and refuses an empty result.
 */
#include "core/sources/M3uFile.h"

#include "core/sources/M3uParser.h"
#include "platform/AppException.h"

#include <QFile>

namespace {

const QByteArrayView utf8ByteOrderMark("\xEF\xBB\xBF");

} // namespace

M3uEntryList parseM3uPlaylist(QByteArrayView bytes, TextEncoding encoding)
{
    if (!looksLikeM3u(bytes, encoding))
        throw AppException(QStringLiteral("Not a valid M3U playlist"));
    M3uEntryList entries = parseM3u(bytes, encoding);
    if (entries.isEmpty())
        throw AppException(QStringLiteral("Playlist contains no channels"));
    return entries;
}

M3uEntryList readM3uFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(file.errorString());
    // Files that cannot be mapped (empty ones, pipes, some file systems) are read instead.
    const qint64 size = file.size();
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    // Declared beside bytes, not inside the branch: bytes may be a view into it, and both must
    // last until the parse ends.
    QByteArray read;
    QByteArrayView bytes;
    if (mapped) {
        bytes = QByteArrayView(mapped, size);
    } else {
        read = file.readAll();
        // readAll returns whatever it got before a failure, so error() is what tells a broken read
        // from a short or empty file.
        if (file.error() != QFileDevice::NoError)
            throw AppException(file.errorString());
        bytes = read;
    }
    if (bytes.startsWith(utf8ByteOrderMark))
        bytes = bytes.sliced(utf8ByteOrderMark.size());
    if (!isValidUtf8(bytes))
        throw AppException(QStringLiteral("Failed to decode data using encoding 'utf-8'"));
    // The entries own their texts; the mapping goes with the file.
    return parseM3uPlaylist(bytes, TextEncoding::utf8);
}
