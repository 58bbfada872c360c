#pragma once

#include <QString>

// Provider names often carry a country code in front, such as "|FR| Sport" or "[DE] News". The split finds the
// first such code anywhere in the name; without one, country is empty and displayName is the whole name.
struct CountryPrefix
{
    QString country;
    QString displayName;

    // Only "|XX|" counts.
    static CountryPrefix ofCategoryName(const QString& name);
    // "|" or "[" before the code and "|" or "]" after it, in any pairing.
    static CountryPrefix ofChannelName(const QString& name);
    // ofChannelName's displayName when the name carries a code, else a null string; without making the code's
    // own string, which lists of a hundred thousand channels would pay for nothing where only the name is kept.
    static QString shownPartOfChannelName(const QString& name);
};
