/*
 * Keeps the current name rules behind a mutex and runs a text through them in order, each rule
 * working on the result of the one before. A list is not changed once it is in the slot: replacing
 * or dropping puts a new list there, so a caller can walk the one it was given without holding the
 * lock.
 */
#include "core/catalog/names/CatalogNameRules.h"

#include "core/log/AppLog.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex& rulesMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<const CatalogNameRules::List>& rulesSlot()
{
    // Starts as an empty list rather than a null pointer, since callers dereference it unchecked.
    static std::shared_ptr<const CatalogNameRules::List> rules = std::make_shared<const CatalogNameRules::List>();
    return rules;
}

// Replaces every match of the rule by its replacement, taken literally (QString::replace would expand "\1").
// Follows the usual global-replace walk: after an empty match the search goes on one character further.
// Answers nothing when the expression fails to match for a reason other than "no match".
std::optional<QString> replaceLiterally(const NameRule& rule, const QString& text)
{
    QString result;
    bool matched = false;
    qsizetype copied = 0;
    qsizetype offset = 0;
    // The bound is inclusive so that an empty text, or the end of one, can still match. With x*
    // replaced by -, ab becomes -a-b-.
    while (offset <= text.size()) {
        const QRegularExpressionMatch match = rule.pattern.match(text, offset);
        if (!match.isValid())
            return std::nullopt;
        if (!match.hasMatch())
            break;
        matched = true;
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        result += rule.replacement;
        copied = match.capturedEnd();
        if (match.capturedLength() > 0) {
            offset = copied;
            continue;
        }
        if (copied >= text.size())
            break;
        // A surrogate pair is stepped over whole, so the next search does not begin in the middle
        // of a character.
        const bool pair
            = text.at(copied).isHighSurrogate() && copied + 1 < text.size() && text.at(copied + 1).isLowSurrogate();
        offset = copied + (pair ? 2 : 1);
    }
    if (!matched)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

void dropRule(const NameRule& failed)
{
    bool removed = false;
    {
        // The slot is read directly because current() would take the same non-recursive mutex and
        // deadlock.
        QMutexLocker lock(&rulesMutex());
        auto remaining = std::make_shared<CatalogNameRules::List>();
        for (const NameRule& rule : *rulesSlot()) {
            // Only the first equal rule goes; a duplicate stays until it fails itself.
            if (!removed && rule.pattern == failed.pattern && rule.replacement == failed.replacement) {
                removed = true;
                continue;
            }
            remaining->append(rule);
        }
        if (removed)
            rulesSlot() = std::move(remaining);
    }
    // Another caller may have dropped it first; log it once.
    if (removed)
        AppLog::log(QStringLiteral("runtime"),
            QStringLiteral("dropping rule \"%1\": the pattern failed to match (match limit)")
                .arg(failed.pattern.pattern()));
}
} // namespace

std::shared_ptr<const CatalogNameRules::List> CatalogNameRules::current()
{
    QMutexLocker lock(&rulesMutex());
    return rulesSlot();
}

void CatalogNameRules::replace(List rules)
{
    auto list = std::make_shared<const List>(std::move(rules));
    QMutexLocker lock(&rulesMutex());
    rulesSlot() = std::move(list);
}

QString applyNameRules(const QString& text)
{
    const auto rules = CatalogNameRules::current();
    if (rules->isEmpty())
        return text.trimmed();
    QString result = text;
    // rules keeps this list alive even if dropRule puts another in the slot meanwhile; a rule that
    // fails leaves result as the previous rules made it.
    for (const NameRule& rule : *rules) {
        if (auto replaced = replaceLiterally(rule, result))
            result = std::move(*replaced);
        else
            dropRule(rule);
    }
    return result.trimmed();
}
