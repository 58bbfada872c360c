#include "shell/home/ContinueWatching.h"

#include "core/catalog/CatalogNameRules.h"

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
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(entry);
    }
    return kept;
}
