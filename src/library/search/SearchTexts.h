#pragma once

#include "core/i18n/Translations.h"

#include <QString>

// The texts the search puts into its hits' second line.
namespace SearchTexts {

inline QString liveLabel()
{
    return translate(QStringLiteral("search.liveLabel"));
}
inline QString movieLabel()
{
    return translate(QStringLiteral("search.movieLabel"));
}
inline QString movieWithLabel(const QString& query)
{
    return translate(QStringLiteral("search.movieWithLabel"), { { QStringLiteral("query"), query } });
}
inline QString seriesLabel()
{
    return translate(QStringLiteral("search.seriesLabel"));
}

} // namespace SearchTexts
