#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

// The library's own text of a value (nlohmann's dump, byte for byte), made quicker for values whose size lies in
// long strings, such as the preferences with every profile's history: a string is copied in runs between the
// characters that need an escape rather than one character at a time. Numbers, booleans and null are written by
// the library itself, so their forms stay its own; a string that is not valid UTF-8 is handed to it too, and is
// then replaced or refused (type_error) as handler says.
namespace JsonWriter {

using ErrorHandler = nlohmann::ordered_json::error_handler_t;

// As value.dump(indent, indentChar, false, handler): a negative indent is the compact form.
QByteArray dump(const nlohmann::ordered_json& value, int indent = -1, char indentChar = ' ',
    ErrorHandler handler = ErrorHandler::strict);

} // namespace JsonWriter
