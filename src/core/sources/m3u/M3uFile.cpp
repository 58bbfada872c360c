#include "core/sources/m3u/M3uFile.h"

#include "core/sources/m3u/M3uParser.h"
#include "platform/AppException.h"

#include <QFile>

#include <cstring>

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

M3uEntryList readM3uFile(const QString& path, qsizetype bufferBytes, const M3uPieces& pieces)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw AppException(file.errorString());
    M3uLineReader reader(TextEncoding::utf8, file.size(), pieces);
    // One buffer, reused for every run of lines: a fresh copy of a playlist of tens of megabytes costs more in
    // first touches of its pages than the parse itself. The file is read, not mapped: a mapped file that another
    // program truncates meanwhile stops the process (SIGBUS) at the first access past its new end, whereas a read
    // simply ends there.
    QByteArray buffer(qMax<qsizetype>(bufferBytes, 1), Qt::Uninitialized);
    qsizetype held = 0; // the start of a line whose end is not read yet
    bool atStart = true;
    while (true) {
        if (held == buffer.size())
            buffer.resize(buffer.size() * 2); // a line longer than the buffer
        const qint64 got = file.read(buffer.data() + held, buffer.size() - held);
        if (got < 0)
            throw AppException(file.errorString());
        const bool atEnd = got == 0;
        held += qsizetype(got);
        const qsizetype end = atEnd ? held : QByteArrayView(buffer.constData(), held).lastIndexOf('\n') + 1;
        if (end > 0 || atEnd) {
            QByteArrayView lines(buffer.constData(), end);
            if (atStart && lines.startsWith(utf8ByteOrderMark))
                lines = lines.sliced(utf8ByteOrderMark.size());
            atStart = false;
            // A line feed is never part of a longer UTF-8 sequence, so runs of whole lines are checked apart.
            if (!reader.addUtf8Lines(lines))
                throw AppException(QStringLiteral("Failed to decode data using encoding 'utf-8'"));
            held -= end;
            std::memmove(buffer.data(), buffer.constData() + end, size_t(held));
        }
        if (atEnd)
            break;
    }
    if (reader.header() != M3uLineReader::Header::found)
        throw AppException(QStringLiteral("Not a valid M3U playlist"));
    M3uEntryList entries = reader.takeEntries();
    if (entries.isEmpty())
        throw AppException(QStringLiteral("Playlist contains no channels"));
    return entries;
}
