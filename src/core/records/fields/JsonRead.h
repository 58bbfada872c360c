#pragma once

#include "platform/AppException.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// Provider answers and the app's own records are read with an order-keeping JSON type: providers send seasons
// in a meaningful member order, and integers must stay apart from doubles.
using Json = nlohmann::ordered_json;

// A JSON value of the wrong type where a record expects another. Stream lists skip such items; other lists fail.
class JsonReadError : public AppException
{
public:
    using AppException::AppException;
};

// The field reading rules shared by every record read from provider JSON. A missing key and a null value are
// the same thing to all of them.
namespace JsonRead {

QString fromUtf8(const std::string& text);
// A stored JSON text (a record in the preferences) parsed with the depth bound of BoundedJson; nothing when it is
// not JSON or is nested too deep to handle safely.
std::optional<Json> parseText(const QString& text);
std::string toUtf8(const QString& text);

// The member's value, or nullptr when it is missing or null.
const Json* member(const Json& object, const char* key);

// Must be a string; any other type throws JsonReadError.
QString text(const Json& object, const char* key, const QString& fallback = {});
// A string, or a number in its JSON form: providers send a channel named 24 as the number 24. Any other type
// throws JsonReadError.
QString textOrNumber(const Json& object, const char* key, const QString& fallback = {});
// Any value as text: strings unchanged, numbers in their JSON form.
QString textForm(const Json& object, const char* key, const QString& fallback = {});
std::optional<QString> optionalTextForm(const Json& object, const char* key);
// Must be a JSON integer (a string of digits or a double throws JsonReadError).
qint64 integer(const Json& object, const char* key, qint64 fallback = 0);
// A JSON integer or a quoted decimal integer ("3", "-1"): providers quote numbers as often as not. Other text, a
// double or any other type throws JsonReadError.
qint64 integerOrDigits(const Json& object, const char* key, qint64 fallback = 0);
// A provider item's id (ProviderItemId): a JSON integer or a quoted run of ASCII digits, above 0. Anything else,
// a missing value included, throws JsonReadError so that the item is skipped and counted.
qint64 itemId(const Json& object, const char* key);
// The text form parsed as a decimal integer; never throws.
qint64 parsedInteger(const Json& object, const char* key, qint64 fallback);
// True only for the number 1; the string "1" is not.
bool flag(const Json& object, const char* key);
// Must be a boolean.
bool boolean(const Json& object, const char* key, bool fallback);
// Must be an array of strings.
QStringList stringList(const Json& object, const char* key, const QStringList& fallback = {});
// An array of strings, where an empty text also means the empty list (PHP providers send "" for no values).
QStringList stringListOrEmptyText(const Json& object, const char* key);

// The text form of any value.
QString textOf(const Json& value);
// Optional sign and decimal digits, blanks around allowed.
std::optional<qint64> parseDecimal(QStringView text);

} // namespace JsonRead
