#include "core/CountryPrefix.h"

#include <QRegularExpression>

namespace {

// \w and \s stay ASCII: Unicode properties are not switched on.
const QRegularExpression& categoryPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\|(\\w+)\\|\\s*[✪☆★✯]?\\s*(.+)"));
    return pattern;
}

const QRegularExpression& channelPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[\\|\\[](\\w+)[\\|\\]]\\s*[✪☆★✯]?\\s*(.+)"));
    return pattern;
}

CountryPrefix split(const QString& name, const QRegularExpression& pattern, bool bracketsCount)
{
    // Most names hold no delimiter at all; skipping the expression for them keeps lists of 100,000 names fast.
    const bool mayMatch = name.contains(u'|') || (bracketsCount && name.contains(u'['));
    if (mayMatch) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            return {match.captured(1), match.captured(2).trimmed()};
    }
    return {QString(), name.trimmed()};
}

} // namespace

CountryPrefix CountryPrefix::ofCategoryName(const QString& name)
{
    return split(name, categoryPattern(), false);
}

CountryPrefix CountryPrefix::ofChannelName(const QString& name)
{
    return split(name, channelPattern(), true);
}
