/*
 * Wraps outside text for LIKE, escaping pattern characters first: "50%_a" becomes "%50\%\_a%".
 */
#include "core/catalog/sqlite/SqlLike.h"

QString SqlLike::containing(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return u'%' + escaped + u'%';
}
