/*
 * Drives the search screen from typed text to listed hits. A query change restarts a single-shot
 * timer, whose timeout runs a search; the answer lands in the full hit list, from which the
 * advisory filter derives the shown one. Each search takes a generation number, and an answer is
 * used only while that number is still the latest. Code that resumes after an await checks that
 * the object still exists before touching its members.
 */
#include "library/search/screen/SearchScreenState.h"

#include "core/catalog/CatalogDatabase.h"
#include "enrichment/EnrichmentServices.h"
#include "library/search/CatalogSearch.h"
#include "library/search/screen/AdvisoryChips.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"

#include <QPointer>

namespace {

const QString logTag = QStringLiteral("search");

} // namespace

SearchScreenState::SearchScreenState(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // The clock is settled before the timer is made from it, and the later time readings rely on
    // it not being null.
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    m_debounce = m_services.clock->createTimer();
    m_debounce->setSingleShot(true);
    connect(m_debounce.get(), &ClockTimer::timeout, this, [this] {
        if (!m_stopped)
            spawn(runSearch(m_pendingText), logTag);
    });
}

SearchScreenState::~SearchScreenState() = default;

// A running search wins over everything else. While only the debounce runs, the answer still rests
// on the previous search's hits; searchPending tells that case apart.
SearchScreenState::Area SearchScreenState::area() const
{
    if (m_searching)
        return Area::searching;
    if (m_query.size() >= minimumQueryLength)
        return m_filteredResults.isEmpty() ? Area::noResults : Area::hits;
    return Area::prompt;
}

bool SearchScreenState::searchPending() const
{
    return m_debounce->isActive();
}

void SearchScreenState::onQueryChanged(const QString& text)
{
    // Compared before the assignment. The same text again restarts the wait but emits no
    // queryChanged, so a field that writes back what it was told causes no further round of that
    // signal.
    const bool moved = text != m_query;
    m_query = text;
    m_debounce->stop();
    m_pendingText = text;
    m_debounce->start(debounce);
    if (moved)
        Q_EMIT queryChanged(m_query);
    Q_EMIT changed();
}

void SearchScreenState::appendText(const QString& text)
{
    onQueryChanged(m_query + text);
}

void SearchScreenState::deleteLastChar()
{
    if (m_query.isEmpty())
        return;
    onQueryChanged(m_query.chopped(1));
}

void SearchScreenState::clearQuery()
{
    onQueryChanged(QString());
}

QCoro::Task<> SearchScreenState::runSearch(QString text)
{
    // Counted before the length test, so emptying the query also outdates a running search: if
    // search 4 is waiting and the text is erased, the number becomes 5 and the hits of 4 are
    // dropped.
    const quint64 generation = ++m_generation;
    if (text.trimmed().size() < minimumQueryLength) {
        m_results.clear();
        m_filteredResults.clear();
        // A longer search still running hands over nothing now; it no longer holds the spinner either.
        m_searching = false;
        Q_EMIT changed();
        co_return;
    }
    setSearching(true);
    const SearchType type = m_typeFilter;
    // Taken before the first suspension; it turns null if the screen is destroyed during the
    // search.
    QPointer<SearchScreenState> self(this);
    SearchAnswer answer;
    if (m_catalogReady && m_services.search) {
        QCoro::Task<SearchAnswer> searching = m_services.search->searchCatalog(text, type);
        answer = co_await std::move(searching);
    } else if (m_services.client) {
        // This copy keeps the client alive until the search ends, even if the screen and its
        // services go first, since the search is given only a reference.
        std::shared_ptr<PlaylistClient> client = m_services.client;
        QCoro::Task<SearchAnswer> searching = CatalogSearch::searchPlaylistClient(*client, text, type);
        answer = co_await std::move(searching);
    }
    // The screen went, or a later search or emptying started meanwhile: these hits are an old query's.
    if (!self || m_stopped || generation != m_generation)
        co_return;
    m_results = std::move(answer.results);
    m_correctedQuery = answer.correctedQuery;
    // Filtering comes before the spinner is cleared, so the changed signal from setSearching shows
    // the new hits and the end of the search together.
    applyAdvisoryFilter();
    setSearching(false);
}

QCoro::Task<> SearchScreenState::setTypeFilter(SearchType type)
{
    m_typeFilter = type;
    Q_EMIT changed();
    QCoro::Task<> searching = runSearch(m_query);
    co_await std::move(searching);
}

void SearchScreenState::toggleAdvisory(const QString& chipName)
{
    // QSet::remove returns false when the name was absent, which makes this pair of lines a
    // toggle.
    if (!m_excludedAdvisories.remove(chipName))
        m_excludedAdvisories.insert(chipName);
    applyAdvisoryFilter();
    Q_EMIT changed();
}

// Starts from the full hits each time, so switching a chip off brings back what it had hidden.
void SearchScreenState::applyAdvisoryFilter()
{
    if (m_excludedAdvisories.isEmpty()) {
        m_filteredResults = m_results;
        return;
    }
    m_filteredResults.clear();
    for (const SearchResult& hit : std::as_const(m_results)) {
        if (passesAdvisoryFilter(hit))
            m_filteredResults.append(hit);
    }
}

bool SearchScreenState::passesAdvisoryFilter(const SearchResult& hit) const
{
    if (!m_services.enrichment)
        return true;
    // A title with no cached advisory stays listed: a chip hides only what is known to match.
    const std::optional<ContentAdvisory> advisory = m_services.enrichment->cachedAdvisoryForTitle(hit.displayName);
    return !advisory || AdvisoryChips::passes(*advisory, m_excludedAdvisories);
}

QCoro::Task<> SearchScreenState::checkCatalogReady()
{
    bool ready = false;
    if (m_services.database) {
        QPointer<SearchScreenState> self(this);
        try {
            QCoro::Task<bool> counting = m_services.database->countRows();
            ready = co_await std::move(counting);
        } catch (const std::exception&) {
            // An unreadable catalog is searched like an empty one: through the provider.
        }
        if (!self)
            co_return;
    }
    // Searches read this flag when they start, so one begun before the check finishes goes to the
    // provider if there is one.
    m_catalogReady = ready;
    // The engine's forms and keys are made at the first use of the search, not after every synchronisation:
    // made now, they are ready by the time the first query is typed.
    if (ready && m_services.search)
        spawn(m_services.search->prepare(), logTag);
    if (!m_stopped)
        Q_EMIT changed();
}

void SearchScreenState::noteHardwareKey()
{
    m_lastHardwareKeyAtMs = m_services.clock->nowMs();
}

bool SearchScreenState::typedRecently() const
{
    // With a key at 10,000 ms this holds up to 12,999 ms; at 13,000 the difference is 3,000 and no
    // longer counts.
    return m_services.clock->nowMs() - m_lastHardwareKeyAtMs < typingWindowMs;
}

// A search already waiting for its answer is not cancelled; runSearch sees the flag when it
// resumes and drops the hits.
void SearchScreenState::stop()
{
    m_stopped = true;
    m_debounce->stop();
}

void SearchScreenState::setSearching(bool searching)
{
    m_searching = searching;
    Q_EMIT changed();
}
