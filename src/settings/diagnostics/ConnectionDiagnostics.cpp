/*
 * Works through up to six checks in turn, each with the same steps. run adds a row to a CheckList,
 * starts a probe coroutine, wraps it in timeStep, which writes the duration into that row, and
 * then settles the row with a state and a text. Probes report failure by throwing, and the catch
 * blocks in run turn the exception into a failed row. Later checks build on earlier ones: the port
 * check connects to the addresses that the name check found. The CheckList lives in run's own
 * coroutine frame and timeStep holds a reference to it, so each probe is awaited to its end before
 * the next begins.
 */
#include "settings/diagnostics/ConnectionDiagnostics.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/log/CredentialRedaction.h"
#include "platform/AppException.h"
#include "platform/BoundedJson.h"
#include "settings/diagnostics/DiagnosticsReport.h"
#include "settings/diagnostics/DiagnosticsTexts.h"
#include "settings/diagnostics/HttpProbe.h"

#include <QElapsedTimer>

namespace T = DiagnosticsTexts;
using std::chrono::milliseconds;

namespace {

// The run's checks and their listener. Details are masked here, whatever they were built from.
class CheckList
{
public:
    explicit CheckList(ConnectionDiagnostics::UpdateHandler onUpdate)
        : m_onUpdate(std::move(onUpdate))
    {
    }

    // Returns the new row's index, which stays valid for the whole run because rows are only
    // appended. The listener hears of the row while it still has its default state, running, and
    // no detail.
    qsizetype add(const QString& name)
    {
        DiagnosticCheck check;
        check.name = name;
        m_checks.append(check);
        notify();
        return m_checks.size() - 1;
    }
    // Leaves the elapsed time alone, so the time must already be stored when this is called: the
    // announcement made here is the one that carries state, detail and time together.
    void settle(qsizetype index, CheckState state, const QString& detail)
    {
        m_checks[index].state = state;
        m_checks[index].detail = redactCredentials(detail);
        notify();
    }
    // Does not notify. The time reaches the listener with the next settle.
    void setElapsed(qsizetype index, qint64 ms) { m_checks[index].elapsedMs = ms; }
    qint64 elapsed(qsizetype index) const { return m_checks.at(index).elapsedMs.value_or(0); }
    const DiagnosticChecks& checks() const { return m_checks; }

private:
    void notify()
    {
        // Calling an empty std::function throws, so a run without a listener skips the call.
        if (m_onUpdate)
            m_onUpdate(m_checks);
    }

    ConnectionDiagnostics::UpdateHandler m_onUpdate;
    DiagnosticChecks m_checks;
};

// Awaits a probe and stores how long it took in its check, also when it fails.
template <typename Result> QCoro::Task<Result> timeStep(QCoro::Task<Result> probe, CheckList& list, qsizetype index)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    try {
        // The result is held in a local so that the time can be stored between the probe's end and
        // the return. Callers read list.elapsed(index) for their pass text right after awaiting
        // this.
        Result result = co_await std::move(probe);
        list.setElapsed(index, stopwatch.elapsed());
        co_return result;
    } catch (...) {
        list.setElapsed(index, stopwatch.elapsed());
        throw;
    }
}

// The overload for probes without a result, since the template above would have to declare a
// variable of type void.
QCoro::Task<> timeStep(QCoro::Task<> probe, CheckList& list, qsizetype index)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    try {
        co_await std::move(probe);
    } catch (...) {
        list.setElapsed(index, stopwatch.elapsed());
        // Rethrown so that run's catch block still chooses the failure text; this function only
        // measures.
        throw;
    }
    list.setElapsed(index, stopwatch.elapsed());
}

// An error's text for a detail: masked before it is cut, so that a cut never leaves half a password unmasked.
QString errorText(const std::exception& error)
{
    return shortErrorText(redactCredentials(AppException::messageOf(error)));
}

