#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <memory>
#include <optional>

class ArtworkDiskCache;
class HttpClient;

// Fetches the bytes of a picture. Throws AppException when there is no picture (HTTP error, no answer).
class ArtworkLoader
{
public:
    virtual ~ArtworkLoader() = default;
    virtual QCoro::Task<QByteArray> fetch(QUrl url) = 0;
    // The fetched bytes were no picture: a cached copy must not be served again.
    virtual void forget(const QUrl& url) { Q_UNUSED(url); }
    // The bytes an earlier fetch kept, when they are at hand without a request; none otherwise. Any thread: pictures
    // prepared ahead of a screen are read on the thread pool.
    virtual std::optional<QByteArray> stored(const QUrl& url)
    {
        Q_UNUSED(url);
        return std::nullopt;
    }
};

// Fetches through the app's HttpClient, which must outlive it, and, when given a folder, keeps the bytes in a
// disk cache there. The files are written in the global thread pool, away from the event loop (each is flushed to
// the disk); the program waits for that pool before it ends.
//
//     ArtworkImage::setLoader(std::make_shared<HttpArtworkLoader>(services.http()));
class HttpArtworkLoader : public ArtworkLoader
{
public:
    explicit HttpArtworkLoader(HttpClient& client, const QString& diskCacheFolder = {});
    ~HttpArtworkLoader() override;

    QCoro::Task<QByteArray> fetch(QUrl url) override;
    void forget(const QUrl& url) override;
    std::optional<QByteArray> stored(const QUrl& url) override;

    // The disk cache, or null without a folder.
    ArtworkDiskCache* diskCache() const { return m_diskCache.get(); }

private:
    HttpClient& m_client;
    // Shared with the writes that are still under way in the thread pool.
    std::shared_ptr<ArtworkDiskCache> m_diskCache;
};
