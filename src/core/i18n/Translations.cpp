#include "core/i18n/Translations.h"

#include "core/i18n/UiLocale.h"

#include <QFile>
#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>

// The resources live in a static library, so nothing would pull them into the program unless named here.
static void initTranslationResources()
{
    Q_INIT_RESOURCE(translations);
}

namespace {

using Table = QHash<QString, QString>;

Table loadTable(const QString& code)
{
    Table table;
    QFile file(QStringLiteral(":/translations/%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const auto json = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object())
        return table;
    for (const auto& [key, value] : json.items()) {
        if (value.is_string())
            table.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    }
    return table;
}

const QHash<QString, Table>& tables()
{
    static const QHash<QString, Table> all = [] {
        initTranslationResources();
        QHash<QString, Table> result;
        for (const QString& code : Translations::supportedLanguages())
            result.insert(code, loadTable(code));
        return result;
    }();
    return all;
}

} // namespace

const QStringList& Translations::supportedLanguages()
{
    static const QStringList codes { QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ar") };
    return codes;
}

bool Translations::isSupported(const QString& code)
{
    return supportedLanguages().contains(code);
}

QString Translations::lookup(const QString& languageCode, const QString& key)
{
    const auto table = tables().constFind(languageCode);
    if (table == tables().constEnd())
        return {};
    return table->value(key);
}

QStringList Translations::keys(const QString& languageCode)
{
    QStringList result = tables().value(languageCode).keys();
    std::sort(result.begin(), result.end());
    return result;
}

QString Translations::fillPlaceholders(QString text, const TranslateParams& params)
{
    for (const auto& [name, value] : params)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

QString translate(const QString& key, const TranslateParams& params)
{
    QString text = Translations::lookup(UiLocale::instance().code(), key);
    if (text.isNull())
        text = Translations::lookup(QStringLiteral("en"), key);
    if (text.isNull())
        text = key;
    return Translations::fillPlaceholders(std::move(text), params);
}
