/*
 * Formats an enriched title's numbers and cast for display, giving an empty text for an unknown
 * year, rating or runtime, while a vote count of zero reads "0".
 */
#include "library/series/EnrichedTexts.h"

namespace EnrichedTexts {

QString yearText(const EnrichedTitle& title)
{
    if (title.year <= 0)
        return {};
    QString text = QString::number(title.year);
    if (title.endYear)
        text += u'-' + QString::number(*title.endYear);
    return text;
}

QString ratingText(const EnrichedTitle& title)
{
    return title.rating > 0 ? QString::number(title.rating, 'f', 1) : QString();
}

QString votesText(const EnrichedTitle& title)
{
    const qint64 votes = title.voteCount;
    // The larger unit is tested first, or millions would be shown in thousands; 15,320 votes
    // become "15.3K".
    if (votes >= 1'000'000)
        return QString::number(double(votes) / 1'000'000, 'f', 1) + u'M';
    if (votes >= 1'000)
        return QString::number(double(votes) / 1'000, 'f', 1) + u'K';
    return QString::number(votes);
}

QString runtimeText(const EnrichedTitle& title)
{
    if (!title.runtimeSeconds || *title.runtimeSeconds <= 0)
        return {};
    // Whole division drops the seconds: 3,930 seconds are 65 minutes, shown as "1h 5m", and 45
    // seconds give "0m".
    const qint64 minutes = *title.runtimeSeconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + u'm';
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + u'm';
}

QString castSummary(const EnrichedTitle& title)
{
    QStringList parts;
    // mid stops at the end of the list, so a shorter cast is taken whole and an empty one gives an
    // empty text.
    for (const CastMember& member : title.cast.mid(0, 8))
        parts.append(
            member.character.isEmpty() ? member.name : member.name + QStringLiteral(" (") + member.character + u')');
    return parts.join(QStringLiteral(", "));
}

} // namespace EnrichedTexts
