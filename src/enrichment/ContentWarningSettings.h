#pragma once

#include "enrichment/ContentAdvisory.h"

#include <QSet>
#include <QString>
#include <QStringList>

class PreferenceStore;

// Which advisory categories a filter mode blocks. Stored as its index.
enum class ContentFilterMode { off, family, kidSafe, custom };

// "ContentFilterMode.off" and so on.
QString contentFilterModeText(ContentFilterMode mode);

// The user's content-warning settings, as the settings screen stores them.
struct ContentWarningSettings
{
    bool show = true;
    ContentFilterMode mode = ContentFilterMode::off;
    // In the order they were picked, each once.
    QStringList customCategories;

    // Defaults for what is missing; a stored mode outside 0..3 is brought back into it.
    static ContentWarningSettings load(const PreferenceStore& preferences);

    QSet<QString> blockedCategories() const;
    // Whether a topic is one the mode blocks: by category, or by the words "nude" and "gore" when "Nudity" or
    // "Gore" is blocked. Votes do not matter here.
    bool flags(const AdvisoryTopic& topic) const;
};
