#pragma once

#include "enrichment/EnrichedTitle.h"

#include <QString>

// The texts the details pages make of an enrichment result.
namespace EnrichedTexts {

// The year, or "year-endYear" with an end year; empty without a year.
QString yearText(const EnrichedTitle& title);
// The rating with one decimal when above 0, else empty.
QString ratingText(const EnrichedTitle& title);
// The vote count: below 1,000 as it is, then "1.2K", then "3.4M".
QString votesText(const EnrichedTitle& title);
// Minutes and "m" under an hour, else "1h 5m"; empty without a runtime above 0.
QString runtimeText(const EnrichedTitle& title);
// The first 8 cast members joined by ", ", each "Name (Character)" or the name alone.
QString castSummary(const EnrichedTitle& title);

} // namespace EnrichedTexts
