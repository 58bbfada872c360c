#pragma once

#include "core/records/fields/JsonRead.h"

#include <QList>
#include <QString>

#include <optional>

// A video-on-demand item.
struct Movie
{
    qint64 streamId = 0; // from a provider always above 0 (ProviderItemId)
    QString name;
    QString icon;
    QString rating;
    QString categoryId;
    QString containerExtension = QStringLiteral("mp4");
    std::optional<QString> tmdbId;
    std::optional<QString> trailer;
    bool isAdult = false;
    bool multiAudio = false;
    bool hasSubtitles = false;

    // Throws JsonReadError on a value of the wrong type.
    static Movie fromJson(const Json& object);

    // Plain substring tests on the upper-cased name, as release names carry them.
    static bool nameSuggestsMultiAudio(const QString& name);
    static bool nameSuggestsSubtitles(const QString& name);
    // multiAudio and hasSubtitles from the name, as the two tests above give them (the name upper-cased once).
    void readTrackHintsFromName();

    friend bool operator==(const Movie&, const Movie&) = default;
};

using MovieList = QList<Movie>;
