#pragma once

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <optional>

// JSON from outside (providers, the preferences file, stored records) may be nested without limit, and the
// JSON library copies, compares and writes values recursively: a value nested a hundred thousand levels deep
// overflows the stack of whatever thread touches it. Every value the app keeps is therefore read through these
// functions, which refuse anything nested deeper than maxJsonDepth, as they refuse text that is not JSON.
namespace BoundedJson {

// Arrays and objects inside one another; the outermost one is level 1.
inline constexpr int maxJsonDepth = 64;

// Parses UTF-8 JSON text. Throws the library's parse error (nlohmann::ordered_json::parse_error) for text that is
// not JSON and for a value nested deeper than maxJsonDepth; the message then says so.
nlohmann::ordered_json parse(QByteArrayView utf8);
// The same without exceptions: nothing when the text is not JSON or is nested too deep.
std::optional<nlohmann::ordered_json> tryParse(QByteArrayView utf8);

// True when no array or object in value lies deeper than maxDepth. Walks the value without recursion, so it is
// safe on a value of any depth.
bool isWithinDepth(const nlohmann::ordered_json& value, int maxDepth = maxJsonDepth);

} // namespace BoundedJson
