/*
 * Turns advisory topics and rating strings into what a panel shows: group names, icons, concern
 * chips, tones and vote texts. Grouping takes the confirmed topics and gives each exactly one
 * group by the first rule that fits, while the chips are independent tests, so one topic can raise
 * several of them. The functions keep no state between calls apart from the compiled rating
 * patterns, and text that no rule knows falls through to a neutral answer.
 */
#include "enrichment/AdvisoryGroups.h"

#include <QRegularExpression>

namespace AdvisoryGroups {

namespace {

// The search is case-sensitive and the parts are lower case, so callers pass lower-cased text.
// Parts may be word stems: "profanit" finds both "profanity" and "profanities".
bool has(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* part : parts) {
        if (text.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

// Takes the topic test as a member pointer. The tests passed in here check for confirmation
// themselves, so the unfiltered warnings can be scanned.
bool anyTopic(const ContentAdvisory& advisory, bool (AdvisoryTopic::*test)() const)
{
    for (const AdvisoryTopic& topic : advisory.warnings) {
        if ((topic.*test)())
            return true;
    }
    return false;
}

} // namespace

// The order of the rules decides the group, because a topic may fit several and the first one
// wins. Categories are compared exactly, including case, while descriptions are searched in lower
// case.
QString groupOf(const AdvisoryTopic& topic)
{
    const QString& c = topic.category;
    const QString d = topic.description.toLower();
    if (c == QStringLiteral("LGBTQ+"))
        return QStringLiteral("Romantic Content");
    if (c == QStringLiteral("Prejudice") && has(d, { "homophob", "lgbt", "misgender" }))
        return QStringLiteral("Romantic Content");
    // Comes before the category rules below, so a "Sex" or "Violence" topic whose description
    // mentions "nude" is grouped as "Nudity".
    if (d.contains(QStringLiteral("nude")))
        return QStringLiteral("Nudity");
    if (c == QStringLiteral("Violence"))
        return QStringLiteral("Violence");
    if (c == QStringLiteral("Bodily Harm") || d.contains(QStringLiteral("gore")))
        return QStringLiteral("Violence");
    if (c == QStringLiteral("Abuse") || c == QStringLiteral("Mental Health"))
        return QStringLiteral("Mature Themes");
    if (c == QStringLiteral("Religious") || has(d, { "suicide", "self-harm" }))
        return QStringLiteral("Mature Themes");
    if (c == QStringLiteral("Addiction"))
        return QStringLiteral("Substance Use");
    if (c == QStringLiteral("Drugs/Alcohol") || has(d, { "alcohol", "drink" }))
        return QStringLiteral("Substance Use");
    // Tested ahead of the "Sex" rule, so a "Sex" topic described with "sexual language" lands in
    // "Strong Language".
    if (has(d, { "profanit", "slur", "language" }))
        return QStringLiteral("Strong Language");
    if (c == QStringLiteral("Sex"))
        return QStringLiteral("Sexual Content");
    return c;
}

// Expects the exact names that groupOf returns. A group that is just a topic's own category, such
// as "Animal", gets the information sign, so renaming a group means changing both functions.
QString iconOf(const QString& group)
{
    if (group == QStringLiteral("Mature Themes") || group == QStringLiteral("Sexual Content"))
        return QStringLiteral("🔞");
    if (group == QStringLiteral("Strong Language"))
        return QStringLiteral("💬");
    if (group == QStringLiteral("Violence"))
        return QStringLiteral("🩸");
    if (group == QStringLiteral("Substance Use"))
        return QStringLiteral("🍷");
    if (group == QStringLiteral("Romantic Content"))
        return QStringLiteral("💕");
    if (group == QStringLiteral("Nudity"))
        return QStringLiteral("👁");
    return QStringLiteral("ℹ");
}

QList<QPair<QString, QList<AdvisoryTopic>>> groupTopics(const ContentAdvisory& advisory)
{
    QList<QPair<QString, QList<AdvisoryTopic>>> groups;
    for (const AdvisoryTopic& topic : advisory.confirmedTopics()) {
        const QString group = groupOf(topic);
        // A linear search in a list, rather than a sorted map, keeps the groups in the order in
        // which they first appear. Topics inside a group keep their order too.
        auto found
            = std::find_if(groups.begin(), groups.end(), [&](const auto& entry) { return entry.first == group; });
        if (found == groups.end())
            groups.append({ group, { topic } });
        else
            found->second.append(topic);
    }
    return groups;
}

// Works on the topic tests and not on groupOf, so the chips can differ from the groups: a
// confirmed "Sex" topic that mentions "nude" gives both "Sexual Content" and "Nudity" here, but
// only the group "Nudity" there.
QStringList rowConcerns(const ContentAdvisory& advisory)
{
    QStringList chips;
    if (anyTopic(advisory, &AdvisoryTopic::isLgbtq))
        chips.append(QStringLiteral("LGBTQ+"));
    // Gore has no chip of its own; it counts as violence even when the topic's category is a
    // different one.
    if (anyTopic(advisory, &AdvisoryTopic::isViolence) || advisory.hasGore())
        chips.append(QStringLiteral("Violence"));
    if (anyTopic(advisory, &AdvisoryTopic::isSex))
        chips.append(QStringLiteral("Sexual Content"));
    if (anyTopic(advisory, &AdvisoryTopic::isNudity))
        chips.append(QStringLiteral("Nudity"));
    if (anyTopic(advisory, &AdvisoryTopic::isSubstance) || anyTopic(advisory, &AdvisoryTopic::isDrinking))
        chips.append(QStringLiteral("Substance Use"));
    if (anyTopic(advisory, &AdvisoryTopic::isAbuse))
        chips.append(QStringLiteral("Abuse"));
    if (advisory.hasMentalHealth())
        chips.append(QStringLiteral("Mental Health"));
    if (advisory.hasAnimal())
        chips.append(QStringLiteral("Animal Harm"));
    if (advisory.hasLanguage())
        chips.append(QStringLiteral("Strong Language"));
    if (advisory.hasPhotosensitive())
        chips.append(QStringLiteral("Flashing Lights"));
    return chips;
}

// Takes the strings that ContentAdvisory::ageBucket returns; "Not rated" ends up grey.
Tone ageBucketTone(const QString& bucket)
{
    if (bucket == QStringLiteral("All Ages") || bucket == QStringLiteral("7+"))
        return Tone::green;
    if (bucket == QStringLiteral("13+"))
        return Tone::yellow;
    if (bucket == QStringLiteral("16+"))
        return Tone::orange;
    if (bucket == QStringLiteral("18+"))
        return Tone::red;
    return Tone::grey;
}

// The patterns run from strictest to mildest because they match parts of the text: "PG-13" has to
// meet orange before the yellow \bPG\b, and "NC-17" has to meet red before the green 7. The word
// boundaries around R keep "UNRATED" from turning red.
Tone certificationTone(const QString& certification)
{
    static const QRegularExpression red(QStringLiteral("(NC-?17|\\bR\\b|TV-MA|18|X)"));
    static const QRegularExpression orange(QStringLiteral("(PG-?13|TV-14|16|15)"));
    static const QRegularExpression yellow(QStringLiteral("(\\bPG\\b|TV-PG|12|10)"));
    static const QRegularExpression green(QStringLiteral("(\\bG\\b|TV-G|TV-Y|\\bU\\b|ALL|0|7)"));
    const QString text = certification.toUpper();
    if (red.match(text).hasMatch())
        return Tone::red;
    if (orange.match(text).hasMatch())
        return Tone::orange;
    if (yellow.match(text).hasMatch())
        return Tone::yellow;
    if (green.match(text).hasMatch())
        return Tone::green;
    return Tone::grey;
}

// Because the whole text must be equal, the order of the tests doesn't matter here, and spellings
// outside the lists are grey: "NC17" is red in certificationTone but grey here.
Tone certificationLabelTone(const QString& certification)
{
    const QString text = certification.toUpper();
    const auto in = [&](std::initializer_list<const char*> values) {
        for (const char* value : values) {
            if (text == QLatin1String(value))
                return true;
        }
        return false;
    };
    if (in({ "G", "TV-G", "TV-Y", "U", "TP" }))
        return Tone::green;
    if (in({ "PG", "TV-PG", "10", "12" }))
        return Tone::yellow;
    if (in({ "PG-13", "TV-14", "13", "16" }))
        return Tone::orange;
    if (in({ "R", "TV-MA", "18", "NC-17" }))
        return Tone::red;
    return Tone::grey;
}

double agreement(const AdvisoryTopic& topic)
{
    // The sum is checked before dividing, so a topic without votes gives 0 instead of 0/0.
    const qint64 votes = topic.yesVotes + topic.noVotes;
    return votes > 0 ? double(topic.yesVotes) / double(votes) : 0.0;
}

QString agreementText(const AdvisoryTopic& topic)
{
    // Rounds to a whole percent: 2 yes and 1 no give 0.667, shown as "67% agree  (3 votes)".
    return QString::number(qRound(agreement(topic) * 100)) + QStringLiteral("% agree  (")
        + QString::number(topic.yesVotes + topic.noVotes) + QStringLiteral(" votes)");
}

} // namespace AdvisoryGroups
