/*
 * Looks for the first query pair whose decoded name equals the key and returns its decoded value,
 * which is empty when the pair has no "=".
 */
#include "core/records/fields/FormQuery.h"

#include <QStringList>

std::optional<QString> formQueryValue(const QUrl& url, const QString& key)
{
    // The query stays encoded until it is split, so a "%26" or "%3D" inside a value is not taken
    // for a separator.
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return std::nullopt;
    for (const QString& pair : query.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        QString name = eq < 0 ? pair : pair.left(eq);
        QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        // This has to come before percent-decoding: afterwards the plus that "%2B" stands for
        // would become a blank too.
        name.replace(QLatin1Char('+'), QLatin1Char(' '));
        if (QUrl::fromPercentEncoding(name.toUtf8()) != key)
            continue;
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(value.toUtf8());
    }
    return std::nullopt;
}
