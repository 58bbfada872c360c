/*
 * Splits a query into decoded name and value pairs once, in the order sent; lookups then scan that
 * list.
 */
#include "FormQuery.h"

namespace enrichd {

namespace {
QByteArray decoded(QByteArray part)
{
    // Must come before the percent decoding, or the plus that "%2B" stands for would turn into a
    // blank.
    part.replace('+', ' ');
    return QByteArray::fromPercentEncoding(part);
}
} // namespace

FormQuery::FormQuery(const QByteArray& encodedQuery)
{
    for (const QByteArray& item : encodedQuery.split('&')) {
        if (item.isEmpty())
            continue;
        // Only the first "=" separates, so "a=b=c" gives "b=c".
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = decoded(equals < 0 ? item : item.left(equals));
        const QByteArray value = equals < 0 ? QByteArray() : decoded(item.mid(equals + 1));
        m_items.append({ name, QString::fromUtf8(value) });
    }
}

QString FormQuery::value(const char* name) const
{
    for (const auto& [key, value] : m_items) {
        if (key == name)
            return value;
    }
    return {};
}

bool FormQuery::contains(const char* name) const
{
    for (const auto& item : m_items) {
        if (item.first == name)
            return true;
    }
    return false;
}

} // namespace enrichd
