/*
 * Formats the year, rating, votes, runtime and stars of a title for display. The functions are
 * independent and keep no state; a missing value gives an empty text, or -1 for the stars.
 */
#include "library/details/MovieDetailsTexts.h"

#include "core/records/fields/ProviderRating.h"
#include "enrichment/EnrichedTitle.h"

QString MovieDetailsTexts::yearText(const EnrichedTitle& title)
{
    if (title.year <= 0)
        return {};
    QString text = QString::number(title.year);
    if (title.endYear)
        text += u'-' + QString::number(*title.endYear);
    return text;
}

QString MovieDetailsTexts::ratingText(const EnrichedTitle& title)
{
    return title.rating > 0 ? QString::number(title.rating, 'f', 1) : QString();
}

QString MovieDetailsTexts::votesText(qint64 votes)
{
    if (votes > 999'999)
        return QString::number(double(votes) / 1e6, 'f', 1) + u'M';
    if (votes < 1000)
        return QString::number(votes);
    return QString::number(double(votes) / 1e3, 'f', 1) + u'K';
}

QString MovieDetailsTexts::runtimeText(const EnrichedTitle& title)
{
    if (!title.runtimeSeconds || *title.runtimeSeconds <= 0)
        return {};
    // Leftover seconds are dropped, not rounded: 3719 seconds are 61 minutes, shown as "1h 1m".
    const qint64 minutes = *title.runtimeSeconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + u'm';
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + u'm';
}

int MovieDetailsTexts::providerStars(const QString& rating)
{
    if (rating.isEmpty() || rating == QLatin1String("0"))
        return -1;
    const double value = ProviderRating::valueOf(rating);
    int filled = 0;
    for (int i = 0; i < 5; ++i) {
        // A started star counts as filled: a rating of 7 gives 3.5, so stars 0 to 3 pass and 4 are
        // filled. Values above 10 still stop at 5.
        if (i < value / 2)
            ++filled;
    }
    return filled;
}
