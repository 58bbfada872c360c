#pragma once

#include "core/catalog/CatalogDatabase.h"
#include "library/search/PersonCreditIndex.h"
#include "library/search/SearchResult.h"
#include "platform/LifeToken.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

class PlaylistClient;

// The search engine behind the global search: live channels, movies and series by name from the catalog, a
// shortened query when nothing matches, hits ranked by how well the name matches, and the movies of a searched
// person's credits. While the catalog is still empty, searchPlaylistClient searches the provider's lists.
//
// Usage (event loop only; one engine per database, kept for the process so the person-credit keys survive
// between searches):
//     CatalogSearch search(database, [&](QString name) { return enrichment.personCredits(name); });
//     const SearchAnswer answer = co_await search.searchCatalog(text, SearchType::all);
//     // show answer.results; answer.correctedQuery is the shortened text that found them, or "".
//
// Nothing here raises: a database failure ends a table scan with the hits collected so far, a failing credit
// lookup adds nothing, a failing provider ends its search with what it found. A search is never cancelled;
// the caller drops an answer whose query is no longer current. A search still running when the engine is
// destroyed (the program closing while the user searched) touches the engine no more once it resumes and ends
// with no hits.
class CatalogSearch
{
public:
    // The credits of a person by name: titles, empty on any failure (EnrichmentClient::personCredits).
    using PersonCreditsLookup = std::function<QCoro::Task<QStringList>(QString name)>;

    static constexpr int rowsPerTable = 100;
    static constexpr int maximumQueries = 3;
    static constexpr int shortestShortened = 3; // a query is shortened only while it is longer
    static constexpr int fewHits = 8; // fewer ranked hits than this bring the person-credit pass
    static constexpr int maximumCreditHits = 40;
    static constexpr int providerCategoriesPerKind = 10;

    CatalogSearch(CatalogDatabase& database, PersonCreditsLookup personCredits);

    // The catalog search: the query as typed (trimmed), shortened twice at most while nothing matches, ranked
    // on the form that matched; then, below fewHits ranked hits for all or movies, the credit hits of the query
    // not already present (by stream id).
    QCoro::Task<SearchAnswer> searchCatalog(QString query, SearchType type);

    // The hits of live, movies and series (as type admits) for one form of the query, unranked: per table the
    // rowsPerTable shortest clean names that match, in that order.
    QCoro::Task<SearchResultList> queryCatalogTables(QString query, SearchType type);

    // The whole rows of the series whose clean name matches the query as the tables above are matched, shortest
    // clean name first, at most rowsPerTable; the Series tab adds them to its own hits. Unlike the searches above
    // it throws what the database throws (SqliteError). The engine is not touched once the read is issued, so
    // the read may outlive it.
    QCoro::Task<CatalogRows> seriesRows(QString query);

    // The catalog movies listed in the person's credits, labelled "Movie · with <query>", at most 40.
    QCoro::Task<SearchResultList> personCreditMatches(QString query);

    // The provider search while the catalog is empty: at most 10 categories per kind, stopping past 20, 30 and
    // 40 collected hits; unranked, correctedQuery "".
    static QCoro::Task<SearchAnswer> searchPlaylistClient(PlaylistClient& client, QString query, SearchType type);

    // Makes what a search keeps between searches (the names' compared forms, the person-credit keys) now, for
    // what changed since it was made, so that the next search answers as fast as the ones after it; the heap
    // the work freed is then handed back to the system. The work runs on the database thread and off the event
    // loop. Never raises: a failure leaves the work to the next search.
    QCoro::Task<> prepare();
    // After a synchronisation: prepare, once the engine has been used in this process (a search, prepare, or
    // the credit keys a details page read). Until then nothing is made: the forms and keys of a whole catalog weigh
    // tens of megabytes, kept for the session, that a user who never searches has no use for.
    QCoro::Task<> prepareIfUsed();

    // The movies whose title key is among keys, in table order (the person titles on a details page use it).
    PersonCreditIndex& creditIndex() { return m_creditIndex; }

private:
    CatalogDatabase& m_database;
    PersonCreditsLookup m_personCredits;
    PersonCreditIndex m_creditIndex;
    bool m_used = false;
    // Expires with the engine: a search resuming after an awaited step looks at it before touching the engine.
    LifeToken m_life;
};

// Whether a search of this type looks at that kind.
bool searchAdmits(SearchType type, SearchType kind);
