#pragma once

#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/artwork/ArtworkLoader.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QStringList>

#include <memory>

// The PNG file of a picture of one colour, as a provider or the disk cache would hold it.
QByteArray solidPng(QSize size, QColor color);

// Artwork for screen tests without any network: a URL whose path holds "poster" gets a painted picture (a
// colour from the URL and the file name written on it); every other URL fails as a missing picture does.
// PaintedArtwork installs one for its own life; the loader records what was asked.
class PaintedArtworkLoader : public ArtworkLoader
{
public:
    QCoro::Task<QByteArray> fetch(QUrl url) override;

    QStringList asked;
};

// A painted loader installed as every picture's source while this lives: a member of a screen test's object.
class PaintedArtwork
{
public:
    PaintedArtwork() { ArtworkImage::setLoader(m_loader); }
    ~PaintedArtwork() { ArtworkImage::setLoader(nullptr); }
    PaintedArtwork(const PaintedArtwork&) = delete;
    PaintedArtwork& operator=(const PaintedArtwork&) = delete;

    PaintedArtworkLoader* operator->() const { return m_loader.get(); }

private:
    std::shared_ptr<PaintedArtworkLoader> m_loader = std::make_shared<PaintedArtworkLoader>();
};
