/*
 * Recognises a picture by its leading bytes and decodes it with the matching Qt reader.
 * decodeImage() sets up the buffer and the reader, and readImageAsItsFormat() fixes the format
 * before the first question to the reader.
 */
#include "core/ui/artwork/ImageSignature.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

QByteArray imageFormatFromSignature(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    // RIFF is a container that WAV uses too: the name at offset 8, after a four-byte length, tells
    // WebP apart.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}

void readImageAsItsFormat(QImageReader& reader, const QByteArray& bytes)
{
    const QByteArray format = imageFormatFromSignature(bytes);
    if (format.isEmpty())
        return;
    reader.setFormat(format);
    // With the format known, a reader that still guesses would ask every plugin first all the same.
    reader.setAutoDetectImageFormat(false);
}

QImage decodeImage(const QByteArray& bytes, int decodeWidth)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    readImageAsItsFormat(reader, bytes);
    const QSize size = reader.size();
    if (decodeWidth > 0 && size.isValid() && size.width() > decodeWidth) {
        // 2000x3000 at width 480 gives 3000 * 480 / 2000 = 720. The 64-bit product cannot
        // overflow, and a 5000x5 strip, which would come to 0, keeps one row.
        const int height = std::max(1, static_cast<int>(qint64(size.height()) * decodeWidth / size.width()));
        reader.setScaledSize(QSize(decodeWidth, height));
    }
    return reader.read();
}
