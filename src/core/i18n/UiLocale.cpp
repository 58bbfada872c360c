/*
 * Holds the interface language in one process-wide object, restores it from the preferences and
 * stores the user's choice. Both tasks change it through set(), and neither awaits anything, so
 * their work is done when the call returns.
 */
#include "core/i18n/UiLocale.h"

#include "core/i18n/Translations.h"
#include "platform/PreferenceStore.h"

namespace {
const QString kLocaleKey = QStringLiteral("app_ui_locale");
}

UiLocale& UiLocale::instance()
{
    static UiLocale* locale = new UiLocale; // lives as long as the process; no destruction-order surprises
    return *locale;
}

QString UiLocale::code() const
{
    return languageCode(m_locale);
}

void UiLocale::set(const QLocale& locale)
{
    // Languages are compared, not locales: en_US to en_GB replaces m_locale but emits nothing. The
    // assignment precedes the signal so that listeners calling code() read the new language.
    const QString before = code();
    m_locale = locale;
    if (code() != before)
        Q_EMIT changed(code());
}

QString UiLocale::languageCode(const QLocale& locale)
{
    return QLocale::languageToCode(locale.language());
}

QString currentLanguageCode()
{
    return UiLocale::instance().code();
}

QCoro::Task<> loadUiLanguage(PreferenceStore& preferences, QLocale platformLocale)
{
    try {
        const QString stored = preferences.getString(kLocaleKey).value_or(QString());
        if (Translations::isSupported(stored)) {
            UiLocale::instance().set(QLocale(stored));
            co_return;
        }
        // Reached also when nothing is stored. The territory is dropped: fr_CA gives "fr", which
        // is supported.
        const QString platform = UiLocale::languageCode(platformLocale);
        if (Translations::isSupported(platform))
            UiLocale::instance().set(QLocale(platform));
    } catch (...) {
        // The restore never fails: the interface keeps the language it has.
    }
    co_return;
}

QCoro::Task<> setUiLanguage(PreferenceStore& preferences, QString code)
{
    if (!Translations::isSupported(code))
        co_return;
    UiLocale::instance().set(QLocale(code));
    try {
        preferences.setString(kLocaleKey, code);
    } catch (...) {
        // Not stored: the new language still holds for this run.
    }
    co_return;
}
