/*
 * Reads language and subtitle hints out of a catalog title. A working copy is first stripped of
 * quality and format tags so that a language code behind them comes to the end. The language is
 * then sought in a fixed order, where the first hit wins: prefix, pair at the end, single code at
 * the end. The three flags are read from the untouched title, because the stripping removes the
 * very words they look for.
 */
#include "playback/tracks/ReleaseTags.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Holds codes such as IT and NO that the suffix set leaves out: "IT - Movie" names a language,
// "Movie IT" does not.
const QSet<QString>& prefixLanguageCodes()
{
    static const QSet<QString> codes = { "AR", "EN", "FR", "ES", "DE", "IT", "PT", "NL", "TR", "RU", "PL", "RO", "SV",
        "NO", "DA", "FI", "EL", "HE", "HI", "JA", "KO", "ZH", "CS", "HU", "BG", "SR", "HR", "FA", "ID", "TH", "VI" };
    return codes;
}

// Deliberately not the prefix set: it holds "TB" and lacks codes that end titles for other reasons.
const QSet<QString>& suffixLanguageCodes()
{
    static const QSet<QString> codes = { "AR", "FR", "TR", "TB", "ES", "DE", "PT", "NL", "RU", "PL", "RO", "SV", "FI",
        "HI", "JA", "KO", "ZH", "CS", "HU", "BG", "SR", "HR", "FA", "TH" };
    return codes;
}

// "Rocky II" is a sequel, not a language.
const QSet<QString>& romanNumeralSuffixes()
{
    static const QSet<QString> numerals = { "II", "IV", "VI", "IX", "XI", "XX" };
    return numerals;
}

const QRegularExpression& releaseTagPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(MULTI|VOSTFR|VOST|VF|VO|FHD|UHD|SD|HD|4K|CAM|WEB|DL|TS|HEVC|H26[45]|X26[45]|1080P?|720P?|"
                       "2160P?)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& subMarkerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[_!]m?sub\\b"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

ReleaseTags parseReleaseTags(const QString& title)
{
    static const QRegularExpression trailingSeparators(QStringLiteral("[\\s\\-_.]+$"));
    // The language patterns are case-sensitive, unlike the tag patterns, so ordinary lower-case
    // words are not taken for codes.
    static const QRegularExpression prefixPattern(QStringLiteral("^([A-Z]{2})\\s*-\\s*"));
    static const QRegularExpression pairSuffixPattern(QStringLiteral("[\\s_]([A-Z]{2})-([A-Z]{2})\\s*$"));
    static const QRegularExpression singleSuffixPattern(QStringLiteral("[\\s_\\-]([A-Z]{2})\\s*$"));
    static const QRegularExpression vostPattern(
        QStringLiteral("\\bVOST[A-Z]{0,2}\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression multiPattern(
        QStringLiteral("\\bMULTI\\b"), QRegularExpression::CaseInsensitiveOption);

    ReleaseTags tags;

    QString cleaned = title;
    // Tags become a space rather than nothing, which keeps the words around them apart. "Movie
    // AR-FR 1080p" ends up as "Movie AR-FR" once the trailing separators are gone.
    cleaned.replace(releaseTagPattern(), QStringLiteral(" "));
    cleaned.replace(subMarkerPattern(), QStringLiteral(" "));
    cleaned.remove(trailingSeparators);
    while (!cleaned.isEmpty() && cleaned.back().isSpace())
        cleaned.chop(1);

    // The prefix is read from the raw title: release tags never start a title.
    if (const auto m = prefixPattern.match(title); m.hasMatch() && prefixLanguageCodes().contains(m.captured(1)))
        tags.language = m.captured(1);

    if (!tags.language) {
        // Has to come before the single suffix, which also accepts a hyphen in front and would
        // reduce "Movie AR-FR" to "FR" instead of "AR/FR". A pair with an unknown half falls
        // through to that test.
        const auto m = pairSuffixPattern.match(cleaned);
        if (m.hasMatch() && suffixLanguageCodes().contains(m.captured(1))
            && prefixLanguageCodes().contains(m.captured(2)))
            tags.language = m.captured(1) + QLatin1Char('/') + m.captured(2);
    }

    if (!tags.language) {
        const auto m = singleSuffixPattern.match(cleaned);
        if (m.hasMatch() && !romanNumeralSuffixes().contains(m.captured(1))
            && suffixLanguageCodes().contains(m.captured(1)))
            tags.language = m.captured(1);
    }

    // "Movie VOSTFR" sets vost and hasSubtitles but leaves language empty, since the tag is no
    // separate two-letter code.
    tags.vost = vostPattern.match(title).hasMatch();
    tags.hasSubtitles = subMarkerPattern().match(title).hasMatch() || tags.vost;
    tags.multiAudio = multiPattern.match(title).hasMatch();
    return tags;
}
