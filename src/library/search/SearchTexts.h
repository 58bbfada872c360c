#pragma once

#include <QString>

// The texts the search puts into its hits' second line.
namespace SearchTexts {

inline QString liveLabel()
{
    return QStringLiteral("Live");
}
inline QString movieLabel()
{
    return QStringLiteral("Movie");
}
inline QString movieWithLabel(const QString& query)
{
    return QStringLiteral("Movie · with ") + query;
}
inline QString seriesLabel()
{
    return QStringLiteral("Series");
}

} // namespace SearchTexts
