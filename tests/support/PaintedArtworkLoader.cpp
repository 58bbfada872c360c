/*
 * Paints pictures in memory and hands them out as PNG bytes, so that callers decode them like
 * downloaded files.
 */
#include "PaintedArtworkLoader.h"

#include "platform/AppException.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

namespace {

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QByteArray solidPng(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return pngOf(image);
}

QCoro::Task<QByteArray> PaintedArtworkLoader::fetch(QUrl url)
{
    // Recorded before the check, so a URL that fails is listed too.
    asked.append(url.toString());
    if (!url.path().contains(QLatin1String("poster")))
        throw AppException(QStringLiteral("HTTP 404"));
    QImage image(240, 360, QImage::Format_RGB32);
    // The remainder keeps the hue within 0 to 359; the same URL gets the same colour throughout a
    // run.
    image.fill(QColor::fromHsv(int(qHash(url.toString()) % 360), 140, 150));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, url.fileName());
    // Drawing must be finished before the image is encoded.
    painter.end();
    co_return pngOf(image);
}
