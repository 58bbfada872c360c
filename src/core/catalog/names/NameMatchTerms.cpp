/*
 * Turns a typed search into two forms to look for and, on request, into an SQL condition with its
 * bound values. The query takes two paths: through the name rules, mark removal and hyphen
 * replacement into words, and straight from its lower-cased text into a run of letters and digits.
 * The condition is built from these stored forms alone, so the query is read once however many
 * statements use it.
 */
#include "core/catalog/names/NameMatchTerms.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/catalog/sqlite/SqlLike.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isArabicMark(char16_t c)
{
    return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640
        || (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E8) || (c >= 0x06EA && c <= 0x06ED);
}

} // namespace

QString NameMatchTerms::withoutArabicMarks(const QString& text)
{
    const auto first = std::find_if(text.begin(), text.end(), [](QChar c) { return isArabicMark(c.unicode()); });
    if (first == text.end())
        return text;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!isArabicMark(c.unicode()))
            kept.append(c);
    }
    return kept;
}

NameMatchTerms NameMatchTerms::of(const QString& query)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    NameMatchTerms terms;
    // The rules run first and so see capitals and hyphens as typed. With no rule matching,
    // "Spider-Man 2" gives the words "spider", "man" and "2", and the squashed form "spiderman2".
    terms.normalised = withoutArabicMarks(applyNameRules(query).toLower()).replace(u'-', u' ').trimmed();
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
        // Placeholders are unnamed, so arguments must be appended in the order of their LIKEs:
        // words first, then the squashed form.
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
    // A query of "-" that no rule changes ends here: its normalised text is empty and the pattern
    // is "%%", which fits any text.
    if (clauses.isEmpty()) {
        clause.arguments = { SqlLike::containing(normalised) };
        clause.where = wordLike;
        return clause;
    }
    clause.where = clauses.join(QStringLiteral(" OR "));
    return clause;
}
