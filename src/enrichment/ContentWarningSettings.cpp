/*
 * Decides which advisory topics the user's filter blocks. Loading turns the stored preferences
 * into a mode and a list of picked categories; the mode then selects a set of category names, and
 * a topic is tested against that set. Names compare exactly, so those listed here must be spelled
 * as the service spells them.
 */
#include "enrichment/ContentWarningSettings.h"

#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

QString contentFilterModeText(ContentFilterMode mode)
{
    switch (mode) {
    case ContentFilterMode::off:
        return QStringLiteral("ContentFilterMode.off");
    case ContentFilterMode::family:
        return QStringLiteral("ContentFilterMode.family");
    case ContentFilterMode::kidSafe:
        return QStringLiteral("ContentFilterMode.kidSafe");
    case ContentFilterMode::custom:
        return QStringLiteral("ContentFilterMode.custom");
    }
    return {};
}

ContentWarningSettings ContentWarningSettings::load(const PreferenceStore& preferences)
{
    ContentWarningSettings settings;
    settings.show = preferences.boolOr(PreferenceKeys::contentWarningShow.key(), true);
    // The number is the position in the enum, so reordering ContentFilterMode would change the
    // meaning of stored settings. A stored 7 becomes 3 (custom), a stored -1 becomes 0 (off).
    const qint64 index = std::clamp<qint64>(preferences.intOr(PreferenceKeys::contentWarningMode.key(), 0), 0, 3);
    settings.mode = ContentFilterMode(index);
    settings.customCategories = preferences.stringListOr(PreferenceKeys::contentWarningCustom.key());
    settings.customCategories.removeDuplicates();
    return settings;
}

QSet<QString> ContentWarningSettings::blockedCategories() const
{
    switch (mode) {
    case ContentFilterMode::off:
        return {};
    case ContentFilterMode::family:
        return { QStringLiteral("Sex"), QStringLiteral("LGBTQ+"), QStringLiteral("Nudity"),
            QStringLiteral("Drugs/Alcohol"), QStringLiteral("Addiction"), QStringLiteral("Religious"),
            QStringLiteral("Language") };
    case ContentFilterMode::kidSafe:
        return { QStringLiteral("Violence"), QStringLiteral("Bodily Harm"), QStringLiteral("Sex"),
            QStringLiteral("Drugs/Alcohol"), QStringLiteral("Addiction"), QStringLiteral("Nudity"),
            QStringLiteral("Gore"), QStringLiteral("Abuse"), QStringLiteral("Animal"), QStringLiteral("Language") };
    case ContentFilterMode::custom:
        // The picked categories count in this mode alone, and an empty list blocks nothing.
        return QSet<QString>(customCategories.begin(), customCategories.end());
    }
    return {};
}

bool ContentWarningSettings::flags(const AdvisoryTopic& topic) const
{
    if (mode == ContentFilterMode::off)
        return false;
    const QSet<QString> blocked = blockedCategories();
    if (blocked.contains(topic.category))
        return true;
    // Catches topics filed under another category. In family mode a description with "nude" is
    // flagged because "Nudity" is blocked, while "gore" is not, since that mode leaves "Gore" out.
    const QString lower = topic.description.toLower();
    return (blocked.contains(QStringLiteral("Nudity")) && lower.contains(QLatin1String("nude")))
        || (blocked.contains(QStringLiteral("Gore")) && lower.contains(QLatin1String("gore")));
}
