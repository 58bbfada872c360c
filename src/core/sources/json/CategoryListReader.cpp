#include "core/sources/json/CategoryListReader.h"

#include "platform/AppException.h"

namespace {

// The items of a list as far as a scan for brackets, quotes and commas tells, counted up to a little past limit:
// enough to refuse a list too long to hold before any of it is built. 0 when the text is not a list.
qsizetype itemsUpTo(QByteArrayView utf8, qsizetype limit)
{
    const char* data = utf8.data();
    const qsizetype size = utf8.size();
    qsizetype i = 0;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'))
        ++i;
    if (i == size || data[i] != '[')
        return 0;
    ++i;
    JsonItemStreamDetail::JsonListScan scan;
    qsizetype items = 1;
    while (items <= limit && scan.next(data, i, size) == JsonItemStreamDetail::JsonListScan::Stop::comma) {
        ++items;
        ++i;
    }
    return items;
}

} // namespace

JsonItems<Category> readCategoryList(QByteArrayView utf8)
{
    if (itemsUpTo(utf8, maxCategoryItems) > maxCategoryItems)
        throw AppException(QStringLiteral("Response too large"));
    return readJsonItems(utf8, [](const Json& item) { return Category::fromJson(item); });
}
