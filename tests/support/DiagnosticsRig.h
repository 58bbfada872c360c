#pragma once

#include "core/catalog/CatalogDatabase.h"
#include "settings/diagnostics/ConnectionDiagnostics.h"
#include "settings/diagnostics/NetworkProbes.h"
#include "support/LoopbackPorts.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <chrono>

// A name resolver that never asks the system: every name is this computer, or, as a test sets it, has no address,
// fails, or never answers.
class LoopbackResolver : public HostResolver
{
public:
    enum class Mode { loopback, noAddress, failure, silence };
    Mode mode = Mode::loopback;
    QStringList asked;

    std::unique_ptr<HostLookup> lookUp(const QString& host) override
    {
        asked.append(host);
        auto lookup = std::make_unique<HostLookup>();
        if (mode == Mode::silence)
            return lookup;
        HostLookupResult result;
        if (mode == Mode::loopback)
            result.addresses = { QHostAddress(QHostAddress::LocalHost) };
        if (mode == Mode::failure)
            result.error = QStringLiteral("Host not found");
        // Answered from the event loop, as a real look-up is.
        QTimer::singleShot(0, lookup.get(), [target = lookup.get(), result] { Q_EMIT target->finished(result); });
        return lookup;
    }
};

// A TCP port on this computer on which nothing listens: connections to it are refused.
inline quint16 refusedPort()
{
    return closedLoopbackPort();
}

// Short limits, so that probes that run out of time do so in a fraction of a second; none of them holds the digits
// the account check looks for in an error.
inline DiagnosticsLimits shortLimits()
{
    using std::chrono::milliseconds;
    DiagnosticsLimits limits;
    limits.internet = milliseconds(700);
    limits.lookup = milliseconds(300);
    limits.port = milliseconds(700);
    limits.serverConnect = milliseconds(700);
    limits.serverAnswer = milliseconds(300);
    limits.playlistConnect = milliseconds(700);
    limits.playlistAnswer = milliseconds(300);
    limits.playlistFirstPiece = milliseconds(300);
    limits.accountConnect = milliseconds(700);
    limits.accountAnswer = milliseconds(300);
    limits.run = milliseconds(20000);
    return limits;
}

// The landmark of the internet, a provider and a catalog database, all on this computer.
struct DiagnosticsRig
{
    TempAppFolders temp;
    CatalogDatabase database { temp.folders().support };
    QTcpServer internet;
    ScriptedHttpServer provider;
    std::shared_ptr<LoopbackResolver> resolver = std::make_shared<LoopbackResolver>();

    DiagnosticsRig() { internet.listen(QHostAddress::LocalHost); }

    DiagnosticsEnvironment environment(DiagnosticsLimits limits = shortLimits())
    {
        DiagnosticsEnvironment environment;
        environment.internetAddress = QHostAddress(QHostAddress::LocalHost);
        environment.internetPort = internet.serverPort();
        environment.resolver = resolver;
        environment.database = &database;
        environment.limits = limits;
        return environment;
    }

    PlaylistConfig xtream(const QString& password = QStringLiteral("s3cret")) const
    {
        return { QStringLiteral("Living Room"), provider.url(QStringLiteral("/")).toString(), QStringLiteral("alice"),
            password };
    }
    PlaylistConfig m3u(const QString& pathAndQuery = QStringLiteral("/get.php?type=m3u_plus")) const
    {
        return { QStringLiteral("Kitchen"), provider.url(pathAndQuery).toString(), PlaylistConfig::m3uMarker, {} };
    }
};

// The checks as report lines, with every measured time shown as "Nms" so that lines compare.
inline QStringList checkLines(const DiagnosticChecks& checks)
{
    static const QRegularExpression measured(QStringLiteral("\\(\\d+ms\\)"));
    QStringList lines;
    for (const DiagnosticCheck& check : checks) {
        QString detail = check.detail;
        detail.replace(measured, QStringLiteral("(Nms)"));
        lines << QLatin1Char('[') + checkStateTag(check.state) + QStringLiteral("] ") + check.name
                + QStringLiteral(" — ") + detail;
    }
    return lines;
}
