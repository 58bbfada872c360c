#include "core/log/AppLog.h"

#include "core/log/CredentialRedaction.h"
#include "platform/AppException.h"
#include "platform/AppFolders.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>

const QString AppLog::logFileName = QStringLiteral("kelvora.log");
const QString AppLog::oldLogFileName = QStringLiteral("kelvora.log.1");

namespace {
constexpr qsizetype kStackLines = 20;

struct LogState
{
    QString supportFolder;
    Clock* clock = nullptr;
    QStringList lines;
    QString filePath;
    std::unique_ptr<QFile> sink;
    bool flushQueued = false;
};

LogState& state()
{
    static LogState instance;
    return instance;
}

Clock& logClock()
{
    return state().clock ? *state().clock : Clock::system();
}

// Entries are buffered and written once the event loop comes round, so a hot path (the player, the download
// manager) never waits for the disk, while a killed process loses at most the entries of the current turn.
void queueFlush()
{
    LogState& s = state();
    if (s.flushQueued)
        return;
    auto* app = QCoreApplication::instance();
    if (!app) {
        AppLog::flush();
        return;
    }
    s.flushQueued = true;
    QMetaObject::invokeMethod(
        app, [] { AppLog::flush(); }, Qt::QueuedConnection);
}

bool onLogThread()
{
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void appendEntry(const QDateTime& time, const QString& tag, const QString& message)
{
    try {
        const QString line = time.toLocalTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" [") + tag
            + QStringLiteral("] ") + message;
        qDebug().noquote() << line;

        LogState& s = state();
        s.lines.append(line);
        if (s.lines.size() > AppLog::maxMemoryLines)
            s.lines.remove(0, s.lines.size() - AppLog::maxMemoryLines);

        if (s.sink) {
            s.sink->write(line.toUtf8());
            s.sink->write("\n", 1);
            queueFlush();
        }
    } catch (...) {
    }
}
} // namespace

void AppLog::configure(const QString& supportFolder, Clock* clock)
{
    state().supportFolder = supportFolder;
    state().clock = clock;
}

void AppLog::log(const QString& tag, const QString& message)
{
    try {
        // The state belongs to the event loop's thread; an entry made elsewhere (a Qt warning of a network
        // thread, a parse running off the loop) is handed over to it instead of racing on the list and the file.
        if (!onLogThread()) {
            const QDateTime time = logClock().now();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [tag, message, time] { appendEntry(time, tag, message); },
                Qt::QueuedConnection);
            return;
        }
        appendEntry(logClock().now(), tag, message);
    } catch (...) {
        // The logger never fails its caller; a lost entry is the lesser harm.
    }
}

void AppLog::logCrash(const QString& tag, const QString& error, const std::optional<QString>& stack)
{
    try {
        if (!onLogThread()) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [tag, error, stack] { logCrash(tag, error, stack); },
                Qt::QueuedConnection);
            return;
        }
        log(tag, QStringLiteral("CRASH: ") + redactCredentials(error));
        if (stack && !stack->isEmpty()) {
            const QStringList pieces = stack->split(QLatin1Char('\n'));
            log(tag, redactCredentials(pieces.first(std::min(kStackLines, pieces.size())).join(QLatin1Char('\n'))));
        }
        // The process may be about to die: get the entries onto the disk now.
        flush();
    } catch (...) {
    }
}

void AppLog::logCrash(const QString& tag, std::exception_ptr error, const std::optional<QString>& stack)
{
    logCrash(tag, errorText(error), stack);
}

QCoro::Task<> AppLog::openLogFile(QString versionText)
{
    try {
        LogState& s = state();
        const QString folder = s.supportFolder.isEmpty() ? AppFolders::standard().support : s.supportFolder;
        if (folder.isEmpty())
            co_return;
        QDir().mkpath(folder);
        const QDir dir(folder);
        const QString path = dir.filePath(logFileName);

        const QFileInfo info(path);
        if (info.exists() && info.size() > rotationThresholdBytes) {
            // Renaming onto an existing file fails on Windows, so the old generation goes first. A failed rename
            // leaves the large file in place and it is simply appended to.
            const QString oldPath = dir.filePath(oldLogFileName);
            QFile::remove(oldPath);
            QFile::rename(path, oldPath);
        }

        // The file is known before the sink opens, so the viewer can still read an existing file when opening
        // for writing fails.
        s.filePath = path;
        if (s.sink) {
            s.sink->close();
            s.sink.reset();
        }
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
            co_return;
        s.sink = std::move(file);
        log(QStringLiteral("log"), QStringLiteral("=== app start: ") + versionText + QStringLiteral(" ==="));
    } catch (...) {
    }
    co_return;
}

QCoro::Task<QString> AppLog::readLogFile()
{
    QString text;
    try {
        const QString path = state().filePath;
        if (!path.isEmpty()) {
            flush();
            QFile file(path);
            if (file.exists() && file.open(QIODevice::ReadOnly))
                text = QString::fromUtf8(file.readAll());
        }
    } catch (...) {
        text.clear();
    }
    co_return text;
}

QString AppLog::memoryText()
{
    return state().lines.join(QLatin1Char('\n'));
}

QStringList& AppLog::logLines()
{
    return state().lines;
}

QString AppLog::logFilePath()
{
    return state().filePath;
}

void AppLog::flush()
{
    if (!onLogThread())
        return;
    LogState& s = state();
    s.flushQueued = false;
    if (s.sink)
        s.sink->flush();
}

void AppLog::reset()
{
    LogState& s = state();
    if (s.sink)
        s.sink->close();
    s.sink.reset();
    s.filePath.clear();
    s.lines.clear();
    s.supportFolder.clear();
    s.clock = nullptr;
    s.flushQueued = false;
}

QString AppLog::errorText(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
