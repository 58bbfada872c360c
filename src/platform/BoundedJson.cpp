/*
 * Parses JSON through the library's event interface, so that depth is checked while the text is
 * read and not after a deep tree exists. parse() feeds the events to DepthLimitedBuilder, which
 * counts open containers and passes everything else to the library's builder. tryParse() wraps
 * parse() and turns its exceptions into nullopt. isWithinDepth() applies the same level count to a
 * value that is already built.
 */
#include "platform/BoundedJson.h"

#include <string>
#include <utility>
#include <vector>

namespace BoundedJson {

namespace {

using Json = nlohmann::ordered_json;

// The library's own tree builder, told to stop as soon as an array or object opens below the limit. The partly
// built value is then dropped; the library destroys values without recursion.
class DepthLimitedBuilder
{
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit DepthLimitedBuilder(Json& result)
        : m_builder(result, true)
    {
    }

    bool tooDeep() const { return m_tooDeep; }

    bool null() { return m_builder.null(); }
    bool boolean(bool value) { return m_builder.boolean(value); }
    bool number_integer(number_integer_t value) { return m_builder.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return m_builder.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) { return m_builder.number_float(value, text); }
    bool string(string_t& value) { return m_builder.string(value); }
    bool binary(binary_t& value) { return m_builder.binary(value); }
    bool key(string_t& value) { return m_builder.key(value); }

    // enter() must run first: when it refuses, the container never reaches the builder, and the
    // false result stops the parser.
    bool start_object(std::size_t elements) { return enter() && m_builder.start_object(elements); }
    bool end_object()
    {
        --m_depth;
        return m_builder.end_object();
    }
    bool start_array(std::size_t elements) { return enter() && m_builder.start_array(elements); }
    bool end_array()
    {
        --m_depth;
        return m_builder.end_array();
    }

    // A template, so the error keeps its concrete type when the inner builder, created with
    // exceptions on, throws it.
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        return m_builder.parse_error(position, token, error);
    }

private:
    bool enter()
    {
        // With a limit of 64, the 64th nested container passes and the 65th stops the parse. The
        // count isn't undone on refusal, so a builder serves one parse only.
        if (++m_depth > maxJsonDepth) {
            m_tooDeep = true;
            return false;
        }
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_builder;
    int m_depth = 0;
    bool m_tooDeep = false;
};

Json::parse_error tooDeepError()
{
    return Json::parse_error::create(
        101, 0, "value nested deeper than " + std::to_string(maxJsonDepth) + " levels", nullptr);
}

} // namespace

nlohmann::ordered_json parse(QByteArrayView utf8)
{
    Json result;
    DepthLimitedBuilder builder(result);
    const bool complete = Json::sax_parse(utf8.begin(), utf8.end(), &builder);
    // Malformed text has already thrown from inside sax_parse, so this branch serves the depth
    // stop.
    if (builder.tooDeep() || !complete) {
        result = Json();
        throw tooDeepError();
    }
    return result;
}

std::optional<nlohmann::ordered_json> tryParse(QByteArrayView utf8)
{
    try {
        return parse(utf8);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

bool isWithinDepth(const nlohmann::ordered_json& value, int maxDepth)
{
    // Each entry: a container and the depth it sits at.
    std::vector<std::pair<const Json*, int>> pending;
    if (value.is_structured())
        pending.emplace_back(&value, 1);
    while (!pending.empty()) {
        // Copied, not referenced, since pop_back() destroys the entry. For [[1]] and maxDepth 1,
        // the outer array passes at depth 1, then the inner one is taken at depth 2 and the result
        // is false.
        const auto [container, depth] = pending.back();
        pending.pop_back();
        if (depth > maxDepth)
            return false;
        for (const Json& child : *container) {
            if (child.is_structured())
                pending.emplace_back(&child, depth + 1);
        }
    }
    return true;
}

} // namespace BoundedJson
