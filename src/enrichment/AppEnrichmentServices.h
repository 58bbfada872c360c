#pragma once

#include "enrichment/ContentAdvisoryClient.h"
#include "enrichment/EnrichmentAccess.h"
#include "enrichment/EnrichmentClient.h"
#include "enrichment/EnrichmentServices.h"
#include "enrichment/RuntimeDocument.h"

// The enrichment subsystem of one process: the shared access to the service, the runtime document, title
// enrichment and person credits, and content advisories. Without a complete configuration nothing is sent
// and every answer is "nothing known".
class AppEnrichmentServices : public EnrichmentServices
{
public:
    AppEnrichmentServices(EnrichmentConfig config, PreferenceStore& preferences, HttpClient& http, Clock& clock);

    QCoro::Task<bool> fetchRuntimeDocument() override;
    QCoro::Task<std::optional<EnrichedTitle>> enrich(QString title, QString type) override;
    QCoro::Task<QStringList> personCredits(QString name) override;
    QCoro::Task<std::optional<EnrichedTitle>> enrichMovie(QString title, QString tmdbId) override;
    EnrichmentClient* titleClient() override { return &m_titles; }
    ContentAdvisoryClient* advisoryClient() override { return &m_advisories; }
    std::optional<ContentAdvisory> cachedAdvisoryForTitle(const QString& title) const override
    {
        return m_advisories.cachedForTitle(title);
    }
    QCoro::Task<std::optional<ContentAdvisory>> fetchAdvisory(
        std::optional<QString> imdbId, QString title, qint64 tmdbId) override
    {
        return m_advisories.fetch(std::move(imdbId), std::move(title), tmdbId);
    }
    void preloadAdvisoryCache() override { m_advisories.preloadCache(); }

    EnrichmentAccess& access() { return m_access; }
    RuntimeDocument& runtime() { return m_runtime; }
    EnrichmentClient& titles() { return m_titles; }
    ContentAdvisoryClient& advisories() { return m_advisories; }

    // What the settings call when the synopsis language changes: the cached language and base URL and the title
    // results are forgotten.
    void resetEnrichmentCaches() override;

private:
    EnrichmentAccess m_access;
    RuntimeDocument m_runtime;
    EnrichmentClient m_titles;
    ContentAdvisoryClient m_advisories;
};
