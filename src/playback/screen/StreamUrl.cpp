/*
 * Classifies stream addresses by plain, case-sensitive text matching, without parsing them as
 * URLs.
 */
#include "playback/screen/StreamUrl.h"

#include <QRegularExpression>

QString contentKindFromUrl(const QString& url)
{
    if (url.contains(QLatin1String("/live/")))
        return QStringLiteral("live");
    if (url.contains(QLatin1String("/movie/")))
        return QStringLiteral("movie");
    if (url.contains(QLatin1String("/series/")))
        return QStringLiteral("series");
    // isLiveStreamUrl() is stricter: it returns false for such an address.
    return QStringLiteral("live");
}

qint64 contentIdFromUrl(const QString& url)
{
    // Anchored at the end, so "/1234.mp4?x=1" yields 0.
    static const QRegularExpression idPattern(QStringLiteral("/(\\d+)\\.\\w+$"));
    const auto match = idPattern.match(url);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 id = match.captured(1).toLongLong(&ok);
    // Digits too large for qint64 also yield 0.
    return ok ? id : 0;
}

bool isLiveStreamUrl(const QString& url)
{
    return url.contains(QLatin1String("/live/"));
}
