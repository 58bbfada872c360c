/*
 * Reads single members of a JSON object under rules of differing strictness. The keyed readers
 * look their value up through member(), which makes a missing key, a null and a parent that is no
 * object look alike. What follows depends on the reader: a fallback, an empty result or, for an
 * item id, an exception. Strict readers report a wrong type through wrongType(), while the
 * text-form readers take any type. No state is kept between calls.
 */
#include "core/records/fields/JsonRead.h"

#include "core/records/fields/ProviderItemId.h"
#include "platform/BoundedJson.h"

#include <QStringList>

namespace JsonRead {

namespace {

// Since this never returns, callers use the value right after their type check without an else.
// The message names the key and the JSON type found, not the value itself.
[[noreturn]] void wrongType(const char* key, const char* expected, const Json& value)
{
    throw JsonReadError(
        QStringLiteral("Invalid provider data: \"%1\" is %2, expected %3")
            .arg(QString::fromLatin1(key), QString::fromLatin1(value.type_name()), QString::fromLatin1(expected)));
}

} // namespace

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<Json> parseText(const QString& text)
{
    return BoundedJson::tryParse(text.toUtf8());
}

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

// The pointer refers into object, so it holds only as long as object lives and is not changed.
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString text(const Json& object, const char* key, const QString& fallback)
{
    const Json* value = member(object, key);
    if (!value)
        return fallback;
    if (!value->is_string())
        wrongType(key, "string", *value);
    return fromUtf8(value->get_ref<const std::string&>());
}

QString textOrNumber(const Json& object, const char* key, const QString& fallback)
{
    const Json* value = member(object, key);
    if (!value)
        return fallback;
    if (value->is_string())
        return fromUtf8(value->get_ref<const std::string&>());
    if (!value->is_number())
        wrongType(key, "string", *value);
    // The JSON form of a number is its shortest text: 24 gives "24", and 7.50 gives "7.5".
    return fromUtf8(value->dump());
}

QString textOf(const Json& value)
{
    if (value.is_string())
        return fromUtf8(value.get_ref<const std::string&>());
    // A string was returned above because dump() would put quotes around it and escape characters.
    // Other types keep their JSON text: true gives "true", and an array gives its compact JSON.
    return fromUtf8(value.dump());
}

QString textForm(const Json& object, const char* key, const QString& fallback)
{
    const Json* value = member(object, key);
    return value ? textOf(*value) : fallback;
}

std::optional<QString> optionalTextForm(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    return textOf(*value);
}

qint64 integer(const Json& object, const char* key, qint64 fallback)
{
    const Json* value = member(object, key);
    if (!value)
        return fallback;
    // Unsigned values are tested first because the library counts them as integers too: one above
    // the qint64 maximum would otherwise reach the signed read below and come out negative.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            wrongType(key, "integer", *value);
        return qint64(number);
    }
    if (!value->is_number_integer())
        wrongType(key, "integer", *value);
    return value->get<std::int64_t>();
}

qint64 integerOrDigits(const Json& object, const char* key, qint64 fallback)
{
    const Json* value = member(object, key);
    // Only strings are handled here; numbers, missing values and other types go on to integer().
    // Blanks and a sign are accepted, so " -1 " gives -1, but an empty string throws instead of
    // giving the fallback.
    if (value && value->is_string()) {
        const std::optional<qint64> number = parseDecimal(fromUtf8(value->get_ref<const std::string&>()));
        if (!number)
            wrongType(key, "integer", *value);
        return *number;
    }
    return integer(object, key, fallback);
}

qint64 itemId(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    // Stays empty for a missing value, a double, a boolean or whatever ProviderItemId refuses, so
    // that the single throw below covers all of these cases.
    std::optional<qint64> id;
    if (value && value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            id = ProviderItemId::fromInteger(qint64(number));
    } else if (value && value->is_number_integer()) {
        id = ProviderItemId::fromInteger(value->get<std::int64_t>());
    } else if (value && value->is_string()) {
        id = ProviderItemId::fromDigits(value->get_ref<const std::string&>());
    }
    if (!id)
        throw JsonReadError(
            QStringLiteral("Invalid provider data: \"%1\" is not an id above 0").arg(QString::fromLatin1(key)));
    return *id;
}

std::optional<qint64> parseDecimal(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    // A sign alone is no number.
    if (i == text.size())
        return std::nullopt;
    quint64 magnitude = 0;
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max()) + 1;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    // A magnitude of 9223372036854775808 is one above the qint64 maximum and fits only with a
    // minus sign, as the lowest qint64.
    if (!negative && magnitude == limit)
        return std::nullopt;
    // The negation is done on the unsigned value, since the lowest qint64 has no positive
    // counterpart to negate: for "-5", 0 - 5 wraps around and converts back to -5.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

qint64 parsedInteger(const Json& object, const char* key, qint64 fallback)
{
    const Json* value = member(object, key);
    if (!value)
        return fallback;
    // An unsigned value above the qint64 maximum gives the fallback instead of wrapping to a
    // negative number.
    if (value->is_number_integer())
        return value->is_number_unsigned()
                && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())
            ? fallback
            : value->get<std::int64_t>();
    // A double arrives as its JSON text, so 3.0 becomes "3.0", whose point parseDecimal() refuses,
    // and the fallback is returned. The string " 12 " gives 12.
    return parseDecimal(textOf(*value)).value_or(fallback);
}

bool flag(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    // A provider's 1.0 is the same number as 1; the string "1" is deliberately not.
    return value && value->is_number() && value->get<double>() == 1.0;
}

bool boolean(const Json& object, const char* key, bool fallback)
{
    const Json* value = member(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        wrongType(key, "boolean", *value);
    return value->get<bool>();
}

QStringList stringList(const Json& object, const char* key, const QStringList& fallback)
{
    const Json* value = member(object, key);
    if (!value)
        return fallback;
    if (!value->is_array())
        wrongType(key, "array", *value);
    QStringList result;
    result.reserve(qsizetype(value->size()));
    // One element of another type, null included, fails the whole list instead of being left out.
    for (const Json& element : *value) {
        if (!element.is_string())
            wrongType(key, "array of strings", element);
        result.append(fromUtf8(element.get_ref<const std::string&>()));
    }
    return result;
}

QStringList stringListOrEmptyText(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    // Only the empty string is let through. Any other text goes on to stringList() and throws
    // there, even a single entry sent without its array.
    if (value && value->is_string() && value->get_ref<const std::string&>().empty())
        return {};
    return stringList(object, key);
}

} // namespace JsonRead
