#pragma once

#include <QString>

// How catalog titles are cleaned before the enrichment service is asked about them. Provider titles carry
// country markers, release tags, star glyphs and episode tails that no metadata source knows.

// For "/v1/enrich": country markers, stars, release words, dub and sub marks, language marks in brackets, a
// leading "XX - " and an episode tail go; runs of blanks become one.
QString cleanTitleForEnrichment(const QString& title);

// For "/v1/warnings": years, trailing single letters, language tags (also inside words), country markers,
// stars and quality tags go; runs of blanks become one.
QString cleanTitleForAdvisory(const QString& title);
