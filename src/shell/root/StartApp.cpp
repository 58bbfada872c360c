#include "shell/root/StartApp.h"

#include "core/log/AppLog.h"
#include "platform/Spawn.h"
#include "shell/services/AppVersion.h"

#include <QPixmapCache>

#include <cstdio>
#include <cstdlib>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define KELVORA_HAS_BACKTRACE 1
#endif

namespace {
const QString kUncaughtTag = QStringLiteral("uncaught");

QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

bool& handlerInstalled()
{
    static bool installed = false;
    return installed;
}

void onToolkitError(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt's own presentation on the console first.
    if (QtMessageHandler previous = previousHandler())
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));

    // The log's own console lines come through here as debug output.
    if (type == QtDebugMsg)
        return;
    // Writing an entry may itself make Qt warn (a failing file write); that warning must not loop.
    thread_local bool reporting = false;
    if (reporting)
        return;
    reporting = true;
    // Only errors are crashes. Warnings are common and harmless ("XDG_RUNTIME_DIR not set" on every start of
    // some systems) and would bury real crash entries; they are ordinary log lines.
    if (type == QtInfoMsg || type == QtWarningMsg) {
        AppLog::log(toolkitErrorTag, message);
        reporting = false;
        return;
    }
    QString error = message;
    if (context.category && qstrcmp(context.category, "default") != 0)
        error = QString::fromUtf8(context.category) + QStringLiteral(": ") + message;
    std::optional<QString> stack;
    if (context.file)
        stack = QStringLiteral("at %1 (%2:%3)")
                    .arg(QString::fromUtf8(context.function ? context.function : "?"), QString::fromUtf8(context.file))
                    .arg(context.line);
    AppLog::logCrash(toolkitErrorTag, error, stack);
    reporting = false;
}

[[noreturn]] void onTerminate()
{
    const std::exception_ptr error = std::current_exception();
    onUncaughtError(error ? AppLog::errorText(error) : QStringLiteral("terminate called without an active exception"),
        currentStackTrace());
    std::abort();
}
} // namespace

void onUncaughtError(const QString& error, const std::optional<QString>& stack)
{
    AppLog::logCrash(kUncaughtTag, error, stack);
}

void onUncaughtError(std::exception_ptr error, const std::optional<QString>& stack)
{
    onUncaughtError(AppLog::errorText(error), stack);
}

void installErrorGuard()
{
    setUncaughtErrorHandler([](const QString& tag, std::exception_ptr error) {
        // The task's own tag says which detached step failed.
        onUncaughtError(QStringLiteral("[%1] ").arg(tag) + AppLog::errorText(error));
    });
    std::set_terminate(onTerminate);
}

void installToolkitErrorHandler()
{
    if (handlerInstalled())
        return;
    previousHandler() = qInstallMessageHandler(onToolkitError);
    handlerInstalled() = true;
}

void removeToolkitErrorHandler()
{
    if (!handlerInstalled())
        return;
    qInstallMessageHandler(previousHandler());
    previousHandler() = nullptr;
    handlerInstalled() = false;
}

void startApp(const QString& supportFolder, Clock* clock)
{
    installErrorGuard();
    QPixmapCache::setCacheLimit(int(imageCacheLimitBytes / 1024));
    AppLog::configure(supportFolder, clock);
    spawn(AppLog::openLogFile(appVersionText()), QStringLiteral("log"));
    installToolkitErrorHandler();
}

QString currentStackTrace()
{
#ifdef KELVORA_HAS_BACKTRACE
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
#else
    return {};
#endif
}