QCoro::Task<> connectToInternet(QHostAddress address, quint16 port, milliseconds limit)
{
    QList<QHostAddress> addresses { address };
    auto connecting = connectTcp(addresses, port, limit);
    co_await std::move(connecting);
}

// A missing database becomes an exception, so it ends as a failed check like a database that
// cannot be read, and the other checks are not affected.
QCoro::Task<bool> openCatalog(CatalogDatabase* database)
{
    if (!database)
        throw AppException(QStringLiteral("No catalog database"));
    auto counting = database->countRows();
    co_return co_await std::move(counting);
}

QCoro::Task<bool> downloadsPlaylist(HttpProbeRequest request)
{
    auto probing = probeHttp(request);
    const HttpProbeAnswer answer = co_await std::move(probing);
    // The marker may stand anywhere in the text received, so a byte order mark or blank lines
    // before it do no harm. Any status but 200 gives false instead of throwing: a 404 is shown as
    // "did not return M3U data", not as a failed download.
    co_return answer.status == 200 && QString::fromUtf8(answer.body).contains(QLatin1String("#EXTM3U"));
}

// The account's answer as a JSON object: its user_info member, or the object itself when it has none.
QCoro::Task<Json> fetchAccountInfo(HttpProbeRequest request)
{
    auto probing = probeHttp(request);
    const HttpProbeAnswer answer = co_await std::move(probing);
    // This text matters beyond the display: run looks for certain status numbers in it to tell a
    // blocked request from a failed login.
    if (answer.status != 200)
        throw AppException(QStringLiteral("HTTP %1").arg(answer.status));
    const std::optional<Json> parsed = BoundedJson::tryParse(answer.body);
    if (!parsed || !parsed->is_object())
        throw AppException(T::notJsonObject());
    const Json* info = JsonRead::member(*parsed, "user_info");
    if (!info)
        co_return *parsed;
    if (!info->is_object())
        throw AppException(T::notJsonObject());
    // info points into parsed, which ends with this coroutine, so the object is returned as a
    // copy.
    co_return *info;
}

struct Outcome
{
    CheckState state;
    QString detail;
};

// Sorts the answer into three cases: an active account passes, any other status text fails and is
// quoted, and an empty status only warns. With status "Active", 1 of 2 connections, an expiry date
// and 240 ms, the detail reads "Active — 1/2 connections in use, expires 2026-03-07 (240ms)".
Outcome accountOutcome(const Json& info, qint64 elapsedMs)
{
    const QString status = JsonRead::textForm(info, "status");
    if (status.toLower() == QLatin1String("active")) {
        QString detail = T::accountActive(JsonRead::textForm(info, "active_cons", QStringLiteral("?")),
            JsonRead::textForm(info, "max_connections", QStringLiteral("?")));
        // Without an exp_date member the expiry part is left out. formatExpiryDate throws for a
        // number beyond its range, which passes through here and fails the check in run.
        if (const Json* expiry = JsonRead::member(info, "exp_date"))
            detail += T::accountExpires(formatExpiryDate(*expiry));
        return { CheckState::pass, detail + QStringLiteral(" (") + T::elapsed(elapsedMs) + QLatin1Char(')') };
    }
    if (!status.isEmpty())
        return { CheckState::fail, T::accountStatus(status) };
    return { CheckState::warn, T::accountNoStatus() };
}

} // namespace

ConnectionDiagnostics::ConnectionDiagnostics(PlaylistConfig config, DiagnosticsEnvironment environment)
    : m_config(std::move(config))
    , m_environment(std::move(environment))
{
}

QUrl ConnectionDiagnostics::serverUri() const
{
    return QUrl(m_config.baseUrl());
}

