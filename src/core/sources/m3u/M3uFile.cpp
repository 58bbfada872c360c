#include "core/sources/m3u/M3uFile.h"

#include "core/sources/m3u/M3uParser.h"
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

M3uEntryList readM3uFile(const QString& path, qsizetype bufferBytes, int threads)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw AppException(file.errorString());
    const qint64 pieceBytes = qMax<qint64>(bufferBytes, 1);
    const qint64 size = file.size();
    const size_t count = size_t(qMax<qint64>((size + pieceBytes - 1) / pieceBytes, 1));
    // Each piece from a file of its own: a shared one would have to be read in turns. The file is read, not
    // mapped: a mapped file that another program truncates meanwhile stops the process (SIGBUS) at the first
    // access past its new end, whereas a read simply ends there.
    const auto fetch = [&](size_t i, QByteArray& buffer) -> QByteArrayView {
        QFile part(path);
        if (!part.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw AppException(part.errorString());
        const qint64 begin = qint64(i) * pieceBytes;
        const qint64 from = i == 0 ? 0 : begin - 1; // the byte before tells whether a line begins at begin
        if (!part.seek(from))
            throw AppException(part.errorString());
        // Reads up to want bytes more into the buffer after held; how many came (fewer at the file's end).
        qsizetype held = 0;
        const auto readMore = [&](qsizetype want) {
            if (buffer.size() < held + want)
                buffer.resize(held + want);
            qsizetype got = 0;
            while (got < want) {
                const qint64 now = part.read(buffer.data() + held + got, want - got);
                if (now < 0)
                    throw AppException(part.errorString());
                if (now == 0)
                    break;
                got += qsizetype(now);
            }
            held += got;
            return got;
        };
        const qsizetype length = qsizetype(begin + pieceBytes - from);
        const bool whole = readMore(length) == length;
        qsizetype start = 0;
        if (i > 0) {
            const qsizetype lineFeed = QByteArrayView(buffer.constData(), held).indexOf('\n');
            if (lineFeed < 0 || lineFeed + 1 >= length)
                return {}; // no line begins in the piece's bytes
            start = lineFeed + 1;
        }
        // The last line runs on to its line feed, past the piece's end.
        qsizetype end = held;
        if (whole && buffer[held - 1] != '\n') {
            while (true) {
                const qsizetype searched = held;
                const qsizetype got = readMore(64 * 1024);
                const qsizetype lineFeed = QByteArrayView(buffer.constData(), held).indexOf('\n', searched);
                if (lineFeed >= 0) {
                    end = lineFeed + 1;
                    break;
                }
                if (got == 0) {
                    end = held;
                    break;
                }
            }
        }
        QByteArrayView lines(buffer.constData() + start, end - start);
        if (i == 0 && lines.startsWith(utf8ByteOrderMark))
            lines = lines.sliced(utf8ByteOrderMark.size());
        return lines;
    };
    M3uPiecesRead read = readM3uPieces(count, threads, fetch);
    if (!read.validUtf8)
        throw AppException(QStringLiteral("Failed to decode data using encoding 'utf-8'"));
    if (read.header != M3uLineReader::Header::found)
        throw AppException(QStringLiteral("Not a valid M3U playlist"));
    if (read.entries.isEmpty())
        throw AppException(QStringLiteral("Playlist contains no channels"));
    return std::move(read.entries);
}
