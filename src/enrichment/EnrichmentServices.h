#pragma once

#include "enrichment/ContentAdvisory.h"
#include "enrichment/EnrichedTitle.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class ContentAdvisoryClient;
class EnrichmentClient;

// What the shell uses of the enrichment service. This base is inert: no request is
// made, there are no name rules and no enrichment. AppEnrichmentServices is the working one;
// tests derive their own to script answers.
class EnrichmentServices
{
public:
    virtual ~EnrichmentServices() = default;

    // Fetches the runtime document; true when name rules are present. Never raises.
    virtual QCoro::Task<bool> fetchRuntimeDocument() { co_return false; }
    // type is "tv", "movie" or empty. None on any failure.
    virtual QCoro::Task<std::optional<EnrichedTitle>> enrich(QString title, QString type)
    {
        Q_UNUSED(title);
        Q_UNUSED(type);
        co_return std::nullopt;
    }
    // The titles of a person's credits; empty on any failure.
    virtual QCoro::Task<QStringList> personCredits(QString name)
    {
        Q_UNUSED(name);
        co_return QStringList();
    }
    // A movie's enrichment by its cleaned title and its TMDB id (may be empty); none on any failure.
    virtual QCoro::Task<std::optional<EnrichedTitle>> enrichMovie(QString title, QString tmdbId)
    {
        Q_UNUSED(title);
        Q_UNUSED(tmdbId);
        co_return std::nullopt;
    }
    // The clients the details pages read directly (enrichment by title and id, advisories); null in this base.
    virtual EnrichmentClient* titleClient() { return nullptr; }
    virtual ContentAdvisoryClient* advisoryClient() { return nullptr; }
    // The advisory held in memory for a title (ContentAdvisoryClient::cachedForTitle); none when none is held.
    // No request is made.
    virtual std::optional<ContentAdvisory> cachedAdvisoryForTitle(const QString& title) const
    {
        Q_UNUSED(title);
        return std::nullopt;
    }
    // A title's advisory by imdb id (or none), title and TMDB id (0 = none); none when unknown, on failure, or
    // in this base.
    virtual QCoro::Task<std::optional<ContentAdvisory>> fetchAdvisory(
        std::optional<QString> imdbId, QString title, qint64 tmdbId)
    {
        Q_UNUSED(imdbId);
        Q_UNUSED(title);
        Q_UNUSED(tmdbId);
        co_return std::nullopt;
    }
    // Loads the advisories kept in the preferences into memory, the first time only. Never raises.
    virtual void preloadAdvisoryCache() { }
    // Forgets the cached metadata language and base URL and the title results, so that the next request reads a
    // new synopsis language and fetches again. Person credits and advisories stay cached.
    virtual void resetEnrichmentCaches() { }
};
