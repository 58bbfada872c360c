#include "platform/JsonListElements.h"

#include <nlohmann/json.hpp>

std::optional<QList<QByteArrayView>> listElementTexts(QByteArrayView utf8)
{
    // The library's validating parser keeps its nesting on a heap stack, not the call stack.
    if (!nlohmann::ordered_json::accept(utf8.begin(), utf8.end()))
        return std::nullopt;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    qsizetype i = 0;
    const qsizetype size = utf8.size();
    while (i < size && isBlank(utf8[i]))
        ++i;
    if (i == size || utf8[i] != '[')
        return std::nullopt;
    ++i;
    // Valid JSON, so brackets outside strings pair up and a comma at depth 1 separates two elements.
    QList<QByteArrayView> elements;
    int depth = 1;
    bool inString = false;
    qsizetype start = i;
    const auto addElement = [&](qsizetype end) {
        qsizetype from = start;
        while (from < end && isBlank(utf8[from]))
            ++from;
        while (end > from && isBlank(utf8[end - 1]))
            --end;
        if (end > from)
            elements.append(utf8.sliced(from, end - from));
    };
    for (; i < size && depth > 0; ++i) {
        const char c = utf8[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0)
                addElement(i);
        } else if (c == ',' && depth == 1) {
            addElement(i);
            start = i + 1;
        }
    }
    return elements;
}
