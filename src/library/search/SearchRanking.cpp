#include "library/search/SearchRanking.h"

#include <QRegularExpression>

#include <algorithm>

int SearchRanking::scoreSearchMatch(const SearchResult& hit, const QString& query)
{
    const QString name = hit.displayName.toLower();
    const QString q = query.toLower();
    if (name == q)
        return exactScore;
    if (name.startsWith(q))
        return prefixScore;
    const QRegularExpression wordStart(QStringLiteral("(^|[^a-z0-9])") + QRegularExpression::escape(q));
    if (wordStart.match(name).hasMatch())
        return wordStartScore;
    return anywhereScore;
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
    for (qsizetype i = 0; i < hits.size(); ++i) {
        const int score = scoreSearchMatch(hits.at(i), query);
        anyStrong = anyStrong || score >= strongMatch;
        scored.push_back({ score, i });
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    SearchResultList ranked;
    ranked.reserve(hits.size());
    for (const Scored& entry : scored) {
        if (!anyStrong || entry.score >= strongMatch)
            ranked.append(hits.at(entry.position));
    }
    return ranked;
}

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
