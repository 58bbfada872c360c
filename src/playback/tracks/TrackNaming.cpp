/*
 * Turns the raw title, language and id of reported tracks into the text the user reads. For the
 * audio and subtitle lists, a shared routine filters the reported tracks, names each one from its
 * language, release tag, role or cleaned title, and then numbers the names that repeat. The audio
 * line for media information takes a separate, simpler path that keeps titles as reported. Lookups
 * go through constant tables built on first use, with lower-case keys, so text must be lowered
 * before it is looked up.
 */
#include "playback/tracks/TrackNaming.h"

#include <QHash>
#include <QRegularExpression>

#include <utility>

namespace {

const QHash<QString, QString>& languageNames()
{
    // The rows are written one per language for reading and flattened here into one entry per
    // code, so "fre", "fra" and "fr" each lead to "French". The lambda runs once, on the first
    // call; later calls share the finished table.
    static const QHash<QString, QString> names = [] {
        const std::pair<QStringList, QString> rows[] = {
            { { "eng", "en" }, "English" },
            { { "fre", "fra", "fr" }, "French" },
            { { "ara", "ar" }, "Arabic" },
            { { "spa", "es" }, "Spanish" },
            { { "ger", "deu", "de" }, "German" },
            { { "ita", "it" }, "Italian" },
            { { "por", "pt" }, "Portuguese" },
            { { "tur", "tr" }, "Turkish" },
            { { "jpn", "ja" }, "Japanese" },
            { { "kor", "ko" }, "Korean" },
            { { "chi", "zh" }, "Chinese" },
            { { "rus", "ru" }, "Russian" },
            { { "hin", "hi" }, "Hindi" },
            { { "nld", "nl" }, "Dutch" },
            { { "pol", "pl" }, "Polish" },
            { { "swe", "sv" }, "Swedish" },
            { { "dan", "da" }, "Danish" },
            { { "nor", "no" }, "Norwegian" },
            { { "fin", "fi" }, "Finnish" },
            { { "ell", "el" }, "Greek" },
            { { "heb", "he" }, "Hebrew" },
            { { "tha", "th" }, "Thai" },
            { { "vie", "vi" }, "Vietnamese" },
            { { "ukr", "uk" }, "Ukrainian" },
            { { "ron", "ro" }, "Romanian" },
            { { "hun", "hu" }, "Hungarian" },
            { { "ces", "cs" }, "Czech" },
            { { "hrv", "hr" }, "Croatian" },
        };
        QHash<QString, QString> table;
        for (const auto& [codes, name] : rows)
            for (const auto& code : codes)
                table.insert(code, name);
        return table;
    }();
    return names;
}

const QHash<QString, QString>& releaseTagNames()
{
    // Keys are compared with the whole lower-case title, so "vostfr" is found under its own key
    // and never under "vost". The literals with an accent are split after \xA9 because a hex
    // escape takes in every hex digit that follows, and "bec" consists of such digits.
    static const QHash<QString, QString> names = {
        { "vo", "Original" },
        { "vost", "Original + subs" },
        { "vostfr", "Original + French subs" },
        { "vf", "French" },
        { "vff", "French (France)" },
        { "vfq",
            QString::fromUtf8("French (Qu\xC3\xA9"
                              "bec)") },
        { "vfi", "French (international)" },
        { "vq",
            QString::fromUtf8("French (Qu\xC3\xA9"
                              "bec)") },
        { "multi", "Multi-language" },
    };
    return names;
}

// One hit anywhere in a title is enough to drop it. Short words carry \b so that they count only
// as whole words: "rip" alone matches, "DVDRip" does not. A site ending needs its dot and a word
// end, so ".com" matches and ".community" does not.
const QRegularExpression& spamTitlePattern()
{
    // Compiled once: it runs for every track row of every sheet.
    static const QRegularExpression pattern(
        QStringLiteral(
            "www\\.|https?:|\\.(com|tv|net|org|me|cc|io)\\b|galaxy|rarbg|\\byts\\b|yify|\\bpsa\\b|\\bevo\\b|"
            "\\bfgt\\b|ettv|\\btgx\\b|telegram|t\\.me|encoded|excellence|visit\\s|download|join\\s|\\brip\\b|@"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QString middleDotJoin = QString::fromUtf8(" \xC2\xB7 ");

} // namespace

std::optional<QString> languageName(const QString& lowerCaseCode)
{
    const auto it = languageNames().constFind(lowerCaseCode);
    // Both calls return the same static table, which is what makes comparing the two iterators
    // valid.
    if (it == languageNames().constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> trackRoleLabel(const QString& title)
{
    // The order decides, since the first pattern that matches wins: "Forced SDH" becomes "SDH",
    // not "Forced". "forc" has no word boundaries and so covers "forced" and its French forms,
    // while "full" must stand alone.
    static const std::pair<QRegularExpression, QString> roles[] = {
        { QRegularExpression(QStringLiteral("\\b(sdh|cc|hearing|malentendants?|sourds?)\\b")), "SDH" },
        { QRegularExpression(QStringLiteral("forc")), "Forced" },
        { QRegularExpression(QString::fromUtf8("(complet|int\xC3\xA9gral|integral|\\bfull\\b)")), "Full" },
        { QRegularExpression(QStringLiteral("(commentaire|commentary)")), "Commentary" },
        { QRegularExpression(QStringLiteral("(audiodescription|descriptive|\\baudio ?desc\\b)")), "Described" },
        { QRegularExpression(QString::fromUtf8("(karaoke|karaok\xC3\xA9|songs?|lyrics)")), "Songs" },
    };
    // The patterns are lower case and have no case-insensitive option, so the title is lowered
    // first.
    const QString lower = title.toLower();
    for (const auto& [pattern, role] : roles) {
        if (pattern.match(lower).hasMatch())
            return role;
    }
    return std::nullopt;
}

bool isSpamTrackTitle(const QString& title)
{
    const QString trimmed = title.trimmed();
    if (spamTitlePattern().match(trimmed).hasMatch())
        return true;
    // Short titles are names a person typed; long ones with a dash or an exclamation are slogans.
    if (trimmed.size() <= 28)
        return false;
    // The dash counts only with a space on both sides, so a hyphenated word does not make a long
    // title a slogan. A title of 28 characters never gets here; one of 29 does.
    return trimmed.contains(QLatin1String(" - ")) || trimmed.endsWith(QLatin1Char('!'));
}

QString trackDisplayName(const std::optional<QString>& title, const std::optional<QString>& language, const QString& id,
    int index, const QString& kindWord)
{
    const QString trimmedTitle = title.value_or(QString()).trimmed();
    // The titles "auto" and "no" are placeholders and not names. A rejected title is not lost
    // ground: the name then comes from the language, the id or the position.
    const bool titleUsable = !trimmedTitle.isEmpty() && trimmedTitle != QLatin1String("auto")
        && trimmedTitle != QLatin1String("no") && !isSpamTrackTitle(trimmedTitle);

    const QString code = language.value_or(QString()).toLower().trimmed();
    std::optional<QString> name;
    if (!code.isEmpty()) {
        name = languageName(code);
        // A code outside the table is shown as reported, in its own spelling, whereas "und" and
        // "unk" leave the name empty. Reading *language is valid here because a non-empty code can
        // only come from a language that is set.
        if (!name && code != QLatin1String("und") && code != QLatin1String("unk"))
            name = *language;
    }

    if (titleUsable) {
        // The language comes first, then one description: release tag, else role, else the title
        // itself. Title "VFF" with "fre" gives "French · French (France)". Title "english" with
        // "eng" gives just "English", since a title that repeats the language is left out.
        QStringList parts;
        if (name)
            parts << *name;
        const QString lowerTitle = trimmedTitle.toLower();
        if (const auto tag = releaseTagNames().constFind(lowerTitle); tag != releaseTagNames().constEnd())
            parts << *tag;
        else if (const auto role = trackRoleLabel(trimmedTitle))
            parts << *role;
        else if (!name || trimmedTitle.compare(*name, Qt::CaseInsensitive) != 0)
            parts << trimmedTitle;
        return parts.join(middleDotJoin);
    }
    if (name)
        return *name;
    if (id == QLatin1String("auto"))
        return QStringLiteral("Default");
    return kindWord + QLatin1Char(' ') + QString::number(index + 1);
}

QStringList numberDuplicateLabels(const QStringList& labels)
{
    // Two passes are needed, as the first "English" can only get its number once a second one is
    // known to exist. "English", "French", "English" becomes "English (1)", "French", "English
    // (2)".
    QHash<QString, int> counts;
    for (const auto& label : labels)
        ++counts[label];
    QHash<QString, int> seen;
    QStringList result;
    result.reserve(labels.size());
    for (const auto& label : labels) {
        if (counts.value(label) < 2)
            result << label;
        else
            result << label + QStringLiteral(" (") + QString::number(++seen[label]) + QLatin1Char(')');
    }
    return result;
}

QString currentAudioLabel(const QList<TrackDescription>& audioTracks, const TrackDescription& current)
{
    QList<TrackDescription> candidates;
    for (const auto& track : audioTracks) {
        if (!track.isNone())
            candidates << track;
    }
    if (candidates.isEmpty())
        return {};
    // When the current track is not among the candidates, the first real track stands in for it,
    // so the label is empty only if that track has neither a language nor a usable title.
    TrackDescription entry = candidates.first();
    for (const auto& track : candidates) {
        if (track == current) {
            entry = track;
            break;
        }
    }
    // Shows codes outside the table ("und" too) as they are: this line is informative, not a choice.
    QString label;
    if (entry.language)
        label = languageName(entry.language->toLower()).value_or(*entry.language);
    const QString title = entry.title.value_or(QString());
    if (!title.isEmpty() && title != label && title != QLatin1String("no") && title != QLatin1String("auto"))
        label = label.isEmpty() ? title : label + QLatin1Char(' ') + title;
    return label;
}

namespace {
LabelledTracks labelTracks(const QList<TrackDescription>& reported, bool keepAuto, const QString& kindWord)
{
    LabelledTracks result;
    for (const auto& track : reported) {
        if (track.isNone() || (!keepAuto && track.isAuto()))
            continue;
        // The index is the row's place in the filtered list, read before the track is appended.
        // With the automatic entry kept in front, an unnamed second track is called "Audio 2";
        // skipped entries use up no number.
        result.labels << trackDisplayName(track.title, track.language, track.id, int(result.tracks.size()), kindWord);
        // Labels and tracks grow together, so that labels[i] always belongs to tracks[i].
        // Numbering afterwards keeps both the count and the order.
        result.tracks << track;
    }
    result.labels = numberDuplicateLabels(result.labels);
    return result;
}
} // namespace

LabelledTracks labelAudioTracks(const QList<TrackDescription>& reported)
{
    return labelTracks(reported, true, QStringLiteral("Audio"));
}

LabelledTracks labelSubtitleTracks(const QList<TrackDescription>& reported)
{
    return labelTracks(reported, false, QStringLiteral("Subtitle"));
}
