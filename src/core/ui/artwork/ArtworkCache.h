#pragma once

#include <QCache>
#include <QImage>
#include <QString>

// The decoded-image memory cache shared by every ArtworkImage, within a byte budget (48 MiB by default, the
// program's image budget). Pictures are kept decoded at the width a screen asked for, keyed by URL and width.
// The root clears it on memory pressure.
class ArtworkCache
{
public:
    static constexpr qint64 defaultMaxBytes = 48LL * 1024 * 1024;

    static ArtworkCache& shared();

    explicit ArtworkCache(qint64 maxBytes = defaultMaxBytes);

    static QString keyFor(const QString& url, int decodeWidth);

    // A null image when not cached.
    QImage find(const QString& key) const;
    // A picture larger than the whole budget is not kept.
    void insert(const QString& key, const QImage& image);
    void clear();

    void setMaxBytes(qint64 maxBytes);
    qint64 maxBytes() const;
    qint64 usedBytes() const;
    int count() const;

private:
    // QCache counts in kibibytes: an int of bytes would overflow past 2 GiB and costs are ints.
    QCache<QString, QImage> m_images;
};
