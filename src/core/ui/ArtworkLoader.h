#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

// Fetches the bytes of a picture. Throws AppException when there is no picture (HTTP error, no answer).
class ArtworkLoader
{
public:
    virtual ~ArtworkLoader() = default;
    virtual QCoro::Task<QByteArray> fetch(QUrl url) = 0;
};

// Fetches over HTTP with its own network access manager and, when given a folder, a disk cache there.
// The app's HttpClient takes over once every screen shares it.
class NetworkArtworkLoader : public ArtworkLoader
{
public:
    explicit NetworkArtworkLoader(const QString& diskCacheFolder = {});
    ~NetworkArtworkLoader() override;

    QCoro::Task<QByteArray> fetch(QUrl url) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
