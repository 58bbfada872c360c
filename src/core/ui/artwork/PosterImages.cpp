/*
 * Serves scaled pixmaps to painting code without making it wait. A request looks first in the
 * scaled pixmaps, then in the shared cache of decoded images, and only then starts a load and
 * returns null. When the load ends, its callback updates the loading and failed sets and emits
 * ready(), upon which a repaint finds the image.
 */
#include "core/ui/artwork/PosterImages.h"

#include "core/ui/artwork/ArtworkCache.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/artwork/ArtworkLoader.h"
#include "core/ui/artwork/ImageSignature.h"
#include "platform/Spawn.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

namespace {

// Takes the URL by value, since the coroutine outlives the call that started it.
QCoro::Task<> load(QString url, std::function<void(const QString&, bool)> done)
{
    // Held here so that the loader survives the wait even if another one is set meanwhile.
    std::shared_ptr<ArtworkLoader> source = ArtworkImage::loader();
    QImage image;
    if (source) {
        try {
            QCoro::Task<QByteArray> fetching = source->fetch(QUrl(url));
            const QByteArray bytes = co_await std::move(fetching);
            image = decodeImage(bytes, PosterImages::decodeWidth);
            if (image.isNull())
                source->forget(QUrl(url));
        } catch (const std::exception&) {
            // A missing poster shows the placeholder; not worth a log line.
        }
    }
    // Must come before done(): that leads to ready(), and a repaint looks the image up under this
    // same key.
    if (!image.isNull())
        ArtworkCache::shared().insert(ArtworkCache::keyFor(url, PosterImages::decodeWidth), image);
    done(url, !image.isNull());
}

} // namespace

PosterImages::PosterImages(QObject* parent)
    : QObject(parent)
{
}

QPixmap PosterImages::poster(const QString& url, QSize size)
{
    if (size.isEmpty())
        return {};
    // Scales until both sides are covered, then cuts the middle out: a 480x640 image for 200x300
    // becomes 225x300 and loses 12 pixels on the left and 13 on the right.
    return scaled(url, QStringLiteral("%1x%2|").arg(size.width()).arg(size.height()), [size](const QImage& image) {
        const QImage filled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        return filled.copy(
            (filled.width() - size.width()) / 2, (filled.height() - size.height()) / 2, size.width(), size.height());
    });
}

QPixmap PosterImages::logo(const QString& url, int side)
{
    if (side <= 0)
        return {};
    // The "fit" prefix keeps a logo's key apart from a poster's for the same URL.
    return scaled(url, QStringLiteral("fit%1|").arg(side), [side](const QImage& image) {
        return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
}

QPixmap PosterImages::scaled(
    const QString& url, const QString& sizeKey, const std::function<QImage(const QImage&)>& scale)
{
    // A failed URL stays in m_failed as long as this object lives, so repaints do not request it
    // over and over.
    if (url.isEmpty() || m_failed.contains(url))
        return {};
    const QString key = sizeKey + url;
    if (const auto found = m_scaled.constFind(key); found != m_scaled.constEnd())
        return *found;
    const QImage image = ArtworkCache::shared().find(ArtworkCache::keyFor(url, decodeWidth));
    if (image.isNull()) {
        fetch(url);
        return {};
    }
    const QPixmap pixmap = QPixmap::fromImage(scale(image));
    // A grid scrolled through thousands of posters keeps only the recent ones.
    if (m_scaled.size() > 600)
        m_scaled.clear();
    // Inserted after the size check, so the hash holds 601 entries at most before it is emptied
    // whole.
    m_scaled.insert(key, pixmap);
    return pixmap;
}

void PosterImages::fetch(const QString& url)
{
    if (m_loading.contains(url))
        return;
    // Marked before load() is called: with no loader set, load() runs to its end at once, and the
    // callback's remove would otherwise come before this insert.
    m_loading.insert(url);
    QPointer<PosterImages> self(this);
    spawn(load(url,
              [self](const QString& loaded, bool ok) {
                  if (!self)
                      return;
                  // Both sets are settled before ready() goes out, so a view that repaints in its
                  // slot neither sees the URL as loading nor starts it again.
                  self->m_loading.remove(loaded);
                  if (!ok)
                      self->m_failed.insert(loaded);
                  Q_EMIT self->ready(loaded);
              }),
        QStringLiteral("artwork"));
}
