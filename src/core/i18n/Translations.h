#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Named placeholder values, applied in the order given (a map would sort them).
using TranslateParams = QList<QPair<QString, QString>>;

// The text of a dotted key in the current interface language (UiLocale), with "{name}" placeholders filled.
// Falls back to the English text, then to the key itself. Braces without a matching parameter stay as they are.
QString translate(const QString& key, const TranslateParams& params = {});

// The translation tables, compiled into the program as one JSON object per language.
class Translations
{
public:
    // The supported interface languages, in the order the settings offer them.
    static const QStringList& supportedLanguages();
    static bool isSupported(const QString& code);

    // The text of key in the language's table; a null string when the language or the key is missing.
    static QString lookup(const QString& languageCode, const QString& key);
    // The keys of one language's table, sorted.
    static QStringList keys(const QString& languageCode);

    // Replaces every "{name}" of each parameter, in the order given.
    static QString fillPlaceholders(QString text, const TranslateParams& params);
};
