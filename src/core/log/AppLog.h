#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class Clock;

// The program's one logger. Every entry goes to the console, to the newest entries kept in memory and, once
// openLogFile has opened it, to "kelvora.log" in the support folder (one older generation is kept as
// "kelvora.log.1"). Everything logs, so the entry points are static; the folder and the clock are configured
// once at start-up, and tests point them at a temporary folder and a fake clock.
//
// All calls come from the UI event loop; nothing here ever throws to its caller.
class AppLog
{
public:
    static constexpr qsizetype maxMemoryLines = 800;
    // A file longer than this is moved aside at the next start; exactly this long is kept.
    static constexpr qint64 rotationThresholdBytes = 524'288;
    static const QString logFileName; // "kelvora.log"
    static const QString oldLogFileName; // "kelvora.log.1"

    AppLog() = delete;

    // Where openLogFile puts the file and which clock stamps entries. Without it, the standard support folder
    // and the system clock are used.
    static void configure(const QString& supportFolder, Clock* clock = nullptr);

    // One entry "HH:MM:SS [tag] message" (local time). Callers pass URLs through redactCredentials first.
    static void log(const QString& tag, const QString& message);
    // "CRASH: " + the error, then the first 20 lines of the stack as a second entry, then a flush. Both pass
    // through redactCredentials, because network errors carry whole addresses.
    static void logCrash(const QString& tag, const QString& error, const std::optional<QString>& stack = {});
    static void logCrash(const QString& tag, std::exception_ptr error, const std::optional<QString>& stack = {});

    // Rotates an oversized file, opens the file for appending and writes the start line
    // "=== app start: <versionText> ===". The version comes from the caller because the program's version belongs
    // to the shell above this layer. Never fails: when anything goes wrong, entries keep reaching the console and
    // memory only. Runs on the event loop.
    static QCoro::Task<> openLogFile(QString versionText);
    // The whole file as UTF-8; "" before openLogFile has set the file, when it is missing or unreadable. Never
    // throws; reads on the event loop (the file is at most about half a megabyte).
    static QCoro::Task<QString> readLogFile();
    // The entries in memory joined by "\n".
    static QString memoryText();

    // The newest entries, oldest first. The log viewer's "Clear" empties it.
    static QStringList& logLines();
    // The path of the log file once openLogFile has set it, else "".
    static QString logFilePath();

    // Writes buffered entries to disk now.
    static void flush();
    // Closes the file and forgets every entry and setting, as at process start (tests simulate restarts).
    static void reset();

    // The text of a caught error as the log shows it ("Exception: ..." for the app's own failures).
    static QString errorText(std::exception_ptr error);
};
