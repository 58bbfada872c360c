#pragma once

#include "enrichment/ContentAdvisory.h"
#include "library/search/SearchResult.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CatalogDatabase;
class CatalogSearch;
class Clock;
class ClockTimer;
class EnrichmentServices;
class PlaylistClient;

// The state of the global search: the query, the type filter, the hits of the last search and those the
// advisory chips leave listed, and when the last key was typed on a hardware keyboard.
//
// A change of the query starts a search 350 ms after the last change; a type chip searches at once; an advisory
// chip only filters the hits already there. Queries shorter than 2 characters once trimmed empty the hits. The
// search goes to the catalog when it held rows at the start (checkCatalogReady), else to the provider.
//
// Searches are never cancelled; a search's hits are dropped when another search (or an emptying) started after
// it, so the hits shown are always those of the latest query and type. Event loop only; nothing here throws:
// the search engine never raises and a failed catalog check counts as an empty catalog.
class SearchScreenState : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds debounce { 350 };
    static constexpr int minimumQueryLength = 2;
    // Enter counts as part of hardware typing this long after the last typed key.
    static constexpr qint64 typingWindowMs = 3000;

    struct Services
    {
        CatalogDatabase* database = nullptr; // asked once whether it holds rows; null: never ready
        CatalogSearch* search = nullptr; // the catalog search; null: the provider is searched
        std::shared_ptr<PlaylistClient> client; // the provider search; null: none
        // The advisories held in memory by display name (no request is made); null: none.
        EnrichmentServices* enrichment = nullptr;
        Clock* clock = nullptr; // the system clock when null
    };

    // What the result area shows.
    enum class Area { searching, noResults, hits, prompt };

    explicit SearchScreenState(Services services, QObject* parent = nullptr);
    ~SearchScreenState() override;

    const QString& query() const { return m_query; }
    SearchType typeFilter() const { return m_typeFilter; }
    const SearchResultList& results() const { return m_results; }
    const SearchResultList& filteredResults() const { return m_filteredResults; }
    bool searching() const { return m_searching; }
    // A search will start when the debounce runs out.
    bool searchPending() const;
    bool catalogReady() const { return m_catalogReady; }
    const QSet<QString>& excludedAdvisories() const { return m_excludedAdvisories; }
    const QString& correctedQuery() const { return m_correctedQuery; }
    Area area() const;

    // Every change of the query: restarts the debounce and tells the view at once.
    void onQueryChanged(const QString& text);
    // The query followed by text / without its last character / empty; each then runs onQueryChanged.
    void appendText(const QString& text);
    void deleteLastChar();
    void clearQuery();

    // One search of text with the current type filter.
    QCoro::Task<> runSearch(QString text);
    // A type chip: the filter changes and the current query is searched at once.
    QCoro::Task<> setTypeFilter(SearchType type);
    // An advisory chip on or off; the hits are filtered again without a new search.
    void toggleAdvisory(const QString& chipName);
    // filteredResults from results and the chips that are on (no signal of its own).
    void applyAdvisoryFilter();
    bool passesAdvisoryFilter(const SearchResult& hit) const;
    // Whether the catalog holds rows; read once when the screen starts.
    QCoro::Task<> checkCatalogReady();

    // A character or Backspace typed on a hardware keyboard.
    void noteHardwareKey();
    bool typedRecently() const;

    // Stops the pending search (the screen is going).
    void stop();

Q_SIGNALS:
    // Anything shown changed.
    void changed();
    // The query changed (by typing on the screen's keys, the hardware keyboard or the phone); the field follows.
    void queryChanged(const QString& query);

private:
    void setSearching(bool searching);

    Services m_services;
    std::unique_ptr<ClockTimer> m_debounce;
    QString m_pendingText; // what the running debounce will search
    QString m_query;
    SearchType m_typeFilter = SearchType::all;
    SearchResultList m_results;
    SearchResultList m_filteredResults;
    bool m_searching = false;
    bool m_catalogReady = false;
    qint64 m_lastHardwareKeyAtMs = 0; // the epoch: never
    QSet<QString> m_excludedAdvisories;
    QString m_correctedQuery;
    quint64 m_generation = 0; // counts searches and emptyings; a search's hits need it unchanged
    bool m_stopped = false;
};