int ConnectionDiagnostics::providerPort() const
{
    const QUrl uri = serverUri();
    if (uri.port() > 0)
        return uri.port();
    return uri.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

// Reads m_runDeadline, so it is meaningful only once run has set it. A limit of 8000 ms with 3000
// ms left gives 3000, and with nothing left it gives 0, never a negative wait.
milliseconds ConnectionDiagnostics::within(milliseconds limit) const
{
    return std::min(limit, milliseconds(std::max<qint64>(m_runDeadline.remainingTime(), 0)));
}

QCoro::Task<DiagnosticChecks> ConnectionDiagnostics::run(UpdateHandler onUpdate)
{
    const DiagnosticsLimits& limits = m_environment.limits;
    // Must come before the first probe: within and the HTTP requests below all measure against
    // this deadline.
    m_runDeadline = QDeadlineTimer(limits.run);
    CheckList list(std::move(onUpdate));

    // 1. The internet, through a landmark that is always up.
    {
        const qsizetype index = list.add(T::internetName());
        std::optional<QString> error;
        try {
            auto probe
                = connectToInternet(m_environment.internetAddress, m_environment.internetPort, within(limits.internet));
            auto timed = timeStep(std::move(probe), list, index);
            co_await std::move(timed);
        } catch (const std::exception& failure) {
            error = errorText(failure);
        }
        // With no internet the later network checks would fail too and wrongly point at the
        // provider, so the run ends here.
        if (error) {
            list.settle(index, CheckState::fail, T::internetFail() + *error);
            co_return list.checks();
        }
        list.settle(index, CheckState::pass, T::internetPass(list.elapsed(index)));
    }

    // 2. The provider's host name.
    const QUrl server = serverUri();
    const QString host = server.host();
    QList<QHostAddress> addresses;
    {
        const qsizetype index = list.add(T::addressName(host));
        // The row is added before this test so that a bad address still shows up as a failed
        // check. The resolver is never asked for an empty name.
        if (!server.isValid() || host.isEmpty()) {
            list.settle(index, CheckState::fail, T::addressInvalid());
            co_return list.checks();
        }
        // lookUpHost receives the resolver by dereference, so this local pointer keeps it alive
        // while the coroutine is suspended.
        const std::shared_ptr<HostResolver> resolver
            = m_environment.resolver ? m_environment.resolver : std::make_shared<SystemHostResolver>();
        std::optional<QString> error;
        try {
            auto probe = lookUpHost(*resolver, host, within(limits.lookup));
            auto timed = timeStep(std::move(probe), list, index);
            addresses = co_await std::move(timed);
        } catch (const std::exception& failure) {
            error = errorText(failure);
        }
        if (error) {
            list.settle(index, CheckState::fail, T::addressFail(host) + *error);
            co_return list.checks();
        }
        // A lookup can end without an error and still find nothing. Stopping here also keeps
        // addresses.first() below from being called on an empty list.
        if (addresses.isEmpty()) {
            list.settle(index, CheckState::fail, T::addressNone());
            co_return list.checks();
        }
        list.settle(index, CheckState::pass, T::addressPass(addresses.first().toString(), list.elapsed(index)));
    }

    // 3. The provider's port, at the addresses just found.
    {
        const int port = providerPort();
        const qsizetype index = list.add(T::portName(port));
        try {
            // providerPort yields 1 to 65535, so the narrowing to quint16 loses nothing.
            auto probe = connectTcp(addresses, quint16(port), within(limits.port));
            auto timed = timeStep(std::move(probe), list, index);
            co_await std::move(timed);
            list.settle(index, CheckState::pass, T::portPass(list.elapsed(index)));
        } catch (const std::exception& failure) {
            list.settle(index, CheckState::fail, T::portFail(port) + errorText(failure));
        }
    }

    // 4. The provider's web server: any answer shows it is there; a server error is a warning.
    {
        const qsizetype index = list.add(T::serverName());
        HttpProbeRequest request;
        request.url = server;
        request.userAgent = T::userAgent();
        request.connectLimit = limits.serverConnect;
        request.answerLimit = limits.serverAnswer;
        request.body = HttpProbeRequest::Body::drop;
        request.maxBodyBytes = limits.maxBodyBytes;
        // The HTTP probes receive the run's deadline itself beside their own limits, where the
        // earlier probes had their limit cut by within.
        request.deadline = m_runDeadline;
        try {
            auto probe = probeHttp(request);
            auto timed = timeStep(std::move(probe), list, index);
            const HttpProbeAnswer answer = co_await std::move(timed);
            // A 404 or 403 passes, because a server that refuses this address is still reachable;
            // 502 warns.
            list.settle(index, answer.status > 499 ? CheckState::warn : CheckState::pass,
                T::serverAnswer(answer.status, list.elapsed(index)));
        } catch (const std::exception& failure) {
            list.settle(index, CheckState::fail, T::serverFail() + errorText(failure));
        }
    }

    // 5. The playlist itself, or the account.
    if (m_config.isM3u()) {
        const qsizetype index = list.add(T::playlistName());
        HttpProbeRequest request;
        request.url = QUrl(m_config.server);
        request.userAgent = T::userAgent();
        request.connectLimit = limits.playlistConnect;
        request.answerLimit = limits.playlistAnswer;
        // The format marker is expected near the start, so the first piece of the body is enough
        // and a large playlist is not downloaded whole.
        request.body = HttpProbeRequest::Body::firstPiece;
        request.firstPieceLimit = limits.playlistFirstPiece;
        request.maxBodyBytes = limits.maxBodyBytes;
        request.deadline = m_runDeadline;
        try {
            auto probe = downloadsPlaylist(request);
            auto timed = timeStep(std::move(probe), list, index);
            const bool loads = co_await std::move(timed);
            if (loads)
                list.settle(index, CheckState::pass, T::playlistPass(list.elapsed(index)));
            else
                list.settle(index, CheckState::fail, T::playlistNotM3u());
        } catch (const std::exception& failure) {
            list.settle(index, CheckState::fail, T::playlistFail() + errorText(failure));
        }
    } else {
        const qsizetype index = list.add(T::accountName());
        HttpProbeRequest request;
        request.url = QUrl(m_config.apiUrl());
        request.userAgent = T::userAgent();
        request.connectLimit = limits.accountConnect;
        request.answerLimit = limits.accountAnswer;
        request.body = HttpProbeRequest::Body::whole;
        request.maxBodyBytes = limits.maxBodyBytes;
        request.deadline = m_runDeadline;
        std::optional<QString> error;
        try {
            auto probe = fetchAccountInfo(request);
            auto timed = timeStep(std::move(probe), list, index);
            const Json info = co_await std::move(timed);
            // Stays inside the try because reading the expiry date can throw. The elapsed time is
            // already in the row, since timeStep has ended.
            const Outcome outcome = accountOutcome(info, list.elapsed(index));
            list.settle(index, outcome.state, outcome.detail);
        } catch (const std::exception& failure) {
            error = errorText(failure);
        }
        if (error) {
            // Only the error text is left of the answer here, so the status is recognised by its
            // digits: "HTTP 403" selects the blocked text, "HTTP 500" the general login failure.
            const bool blocked = error->contains(QLatin1String("885")) || error->contains(QLatin1String("403"))
                || error->contains(QLatin1String("456"));
            list.settle(index, CheckState::fail, (blocked ? T::accountBlocked() : T::accountFail()) + *error);
        }
    }

    // 6. The local catalog database.
    {
        const qsizetype index = list.add(T::databaseName());
        try {
            auto probe = openCatalog(m_environment.database);
            auto timed = timeStep(std::move(probe), list, index);
            // The returned value does not affect the outcome: the check passes when the count
            // completes and fails only when it throws.
            const bool ignored = co_await std::move(timed);
            Q_UNUSED(ignored);
            list.settle(index, CheckState::pass, T::databasePass(list.elapsed(index)));
        } catch (const std::exception& failure) {
            list.settle(index, CheckState::fail, T::databaseFail() + errorText(failure));
        }
    }

    co_return list.checks();
}
