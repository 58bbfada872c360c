#include "core/i18n/Translations.h"

#include "core/i18n/UiLocale.h"

#include <QFile>
#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <mutex>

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
    // Into a hash: the file's order is of no use, and keeping it makes every key's insertion look at all before it.
    const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object())
        return table;
    for (const auto& [key, value] : json.items()) {
        if (value.is_string())
            table.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    }
    return table;
}

// One table per language, read on its first use: a start in English reads the English table only.
const Table* table(const QString& code)
{
    const qsizetype index = Translations::supportedLanguages().indexOf(code);
    if (index < 0)
        return nullptr;
    struct Read
    {
        std::once_flag once;
        Table table;
    };
    static std::array<Read, 3> tables;
    Q_ASSERT(index < qsizetype(tables.size()));
    Read& read = tables[size_t(index)];
    std::call_once(read.once, [&] {
        initTranslationResources();
        read.table = loadTable(code);
    });
    return &read.table;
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
    const Table* found = table(languageCode);
    return found ? found->value(key) : QString();
}

QStringList Translations::keys(const QString& languageCode)
{
    const Table* found = table(languageCode);
    QStringList result = found ? found->keys() : QStringList();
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
