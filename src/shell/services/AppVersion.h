#pragma once

#include <QString>

// "Kelvora v1.4.0 (build 11)": the program's name, version and build number.
QString appVersionName();
// The running program as the update check reads it: version "1.4.0", build "11".
QString appVersionNumber();
QString appBuildNumber();

// What this release changed, as one sentence list ("...; ...").
QString appVersionChanges();
// The version text the log's start line and the settings screen show: appVersionName, " — " and what this
// release changed.
QString appVersionText();
