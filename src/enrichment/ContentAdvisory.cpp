/*
 * Classifies advisory topics and derives an age bucket from them. Every topic test first requires
 * the topic to be confirmed, then looks at its category, its description or both, so an
 * unconfirmed topic influences none of the results built on these tests. ContentAdvisory asks
 * whether at least one warning passes a test, and ageBucket combines those answers from the
 * strictest level down.
 */
#include "enrichment/ContentAdvisory.h"

namespace {

// Lower-cases only the description, so the words passed in must already be lower case. A word
// matches anywhere in the text, also inside a longer word.
bool describes(const AdvisoryTopic& topic, std::initializer_list<const char*> words)
{
    const QString lower = topic.description.toLower();
    for (const char* word : words) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// Categories must match in full and in case, unlike the loose search in descriptions.
bool isCategory(const AdvisoryTopic& topic, std::initializer_list<const char*> categories)
{
    for (const char* category : categories) {
        if (topic.category == QLatin1String(category))
            return true;
    }
    return false;
}

} // namespace

bool AdvisoryTopic::isAbuse() const
{
    return isConfirmed() && isCategory(*this, { "Abuse" });
}

// Overlaps with isSubstance on "Drugs/Alcohol", but also catches other categories through the
// description, such as a "Mental Health" topic that mentions "drinking".
bool AdvisoryTopic::isDrinking() const
{
    return isConfirmed() && (isCategory(*this, { "Drugs/Alcohol" }) || describes(*this, { "alcohol", "drink" }));
}

bool AdvisoryTopic::isSubstance() const
{
    return isConfirmed() && isCategory(*this, { "Addiction", "Drugs/Alcohol" });
}

bool AdvisoryTopic::isNudity() const
{
    return isConfirmed() && describes(*this, { "nude" });
}

bool AdvisoryTopic::isSex() const
{
    return isConfirmed() && isCategory(*this, { "Sex" });
}

bool AdvisoryTopic::isViolence() const
{
    return isConfirmed() && isCategory(*this, { "Violence", "Bodily Harm" });
}

bool AdvisoryTopic::isLgbtq() const
{
    return isConfirmed() && isCategory(*this, { "LGBTQ+" });
}

bool AdvisoryTopic::isPhotosensitive() const
{
    return isConfirmed() && isCategory(*this, { "Photosensitive" });
}

bool AdvisoryTopic::isLanguage() const
{
    return isConfirmed() && (isCategory(*this, { "Language" }) || describes(*this, { "profanit", "slur", "language" }));
}

bool AdvisoryTopic::isAnimal() const
{
    return isConfirmed() && isCategory(*this, { "Animal" });
}

// The description counts whatever the category is, so a "Violence" topic that mentions "suicide"
// passes both this test and isViolence.
bool AdvisoryTopic::isMentalHealth() const
{
    return isConfirmed() && (isCategory(*this, { "Mental Health" }) || describes(*this, { "suicide", "self-harm" }));
}

bool AdvisoryTopic::isGore() const
{
    return isConfirmed() && describes(*this, { "gore" });
}

bool AdvisoryTopic::isReligious() const
{
    return isConfirmed() && isCategory(*this, { "Religious" });
}

// Needs both the category and the word, which makes each romance topic also a sex topic.
bool AdvisoryTopic::isRomance() const
{
    return isConfirmed() && isCategory(*this, { "Sex" }) && describes(*this, { "romanc" });
}

// Stops at the first topic that passes; with no warnings the answer is false.
bool ContentAdvisory::any(bool (AdvisoryTopic::*test)() const) const
{
    return std::any_of(
        warnings.begin(), warnings.end(), [test](const AdvisoryTopic& topic) { return (topic.*test)(); });
}

QList<AdvisoryTopic> ContentAdvisory::confirmedTopics() const
{
    QList<AdvisoryTopic> confirmed;
    for (const AdvisoryTopic& topic : warnings) {
        if (topic.isConfirmed())
            confirmed.append(topic);
    }
    return confirmed;
}

bool ContentAdvisory::hasPhotosensitive() const
{
    return any(&AdvisoryTopic::isPhotosensitive);
}

bool ContentAdvisory::hasLanguage() const
{
    return any(&AdvisoryTopic::isLanguage);
}

bool ContentAdvisory::hasAnimal() const
{
    return any(&AdvisoryTopic::isAnimal);
}

bool ContentAdvisory::hasMentalHealth() const
{
    return any(&AdvisoryTopic::isMentalHealth);
}

bool ContentAdvisory::hasGore() const
{
    return any(&AdvisoryTopic::isGore);
}

bool ContentAdvisory::hasReligious() const
{
    return any(&AdvisoryTopic::isReligious);
}

bool ContentAdvisory::hasRomanticContent() const
{
    return any(&AdvisoryTopic::isLgbtq) || any(&AdvisoryTopic::isRomance);
}

// The first rule that applies decides, so the checks must stay ordered from the highest age to the
// lowest. A "Violence" topic described as "gore" gives "18+", although violence alone would give
// "13+".
QString ContentAdvisory::ageBucket() const
{
    if (!hasData())
        return QStringLiteral("Not rated");
    if (any(&AdvisoryTopic::isGore))
        return QStringLiteral("18+");
    // The two tests may be met by different topics: one on sex and another on nudity together give
    // "18+", while either alone gives "16+".
    if (any(&AdvisoryTopic::isSex) && any(&AdvisoryTopic::isNudity))
        return QStringLiteral("18+");
    if (any(&AdvisoryTopic::isAbuse))
        return QStringLiteral("18+");
    // Since romance topics already count as sex, hasRomanticContent adds just the "LGBTQ+"
    // category to this rule.
    if (any(&AdvisoryTopic::isSex) || any(&AdvisoryTopic::isNudity) || hasRomanticContent())
        return QStringLiteral("16+");
    if (any(&AdvisoryTopic::isViolence) || any(&AdvisoryTopic::isSubstance) || any(&AdvisoryTopic::isDrinking))
        return QStringLiteral("13+");
    if (any(&AdvisoryTopic::isAnimal) || any(&AdvisoryTopic::isLanguage) || any(&AdvisoryTopic::isMentalHealth)
        || hasReligious())
        return QStringLiteral("7+");
    // Finding nothing is taken as "All Ages" only when enough topics were answered: 20 suffice,
    // while 19 still give "Not rated".
    return answeredTopics >= 20 ? QStringLiteral("All Ages") : QStringLiteral("Not rated");
}
