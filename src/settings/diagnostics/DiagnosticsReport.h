#pragma once

#include "core/records/fields/JsonRead.h"
#include "core/records/playlists/PlaylistConfig.h"
#include "settings/diagnostics/DiagnosticCheck.h"

#include <QString>

// The texts a diagnosis builds from what its probes found, and the plain-text report a user pastes to support.

// What the report says of the program and the computer it runs on.
struct DiagnosticsReportHeader
{
    QString versionText; // the program's whole version text
    QString platformName; // "linux", "windows" or "macos"
    QString platformVersion; // the operating system's own name and version

    // The platform this program was built for, with the running system's version text.
    static DiagnosticsReportHeader forThisComputer(const QString& versionText);
};

// An error's text for a check's detail: every "Exception: " removed, and cut to its first 160 characters and "…"
// when longer.
QString shortErrorText(const QString& errorText);

// An account's expiry date: the value read as a whole number of seconds since the epoch, as the local date
// "2026-03-07"; "?" when it does not read as a number, or is below 1. Throws AppException for a number too far
// in the future to be a date.
QString formatExpiryDate(const Json& value);

// The report: "Kelvora diagnostics", the version text, "Platform: <name> <version>", "Provider: <host>", an empty
// line, then one "[PASS] name — detail" line per check; every line ends with "\n". The host is that of the
// configuration's base address; the report holds no other part of it.
QString buildDiagnosticsReport(
    const DiagnosticChecks& checks, const PlaylistConfig& config, const DiagnosticsReportHeader& header);
