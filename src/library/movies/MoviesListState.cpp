/*
 * Keeps the movie list on show and replaces, extends or sorts it as the user picks a category,
 * scrolls, taps a sort chip or searches. A category is filled either from a provider list or, when
 * there is none, from catalog pages read by reloadPage() and loadMore(). These coroutines can
 * overlap, so starting a new list raises m_listGeneration, and a page that returns under an older
 * number is dropped. Searches compare m_query with their own text instead.
 */
#include "library/movies/MoviesListState.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/records/fields/ProviderRating.h"
#include "library/search/CatalogLists.h"
#include "library/search/CatalogMovieQueries.h"
#include "library/search/SearchRanking.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

// The order of the catalog's sort expressions, for a list that came from the provider: the clean name without
// regard to case, the rating as a number (text that is no number counts 0), the stream id.
bool sortsBefore(const Movie& a, const Movie& b, const QString& key)
{
    if (key == QLatin1String("rating"))
        return ProviderRating::valueOf(a.rating) < ProviderRating::valueOf(b.rating);
    if (key == QLatin1String("date"))
        return a.streamId < b.streamId;
    return QString::compare(applyNameRules(a.name), applyNameRules(b.name), Qt::CaseInsensitive) < 0;
}

} // namespace

Category MoviesListState::allCategory()
{
    Category all;
    all.id = CatalogMovieQueries::allCategoryId;
    all.name = QStringLiteral("ALL");
    all.displayName = QStringLiteral("ALL MOVIES");
    return all;
}

