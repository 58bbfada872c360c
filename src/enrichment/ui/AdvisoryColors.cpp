/*
 * Translates advisory tones and concern names into colours of the current theme. Nothing is
 * cached: theme() is read at each call, so a widget that keeps a returned colour has to ask again
 * after a theme change.
 */
#include "enrichment/ui/AdvisoryColors.h"

#include "core/ui/Theme.h"

namespace AdvisoryColors {

QColor ofTone(AdvisoryGroups::Tone tone)
{
    const Theme::Advisory& a = theme().advisory;
    switch (tone) {
    case AdvisoryGroups::Tone::green:
        return a.green;
    case AdvisoryGroups::Tone::yellow:
        return a.yellow;
    case AdvisoryGroups::Tone::orange:
        return a.orange;
    case AdvisoryGroups::Tone::red:
        return a.red;
    case AdvisoryGroups::Tone::grey:
        // Grey leaves the switch for the final return, which also catches a value outside the
        // enum. Without a default case the compiler can warn when a new tone is not handled.
        break;
    }
    return a.grey;
}

// The same mapping as ofTone but from the theme's separate label colours, so one tone can look
// different in the two.
QColor ofLabelTone(AdvisoryGroups::Tone tone)
{
    const Theme::Advisory& a = theme().advisory;
    switch (tone) {
    case AdvisoryGroups::Tone::green:
        return a.labelGreen;
    case AdvisoryGroups::Tone::yellow:
        return a.labelYellow;
    case AdvisoryGroups::Tone::orange:
        return a.labelOrange;
    case AdvisoryGroups::Tone::red:
        return a.labelRed;
    case AdvisoryGroups::Tone::grey:
        break;
    }
    return a.labelGrey;
}

// The match is exact and case-sensitive: "Nudity" gets the sexual colour, while "nudity" or an
// unknown name falls through to the colour for other concerns.
QColor ofConcern(const QString& concern)
{
    const Theme::Advisory& a = theme().advisory;
    if (concern == QStringLiteral("Violence"))
        return a.violence;
    if (concern == QStringLiteral("Sexual Content") || concern == QStringLiteral("Nudity"))
        return a.sexual;
    if (concern == QStringLiteral("LGBTQ+"))
        return a.lgbtq;
    if (concern == QStringLiteral("Substance Use") || concern == QStringLiteral("Strong Language"))
        return a.substance;
    if (concern == QStringLiteral("Abuse"))
        return a.abuse;
    if (concern == QStringLiteral("Mental Health"))
        return a.mentalHealth;
    if (concern == QStringLiteral("Animal Harm"))
        return a.animal;
    if (concern == QStringLiteral("Flashing Lights"))
        return a.flashing;
    return a.other;
}

} // namespace AdvisoryColors
