#pragma once

#include "core/ui/ArtworkLoader.h"

#include <QStringList>

// Artwork for screen tests without any network: a URL whose path holds "poster" gets a painted picture (a
// colour from the URL and the file name written on it); every other URL fails as a missing picture does.
// Install it with ArtworkImage::setLoader for the test's life; it records what was asked.
class PaintedArtworkLoader : public ArtworkLoader
{
public:
    QCoro::Task<QByteArray> fetch(QUrl url) override;

    QStringList asked;
};
