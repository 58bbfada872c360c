#pragma once

#include <QString>

// Drops a repeated lead-in that providers put before titles: "Show - Show - S01E02" becomes "Show - S01E02",
// "Sky - Sky Sports" becomes "Sky Sports"; anything else is returned unchanged.
QString dedupeTitle(const QString& title);
