/*
 * Turns raw catalogue titles, stream URLs and episode ids into the texts the details page shows
 * and into the values used to compare series. The title functions work in layers: the shared name
 * rules run first, then patterns cut the season and episode tail, and what is left is trimmed or
 * compared. An episode's title is worked out against the page's display title, so that one has to
 * be computed before it. Nothing is kept between calls except the compiled patterns, which are
 * static so that each is built once.
 */
#include "library/content/ContentTitles.h"

#include "core/catalog/names/CatalogNameRules.h"

#include <QRegularExpression>
#include <QSet>

namespace ContentTitles {

namespace {

// Two numeric ids are the same episode when they leave the same remainder by this number:
// 50,000,123 and 123 both leave 123.
constexpr qint64 mergedIdRange = 50'000'000;

QString removeTail(QString text, const QRegularExpression& tail)
{
    return text.remove(tail);
}

// A set, so a repeated word counts once. Any character outside a-z and 0-9 separates words, so a
// title in another script yields an empty set, and so does a title of digits alone.
QSet<QString> words(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
    QSet<QString> result;
    for (const QString& word : text.toLower().split(separators, Qt::SkipEmptyParts)) {
        if (!digitsOnly.match(word).hasMatch())
            result.insert(word);
    }
    return result;
}

} // namespace

QString displayTitle(const QString& title)
{
    static const QRegularExpression seasonEpisode(
        QStringLiteral("\\s*-?\\s*S\\d+E\\d+.*$"), QRegularExpression::CaseInsensitiveOption);
    // This tail needs a space after the number, so "Show - E2 Pilot" becomes "Show" while "Show -
    // E2" stays whole. showTitle() cuts both.
    static const QRegularExpression episodeTail(
        QStringLiteral("\\s*-\\s*E\\d+\\s.*$"), QRegularExpression::CaseInsensitiveOption);
    const QString text = removeTail(removeTail(applyNameRules(title), seasonEpisode), episodeTail);
    const QStringList parts = text.split(QStringLiteral(" - "));
    if (parts.size() >= 2) {
        // Only the first two parts are compared, without regard to case: "Dark - Dark Season One"
        // gives "Dark", while "Dark - Pilot" stays whole.
        const QString first = parts[0].trimmed().toLower();
        const QString second = parts[1].trimmed().toLower();
        if (first.contains(second) || second.contains(first))
            return parts[0].trimmed();
    }
    return text.trimmed();
}

QString showTitle(const QString& title)
{
    static const QRegularExpression tails[] = {
        QRegularExpression(QStringLiteral("\\s*-?\\s*S\\d+E\\d+.*$"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\s*-\\s*Episode\\s*\\d+.*$"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\s*-\\s*E\\d+.*$"), QRegularExpression::CaseInsensitiveOption),
    };
    QString text = applyNameRules(title);
    for (const QRegularExpression& tail : tails)
        text = removeTail(text, tail);
    return text.trimmed();
}

// Tries the sources from the most to the least certain: the text after an "S01E02 - " mark, then
// the last " - " part, then what follows the show's name, and at last "Episode N".
QString episodeTitle(const Episode& episode, const QString& display)
{
    const QString fallback = QStringLiteral("Episode ") + QString::number(episode.episodeNum);
    if (episode.title.isEmpty())
        return fallback;
    static const QRegularExpression numbered(
        QStringLiteral("S\\d+E\\d+\\s*-\\s*(.+)$"), QRegularExpression::CaseInsensitiveOption);
    if (const auto match = numbered.match(episode.title); match.hasMatch())
        return match.captured(1).trimmed();
    const QString show = display.toLower();
    const QStringList parts = episode.title.split(QStringLiteral(" - "));
    if (parts.size() >= 2) {
        const QString last = parts.last().trimmed();
        // Half of the show's name, held between 3 and 20 characters, is enough to recognise it: 30
        // characters compare 15, and 5 compare 3. A last part holding that start is taken for the
        // show's name and passed over.
        const int n = int(std::min<qsizetype>(std::clamp<qsizetype>(show.size() / 2, 3, 20), show.size()));
        if (!last.toLower().contains(show.left(n)))
            return last;
    }
    const QString cleaned = applyNameRules(episode.title);
    if (cleaned.toLower().startsWith(show)) {
        static const QRegularExpression lead(QStringLiteral("^\\s*-?\\s*"));
        const QString rest = cleaned.mid(show.size()).remove(lead);
        if (!rest.isEmpty())
            return rest;
    }
    return fallback;
}

QString formatResumePosition(qint64 positionMs)
{
    // Whole minutes, rounded down: 3,900,000 ms are 65 minutes and give "1h 5m".
    const qint64 minutes = positionMs / 60'000;
    if (minutes < 60)
        return QString::number(minutes) + u'm';
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + u'm';
}

QString playLabel(qint64 resumePositionMs, bool wide)
{
    if (resumePositionMs <= 30'000)
        return QStringLiteral("Play");
    return (wide ? QStringLiteral("Continue ") : QStringLiteral("Continue from "))
        + formatResumePosition(resumePositionMs);
}

std::optional<int> extractYear(const QString& text)
{
    static const QRegularExpression bracketed(QStringLiteral("\\((\\d{4})\\)"));
    // Only the first bracketed number is looked at. If it is out of range, as in "(1234)", the
    // search goes on with the separated form below.
    if (const auto match = bracketed.match(text); match.hasMatch()) {
        const int year = match.captured(1).toInt();
        if (year >= 1900 && year <= 2100)
            return year;
    }
    // The lookahead refuses longer numbers, so "- 20195" gives no year. The loop keeps the last
    // match, as an earlier one may belong to the name.
    static const QRegularExpression separated(QStringLiteral("[-–.]\\s*((?:19|20)\\d{2})(?![0-9])"));
    QString last;
    for (auto it = separated.globalMatch(text); it.hasNext();)
        last = it.next().captured(1);
    if (!last.isEmpty()) {
        const int year = last.toInt();
        if (year >= 1900 && year <= 2100)
            return year;
    }
    return std::nullopt;
}

bool titlesMatch(const QString& a, const QString& b)
{
    const QSet<QString> first = words(a);
    const QSet<QString> second = words(b);
    // Without this, two titles with no usable words would divide zero by zero below.
    if (first.isEmpty() || second.isEmpty())
        return false;
    const QSet<QString>& smaller = second.size() < first.size() ? second : first;
    const QSet<QString>& larger = &smaller == &first ? second : first;
    int shared = 0;
    for (const QString& word : smaller) {
        if (larger.contains(word))
            ++shared;
    }
    // Four shared words out of five just pass, three out of four do not.
    return double(shared) / double(smaller.size()) >= 0.8;
}

bool isSearchWord(const QString& word)
{
    return word.size() > 3;
}

std::optional<QString> urlEpisodeId(const QString& url)
{
    // Anchored at the end, so a URL with a query after the extension gives no id.
    static const QRegularExpression lastSegment(QStringLiteral("/(\\d+)\\.\\w+$"));
    const auto match = lastSegment.match(url);
    return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
}

bool sameEpisodeId(const QString& a, const QString& b)
{
    bool okA = false;
    bool okB = false;
    const qint64 first = a.toLongLong(&okA);
    const qint64 second = b.toLongLong(&okB);
    // Both must be whole numbers for the remainder to count; otherwise the texts have to be equal.
    if (okA && okB)
        return first % mergedIdRange == second % mergedIdRange;
    return a == b;
}

} // namespace ContentTitles
