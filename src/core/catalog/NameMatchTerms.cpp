/*
 * Turns a search text into terms, and the terms into a WHERE clause with its arguments. A name
 * matches when it contains every word, in any order, or when its squashed form contains the
 * squashed text. "Spider-Man 2", if no name rule alters it, gives the words spider, man and 2 and
 * the squashed text spiderman2.
 */
#include "core/catalog/NameMatchTerms.h"

#include "core/catalog/CatalogNameRules.h"

#include <QRegularExpression>

namespace {

// The search text is the user's: "%" and "_" in it are letters to find, not patterns.
QString likeContaining(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        // The backslash is escaped too, being the ESCAPE character itself: 50% becomes %50\%%.
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return u'%' + escaped + u'%';
}

} // namespace

NameMatchTerms NameMatchTerms::of(const QString& query)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    NameMatchTerms terms;
    terms.normalised = applyNameRules(query).toLower().replace(u'-', u' ').trimmed();
    terms.words = terms.normalised.split(whiteSpace, Qt::SkipEmptyParts);
    // Taken from the raw query, so text that the name rules strip still counts here.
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
            clause.arguments.append(likeContaining(word));
        }
        clauses.append(u'(' + wordClauses.join(QStringLiteral(" AND ")) + u')');
    }
    if (!squashed.isEmpty()) {
        clauses.append(squashLike);
        clause.arguments.append(likeContaining(squashed));
    }
    // Both lists are empty for a blank query; its pattern is then %%, which matches every clean
    // name that is not NULL.
    if (clauses.isEmpty()) {
        clause.arguments = { likeContaining(normalised) };
        clause.where = wordLike;
        return clause;
    }
    clause.where = clauses.join(QStringLiteral(" OR "));
    return clause;
}
