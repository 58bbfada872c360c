#pragma once

#include <QString>

#include <exception>
#include <optional>

class Clock;

// The program's guarded start, up to the first screen. No widgets here: the window is the caller's.

// The image cache's limit: 48 MiB.
inline constexpr qint64 imageCacheLimitBytes = 50'331'648;
// The tag of the log lines and crash entries that come from Qt's own messages.
inline const QString toolkitErrorTag = QStringLiteral("qt");

// Where every error that no code handles ends up: a crash entry under "uncaught". The program goes on running.
void onUncaughtError(const QString& error, const std::optional<QString>& stack = {});
void onUncaughtError(std::exception_ptr error, const std::optional<QString>& stack = {});

// Routes failures of detached tasks and std::terminate to onUncaughtError. Exceptions that escape an event
// handler are caught by the application object (GuardedApplication) and go there too.
void installErrorGuard();
// Qt's messages go to the console as before and to the log under toolkitErrorTag: critical and fatal ones as
// crash entries, warnings and information as ordinary lines.
void installToolkitErrorHandler();
// Puts back the handler that was in place before installToolkitErrorHandler.
void removeToolkitErrorHandler();

// In order: the error guard, the image cache limit, opening the log file in supportFolder without waiting for
// it, and the toolkit error handler. Needs the application object to exist.
void startApp(const QString& supportFolder, Clock* clock = nullptr);

// The calling thread's stack as text, one frame a line ("" where the platform cannot tell).
QString currentStackTrace();
