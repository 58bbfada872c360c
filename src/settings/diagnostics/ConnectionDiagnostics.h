#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "settings/diagnostics/DiagnosticCheck.h"
#include "settings/diagnostics/NetworkProbes.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class CatalogDatabase;

// The time each probe of a diagnosis may take, and the bound of the whole run: a diagnosis that hangs on a dead
// provider would tell the user nothing. A probe that runs out of time fails its check with a text that says so.
struct DiagnosticsLimits
{
    using ms = std::chrono::milliseconds;

    ms internet { 6000 };
    ms lookup { 15000 };
    ms port { 8000 };
    ms serverConnect { 8000 };
    ms serverAnswer { 10000 };
    ms playlistConnect { 10000 };
    ms playlistAnswer { 15000 };
    ms playlistFirstPiece { 10000 };
    ms accountConnect { 10000 };
    ms accountAnswer { 12000 };
    // Every probe's wait also ends when the whole run reaches this.
    ms run { 75000 };
    // The most of any body that is read.
    qint64 maxBodyBytes = 1024 * 1024;
};

// Where a diagnosis looks: the internet's landmark, the name resolver and the catalog database, and its limits.
// Tests point the landmark and the resolver at this computer.
struct DiagnosticsEnvironment
{
    QHostAddress internetAddress { QStringLiteral("1.1.1.1") };
    quint16 internetPort = 443;
    // None: the operating system's.
    std::shared_ptr<HostResolver> resolver;
    // The catalog whose opening the last check tries; not owned, must outlive the run.
    CatalogDatabase* database = nullptr;
    DiagnosticsLimits limits;
};

// Diagnoses why a playlist's provider cannot be reached, one probe after the other: the internet, the provider's
// host name, its port, its web server, the playlist or the account itself, and the local catalog database. Each
// probe is a DiagnosticCheck that is announced as running and then settled; the run stops after a failed internet
// or name check, and goes on after any other failure.
//
// Every detail passes through the credential masking, and no detail holds the provider's address: the report made
// of them is meant to be pasted to strangers.
class ConnectionDiagnostics
{
public:
    using UpdateHandler = std::function<void(const DiagnosticChecks&)>;

    explicit ConnectionDiagnostics(PlaylistConfig config, DiagnosticsEnvironment environment = {});

    const PlaylistConfig& config() const { return m_config; }
    // The configuration's base address as a URL, and its host.
    QUrl serverUri() const;
    // The address's explicit port, else 443 for https, else 80.
    int providerPort() const;

    // Runs the checks on the event loop; onUpdate receives the whole list after each check is added and after
    // each one changes. Returns the final list; never throws. The object must outlive the task.
    QCoro::Task<DiagnosticChecks> run(UpdateHandler onUpdate);

private:
    // The limit, cut to what is left of the run.
    std::chrono::milliseconds within(std::chrono::milliseconds limit) const;

    PlaylistConfig m_config;
    DiagnosticsEnvironment m_environment;
    QDeadlineTimer m_runDeadline;
};
