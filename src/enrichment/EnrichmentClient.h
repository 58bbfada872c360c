#pragma once

#include "enrichment/EnrichedTitle.h"
#include "platform/LifeToken.h"

#include <QCoroTask>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class EnrichmentAccess;

// What enrich() may be told besides the title.
struct EnrichOptions
{
    QString tmdbId; // digits only, else ignored
    QString type; // "movie" or "tv"; anything else asks for either
    std::optional<int> year; // used when 1900 or later
    QString imdbId; // "tt" and digits, else ignored
};

// Title details and person credits from the enrichment service, with in-memory caches for the process: each
// title, id and person is asked once per run (per language and type for titles). A title the service does not
// know (404) is remembered; failures are not, so the next call asks again.
//
// Everything runs on the event loop. No call throws: failures give none or an empty list. Two callers asking
// for the same key at once both send a request; the later answer wins.
class EnrichmentClient
{
public:
    explicit EnrichmentClient(EnrichmentAccess& access);

    QCoro::Task<std::optional<EnrichedTitle>> enrich(QString title, EnrichOptions options = {});
    // For the ids EnrichedTitle makes: "tmdb:t:<n>", "tmdb:m:<n>" or an IMDb id.
    QCoro::Task<std::optional<EnrichedTitle>> enrichById(QString id);
    // The titles of a person's credits as the service orders them; empty on any failure.
    QCoro::Task<QStringList> personCredits(QString name);

    // Forgets the results by key and id (the settings do this when the synopsis language changes); the id index
    // and the person credits stay.
    void resetCaches() { m_resultsByKey.clear(); }

private:
    enum class Outcome { found, unknown, failed };
    struct Lookup
    {
        Outcome outcome = Outcome::failed;
        std::optional<EnrichedTitle> title;
    };

    QCoro::Task<Lookup> lookup(QString title, EnrichOptions options);

    EnrichmentAccess& m_access;
    // Results by request key and by result id; none records a title the service does not know.
    QHash<QString, std::optional<EnrichedTitle>> m_resultsByKey;
    // How to ask for a title again by its id: ("tv" or "movie", tmdb id).
    QHash<QString, QPair<QString, qint64>> m_idIndex;
    // Credits by lower-cased name.
    QHash<QString, QStringList> m_personCredits;
    // A request that resumes after the client is gone (the program closing) leaves it alone.
    LifeToken m_life;
};
