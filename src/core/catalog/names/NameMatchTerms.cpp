#include "core/catalog/names/NameMatchTerms.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/catalog/sqlite/SqlLike.h"

#include <QRegularExpression>

NameMatchTerms NameMatchTerms::of(const QString& query)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    NameMatchTerms terms;
    terms.normalised = applyNameRules(query).toLower().replace(u'-', u' ').trimmed();
    terms.words = terms.normalised.split(whiteSpace, Qt::SkipEmptyParts);
    const QString lowered = query.toLower();
    terms.squashed.reserve(lowered.size());
    for (const QChar c : lowered) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            terms.squashed.append(c);
    }
    return terms;
}

NameMatchTerms::Clause NameMatchTerms::sqlClause() const
{
    static const QString wordLike = QStringLiteral("REPLACE(LOWER(clean_name), '-', ' ') LIKE ? ESCAPE '\\'");
    static const QString squashLike = QStringLiteral(
        "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(LOWER(clean_name),' ',''),'-',''),'.',''),':',''),'''','') LIKE ? "
        "ESCAPE '\\'");
    Clause clause;
    QStringList clauses;
    if (!words.isEmpty()) {
        QStringList wordClauses;
        for (const QString& word : words) {
            wordClauses.append(wordLike);
            clause.arguments.append(SqlLike::containing(word));
        }
        clauses.append(u'(' + wordClauses.join(QStringLiteral(" AND ")) + u')');
    }
    if (!squashed.isEmpty()) {
        clauses.append(squashLike);
        clause.arguments.append(SqlLike::containing(squashed));
    }
    if (clauses.isEmpty()) {
        clause.arguments = { SqlLike::containing(normalised) };
        clause.where = wordLike;
        return clause;
    }
    clause.where = clauses.join(QStringLiteral(" OR "));
    return clause;
}
