#include "platform/UrlOpener.h"

#include "platform/SignalWait.h"

#include <QProcess>
#include <QStandardPaths>

#include <tuple>

namespace {

// Browsers a desktop without an opener is likely to have, most common first.
const QStringList knownBrowsers { QStringLiteral("x-www-browser"), QStringLiteral("firefox"),
    QStringLiteral("firefox-esr"), QStringLiteral("chromium"), QStringLiteral("google-chrome"),
    QStringLiteral("epiphany"), QStringLiteral("konqueror") };

} // namespace

UrlOpener::UrlOpener(QStringList searchPath, std::chrono::milliseconds verdictWait)
    : m_searchPath(std::move(searchPath))
    , m_verdictWait(verdictWait)
{
}

QString UrlOpener::openerProgram() const
{
    const auto find = [&](const QString& name) { return QStandardPaths::findExecutable(name, m_searchPath); };
    if (QString found = find(QStringLiteral("xdg-open")); !found.isEmpty())
        return found;
    // $BROWSER may list several, separated as a search path is.
    for (const QString& named : qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QString found = find(named.trimmed()); !found.isEmpty())
            return found;
    }
    for (const QString& browser : knownBrowsers) {
        if (QString found = find(browser); !found.isEmpty())
            return found;
    }
    return {};
}

QCoro::Task<bool> UrlOpener::open(QUrl url)
{
    const QString program = openerProgram();
    if (program.isEmpty() || !url.isValid())
        co_return false;
    // Not a child of anything: an opener that is still running when the verdict is in (a browser it started in
    // the foreground) must outlive this call and the program, so it is never destroyed (which would kill it)
    // before it ends by itself.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({ url.toString(QUrl::FullyEncoded) });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    using Ended = std::tuple<int, QProcess::ExitStatus>;
    SignalWait<Ended> finished = waitForSignal(process, &QProcess::finished, m_verdictWait);
    process->start();
    const std::optional<Ended> ended = co_await finished;
    if (ended) {
        process->deleteLater();
        co_return std::get<1>(*ended) == QProcess::NormalExit&& std::get<0>(*ended) == 0;
    }
    if (process->state() != QProcess::NotRunning) {
        // Still running: it has handed the page to an application that stays open, and goes when it ends.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        co_return true;
    }
    // It never started, or ended just as the wait ran out.
    const bool succeeded = process->error() != QProcess::FailedToStart && process->exitStatus() == QProcess::NormalExit
        && process->exitCode() == 0;
    process->deleteLater();
    co_return succeeded;
}
