#include "core/records/CatalogLanguageFilter.h"

#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <atomic>

namespace {
const QString kEnglish = QStringLiteral("en");

struct FilterState
{
    QMutex mutex;
    QString setting;
    std::atomic<bool> enabled = false;
};

FilterState& state()
{
    static FilterState instance;
    return instance;
}

// Compiled once: the filter runs over every item of every catalog list.
const QRegularExpression& countryPrefix()
{
    static const QRegularExpression pattern = [] {
        QRegularExpression expression(QStringLiteral("^([A-Z]{2})\\s*-\\s*"));
        expression.optimize();
        return expression;
    }();
    return pattern;
}

const QRegularExpression& frenchRelease()
{
    static const QRegularExpression pattern = [] {
        QRegularExpression expression(
            QStringLiteral("\\b(VOSTFR|VF|TRUEFRENCH)\\b"), QRegularExpression::CaseInsensitiveOption);
        expression.optimize();
        return expression;
    }();
    return pattern;
}

bool holdsArabicScript(const QString& name)
{
    for (const QChar c : name) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    }
    return false;
}
} // namespace

QString CatalogLanguageFilter::setting()
{
    QMutexLocker lock(&state().mutex);
    return state().setting;
}

void CatalogLanguageFilter::setSetting(const QString& value)
{
    QMutexLocker lock(&state().mutex);
    state().setting = value;
    state().enabled = value == kEnglish;
}

bool CatalogLanguageFilter::isEnabled()
{
    return state().enabled;
}

void CatalogLanguageFilter::loadFrom(const PreferenceStore& preferences)
{
    setSetting(PreferenceKeys::settingLangFilter.readText(preferences));
}

bool CatalogLanguageFilter::keeps(const QString& name)
{
    if (!isEnabled())
        return true;
    const QRegularExpressionMatch prefix = countryPrefix().match(name);
    if (prefix.hasMatch() && prefix.capturedView(1) != QLatin1String("EN"))
        return false;
    if (holdsArabicScript(name))
        return false;
    return !frenchRelease().match(name).hasMatch();
}
