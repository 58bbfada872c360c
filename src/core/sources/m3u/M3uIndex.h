#pragma once

#include "core/sources/m3u/M3uEntry.h"

#include <QList>
#include <QString>

// One entry taken as an episode of a show.
struct M3uEpisodeRef
{
    qint64 entryIndex = 0;
    int season = 0;
    int episode = 0;
    QString title; // the entry's full title
    QString extension;

    friend bool operator==(const M3uEpisodeRef&, const M3uEpisodeRef&) = default;
};

// The episodes of one show; its id (the show's seriesId) is the entry index of its first episode.
struct M3uSeriesGroup
{
    qint64 id = 0;
    QString name;
    QString logo; // the first episode's
    QString group; // the first episode's group title
    QList<M3uEpisodeRef> episodes;

    friend bool operator==(const M3uSeriesGroup&, const M3uSeriesGroup&) = default;
};

// The entries of a playlist sorted by kind, with episodes grouped by show, built in one walk over the entries.
struct M3uIndex
{
    QList<qint64> liveEntryIndexes; // playlist order
    QList<qint64> movieEntryIndexes; // playlist order
    QList<M3uSeriesGroup> seriesGroups; // order of first appearance

    static M3uIndex build(const M3uEntryList& entries);

    // The show of a series title: the text before its season-and-episode mark without trailing dashes, colons
    // and blanks; the whole title when that leaves nothing.
    static QString showName(const QString& title, const std::optional<EpisodeMark>& mark);
};
