#include "core/log/CredentialRedaction.h"

#include <QRegularExpression>

namespace {
const QString kMask = QStringLiteral("***");

const QRegularExpression& usernamePattern()
{
    // Providers and pasted links spell the key "Username" or "USERNAME" as often as "username".
    static const QRegularExpression pattern(
        QStringLiteral("(username=)[^&]+"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& passwordPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(password=)[^&]+"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& streamPathPattern()
{
    // The host and an optional path prefix never hold blanks, so a match cannot reach from one address into
    // the next one on the same line. The prefix is greedy: a server whose own path ends in "/live" still has
    // the credentials masked, not the kind segment that follows its prefix.
    static const QRegularExpression pattern(
        QStringLiteral("(https?://[^/\\s]+(?:/[^/\\s]*)*/(?:live|movie|series)/)[^/]+/[^/]+/"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& userInfoPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("([a-z][a-z0-9+.-]*://)[^/\\s@]+@"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}
} // namespace

QString redactCredentials(const QString& text)
{
    QString result = text;
    result.replace(usernamePattern(), QStringLiteral("\\1") + kMask);
    result.replace(passwordPattern(), QStringLiteral("\\1") + kMask);
    result.replace(streamPathPattern(), QStringLiteral("\\1***/***/"));
    result.replace(userInfoPattern(), QStringLiteral("\\1***@"));
    return result;
}
