/*
 * Answers a painting view at once from what is in memory and fills the gaps in the background. A
 * request tries the pixmaps scaled here, then the shared decoded images, and only then starts a
 * fetch and returns a null pixmap. When the fetch ends, ready makes the view ask again, and that
 * second request finds the image in the shared cache. A URL that failed is remembered and not
 * tried again by this object.
 */
#include "shell/ui/ChannelLogos.h"

#include "core/ui/ArtworkCache.h"
#include "core/ui/ArtworkImage.h"
#include "core/ui/ArtworkLoader.h"
#include "platform/Spawn.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

namespace {

QImage decodeLogo(const QByteArray& bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Only wider logos are shrunk, keeping their shape: 1920 x 1080 becomes 480 x 270. The minimum
    // of 1 keeps a very flat picture from rounding to no height, as 5000 x 5 would.
    if (size.isValid() && size.width() > width)
        reader.setScaledSize(QSize(width, qMax(1, size.height() * width / size.width())));
    return reader.read();
}

QCoro::Task<> load(QPointer<ChannelLogos> owner, QString url, std::function<void(const QString&, bool)> done)
{
    std::shared_ptr<ArtworkLoader> source = ArtworkImage::loader();
    QImage image;
    try {
        auto fetching = source->fetch(QUrl(url));
        const QByteArray bytes = co_await std::move(fetching);
        image = decodeLogo(bytes, ChannelLogos::decodeWidth);
        if (image.isNull())
            source->forget(QUrl(url));
    } catch (const std::exception&) {
        // A missing logo shows the TV icon; not worth a log line.
    }
    // The image is cached even when the owner has gone, so the finished work still serves other
    // users of the shared cache.
    if (!image.isNull())
        ArtworkCache::shared().insert(ArtworkCache::keyFor(url, ChannelLogos::decodeWidth), image);
    if (owner)
        done(url, !image.isNull());
}

} // namespace

ChannelLogos::ChannelLogos(QObject* parent)
    : QObject(parent)
{
}

QPixmap ChannelLogos::logo(const QString& url, int side)
{
    if (url.isEmpty() || m_failed.contains(url))
        return {};
    // The side is part of the key because one logo may be drawn at several sizes, each with its
    // own pixmap.
    const QString key = QString::number(side) + QLatin1Char('|') + url;
    if (const auto found = m_scaled.constFind(key); found != m_scaled.constEnd())
        return *found;
    const QImage image = ArtworkCache::shared().find(ArtworkCache::keyFor(url, decodeWidth));
    if (image.isNull()) {
        fetch(url);
        return {};
    }
    const QPixmap scaled
        = QPixmap::fromImage(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_scaled.insert(key, scaled);
    return scaled;
}

void ChannelLogos::fetch(const QString& url)
{
    // Views ask on every repaint, so a URL already on its way must not start a second fetch.
    if (m_loading.contains(url))
        return;
    m_loading.insert(url);
    QPointer<ChannelLogos> self(this);
    spawn(load(self, url,
               [self](const QString& loaded, bool ok) {
                   if (!self)
                       return;
                   // Cleared before ready is emitted, so that a view asking again from its slot
                   // can start a new fetch if the image has already left the shared cache.
                   self->m_loading.remove(loaded);
                   if (!ok)
                       self->m_failed.insert(loaded);
                   // Emitted after a failure too, so that views can paint their substitute.
                   Q_EMIT self->ready(loaded);
               }),
          QStringLiteral("artwork"));
}
