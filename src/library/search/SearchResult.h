#pragma once

#include <QList>
#include <QString>

// Which kinds a search looks at: every kind, or one.
enum class SearchType { all, live, movies, series };

// One hit of a search: a live channel, a movie or a series.
struct SearchResult
{
    QString displayName; // the name after the name rules; what the list shows and what scoring compares
    QString label; // the second line: "Live", "Movie", "Movie · with <query>", or a series' genre ("Series")
    QString imageUrl; // "" when none
    SearchType type = SearchType::movies; // live, movies or series
    qint64 streamId = 0; // channel or movie; 0 for a series
    qint64 seriesId = 0; // series; 0 otherwise
    QString containerExtension = QStringLiteral("mp4");
    QString rawName; // the catalog's stored name of database movie and series hits; "" otherwise

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

using SearchResultList = QList<SearchResult>;

// What a search hands to its screen: the hits in the order to show, and the shortened query that found them
// ("" when the query as typed did, or when nothing was found).
struct SearchAnswer
{
    SearchResultList results;
    QString correctedQuery;
};
