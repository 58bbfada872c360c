#pragma once

#include "core/records/fields/JsonRead.h"

#include <QList>
#include <QString>

#include <optional>

struct Episode
{
    QString id;
    qint64 episodeNum = 0;
    QString title;
    QString containerExtension = QStringLiteral("mp4");
    QString plot;
    QString duration;

    // Nothing when the value is not an object (the caller drops it); throws JsonReadError on a value of the
    // wrong type, an "info" that is neither an object nor empty ("[]") included. "episode_num" may be quoted
    // digits and "title" a number.
    static std::optional<Episode> fromJson(const Json& value);

    friend bool operator==(const Episode&, const Episode&) = default;
};

using EpisodeList = QList<Episode>;

// One season of a series, labelled as it is shown ("Season 1").
struct SeasonEpisodes
{
    QString label;
    EpisodeList episodes;

    friend bool operator==(const SeasonEpisodes&, const SeasonEpisodes&) = default;
};

// The seasons of a series in the order the source gave them.
using SeriesSeasons = QList<SeasonEpisodes>;
