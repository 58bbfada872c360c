#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// One catalog name rule: every match of the pattern in a title is replaced by the replacement, which is
// inserted literally ("$1" and "\1" stay as they are: the rules come from outside and are data, not code).
struct NameRule
{
    QRegularExpression pattern;
    QString replacement;

    // Compiles a rule; case-insensitive when flags contain "i". A pattern that does not compile is logged under
    // "runtime" as: skipping rule "<pattern>": <error>, and gives nothing.
    static std::optional<NameRule> compile(const QString& pattern, const QString& flags, const QString& replacement);
    // The rules of a runtime document's list of {"p", "f", "r"} objects, in order. Entries with an empty "p" and
    // patterns that do not compile are left out.
    static QList<NameRule> listFromJson(const nlohmann::ordered_json& rules);
};
