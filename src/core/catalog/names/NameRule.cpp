/*
 * Reads replacement rules out of a JSON array and compiles each into a regular expression, keeping
 * the array's order. An entry that cannot be used costs only itself: the loop passes over it and
 * goes on with the next.
 */
#include "core/catalog/names/NameRule.h"

#include "core/log/AppLog.h"

#include <nlohmann/json.hpp>

namespace {
// A missing key and a JSON null both give a null string, which listFromJson treats as an empty
// pattern. Other values that are not strings give their JSON text, so the number 12 reads as "12".
QString textOf(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}
} // namespace

std::optional<NameRule> NameRule::compile(const QString& pattern, const QString& flags, const QString& replacement)
{
    const auto options = flags.contains(QLatin1Char('i')) ? QRegularExpression::CaseInsensitiveOption
                                                          : QRegularExpression::NoPatternOption;
    QRegularExpression expression(pattern, options);
    if (!expression.isValid()) {
        AppLog::log(QStringLiteral("runtime"),
            QStringLiteral("skipping rule \"%1\": %2").arg(pattern, expression.errorString()));
        return std::nullopt;
    }
    // Compile now, not at the first title of a catalog sync.
    expression.optimize();
    return NameRule { std::move(expression), replacement };
}

QList<NameRule> NameRule::listFromJson(const nlohmann::ordered_json& rules)
{
    QList<NameRule> result;
    // A document without a usable list gives no rules instead of an error.
    if (!rules.is_array())
        return result;
    for (const auto& entry : rules) {
        if (!entry.is_object())
            continue;
        const QString pattern = textOf(entry, "p");
        if (pattern.isEmpty())
            continue;
        if (auto rule = compile(pattern, textOf(entry, "f"), textOf(entry, "r")))
            result.append(std::move(*rule));
    }
    return result;
}