MoviesListState::MoviesListState(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

MoviesListState::~MoviesListState() = default;

// Null without a lists service; the loads dereference that service and need it set.
PlaylistClient* MoviesListState::client() const
{
    return m_services.lists ? m_services.lists->client() : nullptr;
}

void MoviesListState::emitChanged()
{
    Q_EMIT changed();
}

QCoro::Task<> MoviesListState::loadCategories()
{
    QPointer<MoviesListState> self(this);
    CategoryList loaded;
    bool failed = false;
    try {
        QCoro::Task<CategoryList> reading = m_services.lists->movieCategories();
        loaded = co_await std::move(reading);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self)
        co_return;
    m_loadingCategories = false;
    if (failed) {
        emitChanged();
        co_return;
    }
    // Stored before the selection below, because selectCategory() passes m_categories on to the
    // lists service.
    m_categories = CategoryList { allCategory() } + loaded;
    emitChanged();
    QCoro::Task<> selecting = selectCategory(allCategory());
    co_await std::move(selecting);
}

// The category is taken by value: the coroutine still needs it after suspending, when a caller's
// object could be gone.
QCoro::Task<> MoviesListState::selectCategory(Category category)
{
    QPointer<MoviesListState> self(this);
    // Nothing is changed before the gate answers, so a refusal leaves the current list and
    // selection in place. ALL is not gated here.
    if (category.id != CatalogMovieQueries::allCategoryId && m_services.gate) {
        QCoro::Task<bool> asking = m_services.gate->mayOpen(category.id);
        const bool allowed = co_await std::move(asking);
        if (!self || !allowed)
            co_return;
    }
    m_selected = category;
    m_loadingMovies = true;
    m_query.clear();
    // Taken before the signals go out, so that a load started from a connected slot makes this one
    // outdated.
    const quint64 generation = ++m_listGeneration;
    Q_EMIT categorySelected();
    emitChanged();
    try {
        QCoro::Task<std::optional<MovieList>> asking
            = m_services.lists->providerMoviesUnlessCatalogued(category.id, m_categories);
        const std::optional<MovieList> fromProvider = co_await std::move(asking);
        if (!self)
            co_return;
        // No provider list means the catalog serves this category; reloadPage() then takes a
        // generation of its own.
        if (!fromProvider) {
            QCoro::Task<> reloading = reloadPage();
            co_await std::move(reloading);
            co_return;
        }
        const MovieList& answer = *fromProvider;
        if (!self || generation != m_listGeneration || !m_selected || m_selected->id != category.id)
            co_return;
        m_movies = answer.mid(0, pageSize);
        // loadMore() reads catalog pages only, so it must not run on a provider list.
        // m_fromProvider below likewise makes onSortChip() sort in place instead of reloading from
        // the catalog.
        m_hasMore = false;
        m_loadingMovies = false;
        m_fromProvider = true;
        emitChanged();
    } catch (const std::exception&) {
        if (self && generation == m_listGeneration) {
            m_loadingMovies = false;
            emitChanged();
        }
    }
}

QCoro::Task<> MoviesListState::reloadPage()
{
    if (!m_selected)
        co_return;
    QPointer<MoviesListState> self(this);
    const QString categoryId = m_selected->id;
    // Outdates every page still being read. With m_hasMore cleared below, loadMore() also finds
    // nothing to do until the first page has landed.
    const quint64 generation = ++m_listGeneration;
    m_loadingMovies = true;
    m_movies.clear();
    m_loadedCount = 0;
    m_rowsRead = 0;
    m_hasMore = false;
    m_fromProvider = false;
    emitChanged();
    try {
        QCoro::Task<int> counting = m_services.lists->countMovies(categoryId);
        const int total = co_await std::move(counting);
        if (!self || generation != m_listGeneration)
            co_return;
        // Needed before the page is evaluated, since m_hasMore compares the rows read with this
        // total.
        m_totalCount = total;
        QCoro::Task<CatalogMovieQueries::MoviePage> reading
            = m_services.lists->moviesPage(m_ascending, categoryId, 0, m_sortKey);
        const CatalogMovieQueries::MoviePage page = co_await std::move(reading);
        if (!self || generation != m_listGeneration)
            co_return;
        m_movies = page.movies;
        m_loadedCount = int(page.movies.size());
        m_rowsRead = page.rowsRead;
        // With the language filter on, a page can keep fewer than it read: paging goes on by the rows read.
        m_hasMore = page.rowsRead >= pageSize && m_rowsRead < m_totalCount;
        m_loadingMovies = false;
        emitChanged();
    } catch (const std::exception&) {
        // Only the current load may end the spinner; an outdated one would hide that of its
        // successor.
        if (self && generation == m_listGeneration) {
            m_loadingMovies = false;
            emitChanged();
        }
    }
}

QCoro::Task<> MoviesListState::loadMore()
{
    // The grid asks once, when it reaches the end. Asked while a page is on its way, the question is kept and
    // answered when that page lands: dropped, it would leave the user at the bottom of a list that has more.
    m_moreWantedFor = m_listGeneration;
    // The running loop sees the request just noted when it tests its condition again, so pages are
    // never read in parallel and none is appended twice.
    if (m_loadingMore)
        co_return;
    QPointer<MoviesListState> self(this);
    m_loadingMore = true;
    while (m_moreWantedFor == m_listGeneration && m_hasMore && m_query.isEmpty() && m_selected) {
        // Cleared before the read so that a request arriving during it stands out. One request
        // reads one page; another made meanwhile causes one more round.
        m_moreWantedFor.reset();
        const quint64 generation = m_listGeneration;
        CatalogMovieQueries::MoviePage page;
        try {
            // The offset counts rows read, not movies kept: after 100 rows of which the filter
            // kept 60, the next page starts at 100. Starting at 60 would repeat rows.
            QCoro::Task<CatalogMovieQueries::MoviePage> reading
                = m_services.lists->moviesPage(m_ascending, m_selected->id, m_rowsRead, m_sortKey);
            page = co_await std::move(reading);
        } catch (const std::exception&) {
            // Leaves the loop rather than the function, so that m_loadingMore is cleared below and
            // later requests can run.
            break;
        }
        if (!self)
            co_return;
        // Going round again instead of returning lets a request made for the new list be served in
        // this same run.
        if (generation != m_listGeneration)
            continue; // a page of a list no longer shown
        m_movies += page.movies;
        m_loadedCount += int(page.movies.size());
        m_rowsRead += page.rowsRead;
        // A short page or reaching the total ends the paging. Were pageSize 100 with 250 rows,
        // reads of 100, 100 and 50 would give true, true and false.
        m_hasMore = page.rowsRead >= pageSize && m_rowsRead < m_totalCount;
        emitChanged();
    }
    if (self)
        m_loadingMore = false;
}

void MoviesListState::sortShown()
{
    const QString key = m_sortKey;
    const bool ascending = m_ascending;
    // Descending order swaps the arguments instead of negating the result, which would call equal
    // movies smaller than each other and break the ordering std::stable_sort requires. Equal
    // movies keep their present order.
    std::stable_sort(m_movies.begin(), m_movies.end(),
        [&](const Movie& a, const Movie& b) { return ascending ? sortsBefore(a, b, key) : sortsBefore(b, a, key); });
}

QCoro::Task<> MoviesListState::onSortChip(QString key)
{
    if (m_sortKey == key) {
        m_ascending = !m_ascending;
    } else {
        m_sortKey = key;
        // A newly chosen key starts ascending only for names; rating and date start with the
        // highest value first. Tapping the same chip again flips the direction.
        m_ascending = key == QLatin1String("name");
    }
    // Search results keep their order; the new sort is only remembered and applies when a catalog
    // page is next read.
    if (!m_query.isEmpty()) {
        emitChanged();
        co_return;
    }
    if (m_fromProvider) {
        // The catalog has no rows for this category: the provider's list is sorted where it is.
        sortShown();
        emitChanged();
        co_return;
    }
    emitChanged();
    QCoro::Task<> reloading = reloadPage();
    co_await std::move(reloading);
}

QCoro::Task<> MoviesListState::search(QString text)
{
    QPointer<MoviesListState> self(this);
    m_query = text;
    if (text.isEmpty()) {
        QCoro::Task<> reloading = reloadPage();
        co_await std::move(reloading);
        co_return;
    }
    // Outdates category pages still on their way, so that they cannot overwrite or extend the
    // search results.
    ++m_listGeneration;
    MovieList found;
    try {
        QCoro::Task<MovieList> reading = m_services.lists->searchMoviesByName(text);
        found = co_await std::move(reading);
    } catch (const std::exception&) {
        co_return;
    }
    // The text has changed while the search ran, so a newer search or the category list owns the
    // view.
    if (!self || m_query != text)
        co_return;
    m_movies = found;
    m_hasMore = false;
    // A page read for the list this search replaced is dropped when it arrives: its spinner ends here.
    m_loadingMovies = false;
    emitChanged();

    // Limits the credits lookup to text that may be a person's name. A word of eight letters with
    // 12 hits is not looked up, with 3 hits it is; text with a space qualifies from four
    // characters on, whatever the hits.
    const bool looksLikeAName = text.size() >= 4 && (text.contains(u' ') || found.size() < 5);
    if (!looksLikeAName || !m_services.personCredits)
        co_return;
    QCoro::Task<QStringList> asking = m_services.personCredits(text);
    const QStringList titles = co_await std::move(asking);
    if (titles.isEmpty() || !self || m_query != text)
        co_return;
    // Stream ids already listed, extended below as matches are added, so a movie found by its
    // title or through two credits appears once.
    QSet<qint64> shown;
    for (const Movie& movie : std::as_const(m_movies))
        shown.insert(movie.streamId);
    MovieList extra;
    try {
        for (const QString& title : titles.mid(0, creditTitles)) {
            const QString key = normaliseTitleKey(title);
            if (key.size() < minimumTitleKeyLength)
                continue;
            // Searches by the part before the first bracket, so "Example (1999)" looks for
            // "Example".
            const QString term = title.section(u'(', 0, 0).trimmed();
            QCoro::Task<MovieList> reading = m_services.lists->searchMoviesByName(term, creditMatchesPerTitle);
            const MovieList matches = co_await std::move(reading);
            if (!self)
                co_return;
            for (const Movie& movie : matches) {
                // The name search may return looser hits; only a cleaned name whose key equals the
                // credit's key is accepted. Different streams of the same title all pass.
                if (shown.contains(movie.streamId) || normaliseTitleKey(applyNameRules(movie.name)) != key)
                    continue;
                shown.insert(movie.streamId);
                extra.append(movie);
            }
        }
    } catch (const std::exception&) {
        // The title matches stay; the credits add nothing.
    }
    // Credits go after the title matches in one step, with a single redraw, and only if the query
    // is still the same.
    if (!extra.isEmpty() && self && m_query == text) {
        m_movies += extra;
        emitChanged();
    }
}
