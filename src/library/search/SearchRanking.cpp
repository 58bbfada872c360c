/*
 * Scores how well a display name matches a query, orders hits by that score, and makes the title
 * keys by which the credit search compares titles with catalog names. Scoring works on lower-cased
 * texts without Arabic marks, so both sides must be prepared the same way.
 */
#include "library/search/SearchRanking.h"

#include "core/catalog/names/NameMatchTerms.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Any other character counts as a word boundary, accented letters too: "cole" in "école" is a word
// start.
bool isWordCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The score of a lower-cased name against a lower-cased query. The word start is "(^|[^a-z0-9])" followed by
// the query taken literally, found without compiling a pattern for every hit.
int scoreLowered(const QString& name, const QString& q)
{
    if (name == q)
        return SearchRanking::exactScore;
    if (name.startsWith(q))
        return SearchRanking::prefixScore;
    // Starts at 1, since a match at 0 was handled above. For "man" in "batman man", the match at 3
    // follows a "t" and is passed over; the one at 7 follows a blank and counts.
    for (qsizetype at = name.indexOf(q, 1); at > 0; at = name.indexOf(q, at + 1)) {
        if (!isWordCharacter(name.at(at - 1)))
            return SearchRanking::wordStartScore;
    }
    // Also the score of a name that does not contain the query at all.
    return SearchRanking::anywhereScore;
}

} // namespace

int SearchRanking::scoreSearchMatch(const SearchResult& hit, const QString& query)
{
    return scoreLowered(NameMatchTerms::withoutArabicMarks(hit.displayName.toLower()),
        NameMatchTerms::withoutArabicMarks(query.toLower()));
}

SearchResultList SearchRanking::rankSearchResults(const SearchResultList& hits, const QString& query)
{
    struct Scored
    {
        int score;
        qsizetype position;
    };
    std::vector<Scored> scored;
    scored.reserve(size_t(hits.size()));
    bool anyStrong = false;
    const QString q = NameMatchTerms::withoutArabicMarks(query.toLower());
    for (qsizetype i = 0; i < hits.size(); ++i) {
        const int score = scoreLowered(NameMatchTerms::withoutArabicMarks(hits.at(i).displayName.toLower()), q);
        anyStrong = anyStrong || score >= strongMatch;
        scored.push_back({ score, i });
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    SearchResultList ranked;
    ranked.reserve(hits.size());
    for (const Scored& entry : scored) {
        // One strong hit is enough to drop all weak ones; without any, the weak ones are the
        // answer.
        if (!anyStrong || entry.score >= strongMatch)
            ranked.append(hits.at(entry.position));
    }
    return ranked;
}

// "Heat 2 (1995)" becomes "heat2". The year must go while its brackets are still there: a bare
// number such as in "Blade Runner 2049" stays part of the key. A title without a-z or 0-9 gives an
// empty key.
QString normaliseTitleKey(const QString& title)
{
    static const QRegularExpression year(QStringLiteral("\\(\\s*(?:19|20)\\d{2}\\s*\\)"));
    QString key = title.toLower();
    key.remove(year);
    QString kept;
    kept.reserve(key.size());
    for (const QChar c : key) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            kept.append(c);
    }
    return kept.trimmed();
}

bool isNotAllCategory(const Category& category)
{
    return category.id != QLatin1String("__all__");
}
