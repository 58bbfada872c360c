#pragma once

#include <QtGlobal>

#include <optional>
#include <string_view>

// The ids of a provider's stream items ("stream_id", "series_id"). Providers often send them quoted
// ("stream_id": "1000"); dropping those items loses channels, so a quoted run of ASCII digits counts as the
// integer. An id that is missing, not an integer, or not above 0 makes the item malformed: it is skipped and
// counted, and an id 0 (which would play ".../0.ts" and sort first) never reaches the catalog. Every reader of
// provider lists applies these two functions, whatever JSON library it reads with.
namespace ProviderItemId {

// A JSON integer as an id: itself when above 0.
std::optional<qint64> fromInteger(qint64 value);
// A JSON string as an id: one or more ASCII digits (no sign, blank or fraction), within qint64, above 0.
std::optional<qint64> fromDigits(std::string_view text);

} // namespace ProviderItemId
