/*
 * Keeps decoded images in a QCache whose costs are KiB, converting to and from bytes at the edges.
 */
#include "core/ui/artwork/ArtworkCache.h"

namespace {
qsizetype costOf(const QImage& image)
{
    // Rounds up, so 1025 bytes cost 2, and even a null image costs 1.
    return std::max<qsizetype>(1, (image.sizeInBytes() + 1023) / 1024);
}
} // namespace

ArtworkCache& ArtworkCache::shared()
{
    static ArtworkCache cache;
    return cache;
}

ArtworkCache::ArtworkCache(qint64 maxBytes)
{
    setMaxBytes(maxBytes);
}

QString ArtworkCache::keyFor(const QString& url, int decodeWidth)
{
    return QString::number(decodeWidth) + QLatin1Char('|') + url;
}

QImage ArtworkCache::find(const QString& key) const
{
    const QImage* image = m_images.object(key);
    // The lookup also marks the entry as recently used; the returned copy shares its pixels.
    return image ? *image : QImage();
}

void ArtworkCache::insert(const QString& key, const QImage& image)
{
    // QCache owns the new image and deletes it, at once if it exceeds the budget.
    m_images.insert(key, new QImage(image), costOf(image));
}

void ArtworkCache::clear()
{
    m_images.clear();
}

void ArtworkCache::setMaxBytes(qint64 maxBytes)
{
    // Rounds down: 1500 bytes become a budget of 1 KiB.
    m_images.setMaxCost(static_cast<qsizetype>(maxBytes / 1024));
}

qint64 ArtworkCache::maxBytes() const
{
    return static_cast<qint64>(m_images.maxCost()) * 1024;
}

qint64 ArtworkCache::usedBytes() const
{
    return static_cast<qint64>(m_images.totalCost()) * 1024;
}

int ArtworkCache::count() const
{
    return static_cast<int>(m_images.count());
}
