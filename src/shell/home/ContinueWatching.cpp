/*
 * Groups the watch history by show and words its tiles. continueWatchingKey() decides which
 * entries belong together and dedupeContinueWatching() keeps the first of each key; the title, tag
 * and time functions work independently of that. The suffix patterns run to the end of the title,
 * so an episode's own name is cut along with its number.
 */
#include "shell/home/ContinueWatching.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/i18n/Translations.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Matched against the lower-cased title, so the patterns spell the suffixes in lower case.
const QList<QRegularExpression>& episodeSuffixes()
{
    static const QList<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral("\\s*-?\\s*s\\d+e\\d+.*$")),
        QRegularExpression(QStringLiteral("\\s*-\\s*episode\\s*\\d+.*$")),
        QRegularExpression(QStringLiteral("\\s*-\\s*e\\d+\\s.*$")),
    };
    return patterns;
}

QString cleanedLower(const QString& text)
{
    return applyNameRules(text).toLower().trimmed();
}

} // namespace

QString continueWatchingKey(const WatchHistoryEntry& entry)
{
    if (entry.seriesId > 0)
        return QStringLiteral("sid_") + QString::number(entry.seriesId);
    QString cut = entry.title.toLower();
    for (const QRegularExpression& suffix : episodeSuffixes())
        cut.remove(suffix);
    const QString cutTitle = cleanedLower(cut);
    // Both sides went through the same cleaning, so equality means that no suffix was cut. If the
    // name rules change nothing, "Dark S01E02" yields "dark" and shares it with other episodes,
    // while "Dune" falls back to its url.
    if (cutTitle == cleanedLower(entry.title))
        return entry.url;
    return cutTitle;
}

QList<WatchHistoryEntry> dedupeContinueWatching(const QList<WatchHistoryEntry>& entries)
{
    QList<WatchHistoryEntry> kept;
    QSet<QString> seen;
    for (const WatchHistoryEntry& entry : entries) {
        const QString key = continueWatchingKey(entry);
        // The order of the input decides which entry stands for a show: of two entries with series
        // id 7, the one listed first stays.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(entry);
    }
    return kept;
}

QString continueWatchingTitle(const QString& title)
{
    static const QRegularExpression seasonEpisode(
        QStringLiteral("\\s*-?\\s*S\\d+E\\d+.*$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression episode(
        QStringLiteral("\\s*-\\s*Episode\\s*\\d+.*$"), QRegularExpression::CaseInsensitiveOption);
    QString cut = applyNameRules(title);
    cut.remove(seasonEpisode);
    cut.remove(episode);
    const QStringList parts = cut.split(QStringLiteral(" - "));
    // "Series X - Series X - S01E01" has lost its suffix by now and leaves two equal parts, so one
    // is kept. "Dune - Part Two" has different parts and stays whole.
    if (parts.size() >= 2 && parts.at(0).trimmed().toLower() == parts.at(1).trimmed().toLower())
        cut = parts.at(0);
    return cut.trimmed();
}

QString episodeTag(const QString& title)
{
    static const QRegularExpression seasonEpisode(
        QStringLiteral("S(\\d+)E(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression episode(
        QStringLiteral("Episode\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    // The season form is tried first, so a title holding both forms gives the fuller tag; "s2e7"
    // becomes "S2E7".
    if (const QRegularExpressionMatch match = seasonEpisode.match(title); match.hasMatch())
        return QLatin1Char('S') + match.captured(1) + QLatin1Char('E') + match.captured(2);
    if (const QRegularExpressionMatch match = episode.match(title); match.hasMatch())
        return QLatin1Char('E') + match.captured(1);
    return QString();
}

QString remainingTimeText(const WatchHistoryEntry& entry)
{
    if (entry.durationMs < 1)
        return QString();
    // A position reported past the end would give a negative time.
    const qint64 remainingMs = std::max<qint64>(0, entry.durationMs - entry.positionMs);
    // Whole minutes, rounded down: 3,900,000 ms is 65 minutes and reads 1 h 5 m, and anything
    // under a minute reads 0 m.
    const qint64 minutes = remainingMs / 60'000;
    if (minutes < 60)
        return translate(QStringLiteral("home.minutesLeft"), { { QStringLiteral("m"), QString::number(minutes) } });
    return translate(QStringLiteral("home.hoursLeft"),
        { { QStringLiteral("h"), QString::number(minutes / 60) },
            { QStringLiteral("m"), QString::number(minutes % 60) } });
}
