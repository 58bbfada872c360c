/*
 * Gets a picture's bytes from the disk cache when it holds them and over HTTP otherwise. A
 * download goes back to the caller at once, while a pool thread checks the same bytes and writes
 * them to the cache for the next fetch() or stored(). forget() drops an entry again. Without a
 * folder the cache pointer stays null, so each fetch() is a request.
 */
#include "core/ui/artwork/ArtworkLoader.h"

#include "core/ui/artwork/ArtworkDiskCache.h"
#include "core/ui/artwork/ImageSignature.h"
#include "platform/AppException.h"
#include "platform/http/HttpClient.h"

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>

namespace {
constexpr std::chrono::milliseconds kTimeout { 30000 };
} // namespace

HttpArtworkLoader::HttpArtworkLoader(HttpClient& client, const QString& diskCacheFolder)
    : m_client(client)
{
    if (!diskCacheFolder.isEmpty())
        m_diskCache = std::make_shared<ArtworkDiskCache>(diskCacheFolder);
}

HttpArtworkLoader::~HttpArtworkLoader() = default;

QCoro::Task<QByteArray> HttpArtworkLoader::fetch(QUrl url)
{
    // In a coroutine this throw reaches the caller at its co_await, not at the call.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw AppException(QStringLiteral("Image address not supported"));
    if (m_diskCache) {
        if (std::optional<QByteArray> cached = m_diskCache->read(url))
            co_return *cached;
    }
    QCoro::Task<HttpResponse> request = m_client.get(url, {}, kTimeout);
    const HttpResponse response = co_await std::move(request);
    // Thrown before the cache step, so the body of a 404 is not kept.
    if (response.status < 200 || response.status >= 300)
        throw AppException(QStringLiteral("Image not loaded (HTTP %1)").arg(response.status));
    if (m_diskCache) {
        // Captures the cache's shared pointer and not this, so the write can finish after the
        // loader is gone.
        QThreadPool::globalInstance()->start([cache = m_diskCache, url, body = response.body] {
            // Bytes that do not even start as a picture are not kept (the image that asked drops them meanwhile).
            QBuffer buffer;
            buffer.setData(body);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            readImageAsItsFormat(reader, body);
            // The size is asked for without decoding the pixels; an HTML page sent with status 200
            // has none and is not written.
            if (reader.size().isValid())
                cache->write(url, body);
        });
    }
    co_return response.body;
}

std::optional<QByteArray> HttpArtworkLoader::stored(const QUrl& url)
{
    if (!m_diskCache || !url.isValid()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    return m_diskCache->read(url);
}

void HttpArtworkLoader::forget(const QUrl& url)
{
    if (m_diskCache)
        m_diskCache->remove(url);
}
