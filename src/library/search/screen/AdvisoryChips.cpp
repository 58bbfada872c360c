/*
 * Keeps the fixed table of advisory chips and tests a title's warnings against those switched on.
 * A chip's name links the table to the set of active chips, so renaming one also changes its key.
 */
#include "library/search/screen/AdvisoryChips.h"

namespace AdvisoryChips {

const QList<Chip>& all()
{
    // Built at the first call and kept from then on, so callers may hold the returned reference.
    static const QList<Chip> chips = {
        { QStringLiteral("LGBTQ+"), QStringLiteral("🏳"), [](const AdvisoryTopic& t) { return t.isLgbtq(); } },
        { QStringLiteral("Violence"), QStringLiteral("🩸"), [](const AdvisoryTopic& t) { return t.isViolence(); } },
        { QStringLiteral("Sexual Content"), QStringLiteral("🔞"), [](const AdvisoryTopic& t) { return t.isSex(); } },
        { QStringLiteral("Nudity"), QStringLiteral("👁"), [](const AdvisoryTopic& t) { return t.isNudity(); } },
        { QStringLiteral("Substance Use"), QStringLiteral("🍷"),
            [](const AdvisoryTopic& t) { return t.isSubstance() || t.isDrinking(); } },
        { QStringLiteral("Abuse"), QStringLiteral("⚠"), [](const AdvisoryTopic& t) { return t.isAbuse(); } },
    };
    return chips;
}

QString text(const Chip& chip)
{
    return chip.emoji + u' ' + chip.name;
}

// One matching warning rejects the title: with Violence and Nudity on, a title warned only for
// nudity fails. An empty set or an advisory without warnings passes.
bool passes(const ContentAdvisory& advisory, const QSet<QString>& chipsOn)
{
    for (const Chip& chip : all()) {
        if (!chipsOn.contains(chip.name))
            continue;
        for (const AdvisoryTopic& topic : advisory.warnings) {
            if (chip.holds(topic))
                return false;
        }
    }
    return true;
}

} // namespace AdvisoryChips
