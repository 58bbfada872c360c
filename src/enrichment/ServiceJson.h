#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Reading the enrichment service's JSON answers and the app's own advisory cache entries.
namespace ServiceJson {

using Json = nlohmann::ordered_json;

// Values nested deeper than this make the whole text malformed: nothing later walks a value without bound.
inline constexpr int maxDepth = 64;

// The parsed value, or nothing when the bytes are not JSON, not valid UTF-8 or nested too deep.
std::optional<Json> parse(const QByteArray& bytes);

// The text form of a scalar: strings as they are, numbers and booleans in their JSON form. Nothing for a
// missing member, null, a list or an object.
std::optional<QString> scalarText(const Json& object, const char* key);
// A number read as a whole number (fractions cut off). Nothing when missing or null; throws std::domain_error
// for a value of another type.
std::optional<qint64> wholeNumber(const Json& object, const char* key);

QString fromUtf8(const std::string& text);

} // namespace ServiceJson
