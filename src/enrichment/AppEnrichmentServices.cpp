/*
 * Joins the enrichment clients behind one interface, all of them built on a single shared access
 * object. The calls are coroutines that forward to a client and hand back its answer, moving their
 * by-value arguments along.
 */
#include "enrichment/AppEnrichmentServices.h"

// Members are initialised in the order of their declaration, so m_access has to stay declared
// first: the other three are constructed from it.
AppEnrichmentServices::AppEnrichmentServices(
    EnrichmentConfig config, PreferenceStore& preferences, HttpClient& http, Clock& clock)
    : m_access(std::move(config), preferences, http, clock)
    , m_runtime(m_access)
    , m_titles(m_access)
    , m_advisories(m_access)
{
}

QCoro::Task<bool> AppEnrichmentServices::fetchRuntimeDocument()
{
    co_return co_await refreshRuntimeDocument(m_runtime);
}

QCoro::Task<std::optional<EnrichedTitle>> AppEnrichmentServices::enrich(QString title, QString type)
{
    // Only the type is filled in; the empty first field is where enrichMovie puts its TMDB id.
    EnrichOptions options { {}, std::move(type), {}, {} };
    co_return co_await m_titles.enrich(std::move(title), std::move(options));
}

// Clears the shared access and the title results; the runtime document and the advisories are not
// touched here.
void AppEnrichmentServices::resetEnrichmentCaches()
{
    m_access.resetCaches();
    m_titles.resetCaches();
}

QCoro::Task<QStringList> AppEnrichmentServices::personCredits(QString name)
{
    // A QCoro task starts running as soon as it is called, so the lookup is already under way
    // before the co_await.
    QCoro::Task<QStringList> asking = m_titles.personCredits(std::move(name));
    QStringList credits = co_await std::move(asking);
    co_return credits;
}

QCoro::Task<std::optional<EnrichedTitle>> AppEnrichmentServices::enrichMovie(QString title, QString tmdbId)
{
    QCoro::Task<std::optional<EnrichedTitle>> asking
        = m_titles.enrich(std::move(title), EnrichOptions { std::move(tmdbId), QStringLiteral("movie"), {}, {} });
    std::optional<EnrichedTitle> found = co_await std::move(asking);
    co_return found;
}
