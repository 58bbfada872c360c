#pragma once

#include <QList>
#include <QString>

#include <optional>

// The outcome of one check of a connection diagnosis, in the order the values are declared.
enum class CheckState { pass, warn, fail, running };

// "CheckState.pass" and so on.
QString checkStateText(CheckState state);
// The report's tag: "PASS", "WARN", "FAIL", or "…" while the check runs.
QString checkStateTag(CheckState state);

// One check as the diagnosis shows it: its title, its state, what it found (empty while it runs), and how long
// its probe took (none until the probe ends, failures included).
struct DiagnosticCheck
{
    QString name;
    CheckState state = CheckState::running;
    QString detail;
    std::optional<qint64> elapsedMs;

    friend bool operator==(const DiagnosticCheck&, const DiagnosticCheck&) = default;
};

using DiagnosticChecks = QList<DiagnosticCheck>;
