#pragma once

#include "enrichment/EnrichmentServices.h"

#include <QHash>

// An enrichment whose memory holds the given advisories by title, counting how often it was asked to load
// the stored ones.
struct HeldAdvisories : EnrichmentServices
{
    QHash<QString, ContentAdvisory> advisories;
    int preloads = 0;

    std::optional<ContentAdvisory> cachedAdvisoryForTitle(const QString& title) const override
    {
        const auto found = advisories.constFind(title);
        return found == advisories.constEnd() ? std::nullopt : std::optional(*found);
    }
    void preloadAdvisoryCache() override { ++preloads; }
};
