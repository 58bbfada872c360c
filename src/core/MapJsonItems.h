#pragma once

#include "core/JsonRead.h"

#include <QList>

#include <cstdio>
#include <type_traits>

// Reads every item of a provider's list with reader, in order. Items that are not objects or fail to read are
// skipped and counted, and the count goes to the console (standard output, not the app log): a provider that
// sends a few broken items still shows the rest.
template <typename Reader>
auto mapJsonItems(const Json& items, Reader reader) -> QList<std::invoke_result_t<Reader, const Json&>>
{
    using Record = std::invoke_result_t<Reader, const Json&>;
    QList<Record> records;
    if (!items.is_array())
        return records;
    records.reserve(qsizetype(items.size()));
    qsizetype skipped = 0;
    for (const Json& item : items) {
        if (!item.is_object()) {
            ++skipped;
            continue;
        }
        try {
            records.append(reader(item));
        } catch (const JsonReadError&) {
            ++skipped;
        }
    }
    if (skipped > 0) {
        std::printf("[xtream] skipped %lld malformed of %lld items\n", static_cast<long long>(skipped),
            static_cast<long long>(items.size()));
        std::fflush(stdout);
    }
    return records;
}
