#pragma once

#include "core/i18n/Translations.h"

#include <QString>

// The diagnosis screen's own texts, in the interface language. The checks' lines stay as the report spells them:
// they are what a user copies to support, and they carry the system's own error texts.
namespace DiagnosticsScreenTexts {

inline QString title()
{
    return translate(QStringLiteral("diagnostics.title"));
}
inline QString copyReport()
{
    return translate(QStringLiteral("diagnostics.copyReport"));
}
inline QString reportCopied()
{
    return translate(QStringLiteral("diagnostics.reportCopied"));
}
inline QString failureHint()
{
    return translate(QStringLiteral("diagnostics.failureHint"));
}
inline QString runAgain()
{
    return translate(QStringLiteral("diagnostics.runAgain"));
}
inline QString running()
{
    return translate(QStringLiteral("diagnostics.running"));
}

} // namespace DiagnosticsScreenTexts
