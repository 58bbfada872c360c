#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// What a name search looks for in the catalog's clean names, read from the text the user typed.
//
// words: the query after the name rules, lower-cased, hyphens as blanks, split at white space; a name matches
// when it contains every word (its hyphens read as blanks). squashed: the query lower-cased with everything
// outside a-z and 0-9 removed; a name matches when it contains it once its blanks, hyphens, full stops, colons
// and apostrophes are removed. A name matches when either holds. With neither (a query of blanks), every name
// matches. Matching is by substring, letters A-Z without regard to case; "%" and "_" are plain characters.
struct NameMatchTerms
{
    QStringList words;
    QString squashed;
    QString normalised; // the text the words were split from

    static NameMatchTerms of(const QString& query);

    // The form in which names and queries are compared: Arabic vowel marks, Quranic marks and the tatweel left
    // out, so that a name written with its vowels and a query typed without them (or the other way round) meet.
    // Text without them comes back unchanged.
    static QString withoutArabicMarks(const QString& text);

    bool matchesEverything() const { return words.isEmpty() && squashed.isEmpty(); }

    // The same match as an SQL condition on clean_name with its bound values, for one table's statement:
    // word LIKEs ANDed, ORed with the squashed LIKE ("%" and "_" escaped, ESCAPE '\'). Every value is bound.
    struct Clause
    {
        QVariantList arguments;
        QString where;
    };
    Clause sqlClause() const;
};
