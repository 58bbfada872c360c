#pragma once

#include "core/records/fields/JsonRead.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Series
{
    qint64 seriesId = 0; // from a provider always above 0 (ProviderItemId)
    QString name;
    QString cover;
    QString plot;
    QString cast;
    QString director;
    QString genre;
    QString releaseDate;
    QString rating;
    QString categoryId;
    QStringList backdropPaths;
    std::optional<QString> tmdbId;
    std::optional<QString> youtubeTrailer;

    // Throws JsonReadError on a value of the wrong type.
    static Series fromJson(const Json& object);

    friend bool operator==(const Series&, const Series&) = default;
};

using SeriesList = QList<Series>;
