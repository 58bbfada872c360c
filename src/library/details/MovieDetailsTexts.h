#pragma once

#include <QString>

struct EnrichedTitle;

// The texts the movie details make from an enrichment result.
namespace MovieDetailsTexts {

// The year, or "2001-2004" with an end year; empty without a year.
QString yearText(const EnrichedTitle& title);
// The rating with one decimal when above 0, else empty.
QString ratingText(const EnrichedTitle& title);
// 1.0M from a million, 1000.0K from 999,999, 999 below a thousand.
QString votesText(qint64 votes);
// "59m", "1h 1m"; empty without a runtime above 0.
QString runtimeText(const EnrichedTitle& title);
// The filled stars of five for a provider's rating text (star i filled when i < rating / 2; text that is no
// number fills none); -1 when the text is empty or "0" and no stars are shown.
int providerStars(const QString& rating);

} // namespace MovieDetailsTexts
