/*
 * Downloads the bytes of a picture over HTTP or HTTPS in a coroutine, through one network manager
 * per loader and, when a folder is given, a disk cache. A fetch checks the scheme, waits for the
 * reply without blocking the event loop, then checks status and size, so the caller gets a whole
 * body or an exception. The loader must outlive its pending fetches, since their replies are
 * children of its manager.
 */
#include "core/ui/ArtworkLoader.h"

#include "platform/AppException.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>

namespace {
constexpr qint64 kDiskCacheBytes = 200LL * 1024 * 1024;
constexpr int kTimeoutMs = 30000;
// A poster is a few hundred kilobytes; anything far larger is not artwork.
constexpr qint64 kMaxImageBytes = 32LL * 1024 * 1024;
} // namespace

NetworkArtworkLoader::NetworkArtworkLoader(const QString& diskCacheFolder)
    : m_manager(std::make_unique<QNetworkAccessManager>())
{
    if (!diskCacheFolder.isEmpty()) {
        auto* cache = new QNetworkDiskCache(m_manager.get());
        cache->setCacheDirectory(diskCacheFolder);
        cache->setMaximumCacheSize(kDiskCacheBytes);
        // The manager owns the cache, so nothing here deletes it.
        m_manager->setCache(cache);
    }
}

NetworkArtworkLoader::~NetworkArtworkLoader() = default;

QCoro::Task<QByteArray> NetworkArtworkLoader::fetch(QUrl url)
{
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw AppException(QStringLiteral("Image address not supported"));
    QNetworkRequest request(url);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A cached copy is used even when it has expired, so known pictures need no request.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(kTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(m_manager->get(request));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reply's own error text holds the whole URL (credentials included), so only codes are reported.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        throw AppException(QStringLiteral("Image not loaded (network error %1)").arg(int(reply->error())));
    // A 404 also sets the reply's error, but its status is not 0, so it passes the check above and
    // is reported here as HTTP 404.
    if (status < 200 || status >= 300)
        throw AppException(QStringLiteral("Image not loaded (HTTP %1)").arg(status));
    if (reply->bytesAvailable() > kMaxImageBytes)
        throw AppException(QStringLiteral("Image too large"));
    co_return reply->readAll();
}
