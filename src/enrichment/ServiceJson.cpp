/*
 * Parses JSON and reads single members from it. parse() reports bad input as nothing instead of
 * throwing; the readers then pick members by key, where scalarText() takes any scalar and
 * wholeNumber() throws on a wrong type.
 */
#include "enrichment/ServiceJson.h"

#include <cmath>
#include <stdexcept>

namespace ServiceJson {

std::optional<Json> parse(const QByteArray& bytes)
{
    bool tooDeep = false;
    const Json::parser_callback_t depthGuard = [&](int depth, Json::parse_event_t, Json&) {
        // Returning false only drops the value at hand, so the flag is what rejects the whole
        // text. A number inside 65 nested lists has depth 65 and trips it.
        if (depth > maxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), depthGuard, false);
    if (tooDeep || value.is_discarded())
        return std::nullopt;
    return value;
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<QString> scalarText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null() || it->is_structured())
        return std::nullopt;
    if (it->is_string())
        return fromUtf8(it->get_ref<const std::string&>());
    return fromUtf8(it->dump());
}

std::optional<qint64> wholeNumber(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // The bound is below 2^53 and well inside qint64, so the cast below is defined; 12.9
        // becomes 12 and -12.9 becomes -12.
        if (!std::isfinite(value) || std::abs(value) > 9.0e15)
            throw std::domain_error("number out of range");
        return qint64(std::trunc(value));
    }
    throw std::domain_error("not a number");
}

} // namespace ServiceJson
