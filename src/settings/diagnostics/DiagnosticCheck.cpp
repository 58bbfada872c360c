/*
 * Maps a CheckState to its two fixed texts, one switch for each.
 */
#include "settings/diagnostics/DiagnosticCheck.h"

QString checkStateText(CheckState state)
{
    switch (state) {
    case CheckState::pass:
        return QStringLiteral("CheckState.pass");
    case CheckState::warn:
        return QStringLiteral("CheckState.warn");
    case CheckState::fail:
        return QStringLiteral("CheckState.fail");
    // running leaves the switch for the return below, so every path returns a text. Without a
    // default label, a compiler can warn when a new state is not handled here.
    case CheckState::running:
        break;
    }
    return QStringLiteral("CheckState.running");
}

QString checkStateTag(CheckState state)
{
    switch (state) {
    case CheckState::pass:
        return QStringLiteral("PASS");
    case CheckState::warn:
        return QStringLiteral("WARN");
    case CheckState::fail:
        return QStringLiteral("FAIL");
    case CheckState::running:
        break;
    }
    return QStringLiteral("…");
}
