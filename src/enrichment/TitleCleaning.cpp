/*
 * Strips provider decoration from catalog titles with ordered lists of regular expressions. Each
 * step works on the result of the one before, and blanks left behind are collapsed and trimmed at
 * the end. The lists are function statics, so the patterns are built once per process.
 */
#include "enrichment/TitleCleaning.h"

#include <QRegularExpression>

namespace {

struct Step
{
    QRegularExpression pattern;
    QString replacement;
};

QRegularExpression expression(const char* pattern, bool ignoreCase = false)
{
    QRegularExpression compiled(QString::fromUtf8(pattern),
        ignoreCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
    compiled.optimize();
    return compiled;
}

QString run(const QList<Step>& steps, QString text)
{
    for (const Step& step : steps)
        text.replace(step.pattern, step.replacement);
    return text.trimmed();
}

} // namespace

QString cleanTitleForEnrichment(const QString& title)
{
    // "|FR| ✪ Dark FHD - S01E02" loses marker, star, quality word and episode tail in turn and
    // ends as "Dark". The two-letter prefix step minds case, so a leading "Up - " stays.
    static const QList<Step> steps {
        { expression(R"(\|[A-Z]{2}\|\s*)"), {} },
        { expression("[✪☆★✯]"), {} },
        { expression(R"(\b(MULTI|VOSTFR|VOST|VF|VO|FHD|UHD|SD|HD|4K|CAM)\b)", true), {} },
        { expression(R"([_!](msub|multi|sub|dub))", true), {} },
        { expression(R"(\(\s*[A-Za-z]{2}\s*\))"), {} },
        { expression(R"(^[A-Z]{2}\s*-\s*)"), {} },
        { expression(R"(\s*-\s*S\d+E\d+.*$)"), {} },
        { expression(R"(\s{2,})"), QStringLiteral(" ") },
    };
    return run(steps, title);
}

QString cleanTitleForAdvisory(const QString& title)
{
    // "Heat (1995) 4K" becomes "Heat 4K" and then "Heat". A bare year needs a blank before it, so
    // the title "2012" survives.
    static const QList<Step> steps {
        { expression(R"(\s*\(\d{4}\)\s*)"), QStringLiteral(" ") },
        { expression(R"(\s+\d{4}\s*$)"), {} },
        { expression(R"(\s+[a-zA-Z]\s*$)"), {} },
        { expression(R"(\s*(VOSTFR|VOST|VF|VO|MULTI|FRENCH|ENGLISH|ARABIC)\s*)", true), QStringLiteral(" ") },
        { expression(R"(\|[A-Z]{2}\|\s*)"), {} },
        { expression(R"([✪☆★✯]\s*)"), {} },
        { expression(R"(\b(FHD|UHD|SD|HD|4K|ᴴᴰ)\b)", true), {} },
        { expression(R"(\s{2,})"), QStringLiteral(" ") },
    };
    return run(steps, title);
}
