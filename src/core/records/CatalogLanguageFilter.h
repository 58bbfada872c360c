#pragma once

#include <QString>

class PreferenceStore;

// The "English content only" filter on catalog names. Process-wide: read from the preference at start-up,
// changed by the settings switch, consulted by every stream and screen list (possibly off the event loop).
class CatalogLanguageFilter
{
public:
    CatalogLanguageFilter() = delete;

    // "en" switches the filter on; any other text, "" included, leaves it off.
    static QString setting();
    static void setSetting(const QString& value);
    static bool isEnabled();
    // Start-up: the stored setting_lang_filter, a missing value counting as "".
    static void loadFrom(const PreferenceStore& preferences);

    // True when an item of this name is to be shown.
    static bool keeps(const QString& name);

    // The items whose name the filter keeps, in their order; nameOf reads an item's name.
    template <typename List, typename NameOf> static List keepOnly(const List& items, NameOf nameOf)
    {
        if (!isEnabled())
            return items;
        List kept;
        for (const auto& item : items) {
            if (keeps(nameOf(item)))
                kept.push_back(item);
        }
        return kept;
    }
};
