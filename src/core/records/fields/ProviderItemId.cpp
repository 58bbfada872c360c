/*
 * Decides whether an integer or a text of digits can serve as an item id; both ways end in
 * fromInteger(), which holds the rule that an id is above 0.
 */
#include "core/records/fields/ProviderItemId.h"

#include <limits>

namespace ProviderItemId {

std::optional<qint64> fromInteger(qint64 value)
{
    if (value <= 0)
        return std::nullopt;
    return value;
}

std::optional<qint64> fromDigits(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    quint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + quint64(c - '0');
        if (value > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
    }
    // Zeros pass the digit loop, so "000" is refused only here, while "007" gives 7.
    return fromInteger(qint64(value));
}

} // namespace ProviderItemId
