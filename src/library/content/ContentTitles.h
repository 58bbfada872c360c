#pragma once

#include "core/records/Episode.h"

#include <QString>

#include <optional>

// The title rules of the content details page and of its series matching: pure functions of texts.
namespace ContentTitles {

// The page's title cleaned for the header: the name rules, then an "S01E02…" tail and a " - E2 …" tail removed,
// then "A - a - …" shortened to its first part when the first two parts hold one another.
QString displayTitle(const QString& title);
// The title as the enrichment and the series matching look it up: the name rules, then the "S01E02…",
// " - Episode 12…" and " - E12…" tails removed.
QString showTitle(const QString& title);
// The title of an episode row, given the page's display title.
QString episodeTitle(const Episode& episode, const QString& displayTitle);
// "45m" under an hour, else "1h 5m".
QString formatResumePosition(qint64 positionMs);
// "Play" up to 30 s of resume position, else "Continue from 1h 5m" (narrow) or "Continue 1h 5m" (wide).
QString playLabel(qint64 resumePositionMs, bool wide);
// A year in brackets, else the last "- 2019" / ". 2019" style year, from 1900 to 2100.
std::optional<int> extractYear(const QString& text);
// Whether two names share at least 80 % of the smaller one's words (a-z and 0-9 words, numbers left out).
bool titlesMatch(const QString& a, const QString& b);
bool isSearchWord(const QString& word);
// The digits of a stream URL's last path segment ("/123.mkv"), or none.
std::optional<QString> urlEpisodeId(const QString& url);
// Episode ids compared as the provider knows them: merged playlists shift ids by multiples of 50,000,000.
bool sameEpisodeId(const QString& a, const QString& b);

} // namespace ContentTitles
