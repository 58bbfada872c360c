/*
 * Answers the category, movie and series lists from the catalog database first and asks the
 * provider when the catalog gives nothing; counts, pages and title search use the database alone.
 * A full provider list is built from one request per category, and the order of the categories,
 * not of the answers, decides the order of the result. Reads that may turn to the provider copy
 * the client pointer into their own coroutine frame before their first wait, so no member is read
 * after a suspension.
 */
#include "library/search/CatalogLists.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CategoryTable.h"
#include "core/sources/PlaylistClient.h"
#include "library/search/SearchRanking.h"
#include "library/search/SeriesCatalog.h"

#include <algorithm>
#include <vector>

namespace {

CategoryList withoutAll(const CategoryList& categories)
{
    CategoryList kept;
    for (const Category& category : categories) {
        if (isNotAllCategory(category))
            kept.append(category);
    }
    return kept;
}

// Hands its answer over through into. The shared pointers are passed by value, so the coroutine
// frame keeps the client and the list alive while the request waits. A failed request leaves the
// list empty and ends normally.
QCoro::Task<> fetchMovies(std::shared_ptr<PlaylistClient> from, QString id, std::shared_ptr<MovieList> into)
{
    try {
        QCoro::Task<MovieList> loading = from->getVodStreams(false, id);
        MovieList loaded = co_await std::move(loading);
        *into = std::move(loaded);
    } catch (const std::exception&) {
        into->clear();
    }
}

// Catches the failure here, so one category that fails does not end the loop in allSeries that
// awaits the group.
QCoro::Task<SeriesList> seriesOrEmpty(std::shared_ptr<PlaylistClient> client, QString categoryId)
{
    try {
        QCoro::Task<SeriesList> loading = client->getSeries(false, categoryId);
        SeriesList loaded = co_await std::move(loading);
        co_return loaded;
    } catch (const std::exception&) {
        co_return SeriesList {};
    }
}

// Twelve categories go out as three groups, 0 to 4, 5 to 9 and 10 to 11; a group starts only once
// the one before it has ended.
QCoro::Task<MovieList> everyProviderMovie(std::shared_ptr<PlaylistClient> client, CategoryList categories)
{
    MovieList all;
    for (qsizetype start = 0; start < categories.size(); start += CatalogLists::providerGroup) {
        // The group's requests run together; a failing one counts as an empty list.
        std::vector<QCoro::Task<>> group;
        std::vector<std::shared_ptr<MovieList>> answers;
        const qsizetype end = std::min(categories.size(), start + qsizetype(CatalogLists::providerGroup));
        for (qsizetype i = start; i < end; ++i) {
            answers.push_back(std::make_shared<MovieList>());
            // A task starts running when it is called, so this loop sends off the whole group
            // before the first wait below.
            QCoro::Task<> fetching = fetchMovies(client, categories.at(i).id, answers.back());
            group.push_back(std::move(fetching));
        }
        for (QCoro::Task<>& task : group)
            co_await std::move(task);
        for (const auto& answer : answers)
            all += *answer;
    }
    co_return all;
}

} // namespace

CatalogLists::CatalogLists(CatalogDatabase* database, std::shared_ptr<PlaylistClient> client)
    : m_database(database)
    , m_client(std::move(client))
{
}

QCoro::Task<CategoryList> CatalogLists::movieCategories()
{
    std::shared_ptr<PlaylistClient> client = m_client;
    CategoryList loaded;
    if (m_database) {
        QCoro::Task<CategoryList> reading = CategoryTable::categoriesOfType(*m_database, QStringLiteral("vod"));
        loaded = co_await std::move(reading);
    }
    // An empty catalog answer leads to the provider, but a catalog read that throws goes straight
    // to the caller and the provider is not asked.
    if (loaded.isEmpty() && client) {
        QCoro::Task<CategoryList> asking = client->getVodCategories();
        loaded = co_await std::move(asking);
    }
    co_return loaded;
}

// Nothing and an empty list mean different things: nothing says that the catalog has rows to page
// through, an empty list that the provider had no movies or that there is no client.
QCoro::Task<std::optional<MovieList>> CatalogLists::providerMoviesUnlessCatalogued(
    QString categoryId, CategoryList categories)
{
    std::shared_ptr<PlaylistClient> client = m_client;
    if (m_database) {
        QCoro::Task<int> counting = CatalogMovieQueries::countMovies(*m_database, categoryId);
        const int count = co_await std::move(counting);
        // The count is taken before the language filter, so a category whose rows are all filtered
        // out still counts as catalogued.
        if (count > 0)
            co_return std::nullopt;
    }
    MovieList answer;
    if (!client)
        co_return answer;
    // Failures differ by branch: ALL loses only the failing category's movies, while a failed
    // request for a single category throws to the caller.
    if (categoryId == allCategoryId) {
        QCoro::Task<MovieList> loading = everyProviderMovie(client, withoutAll(categories));
        answer = co_await std::move(loading);
    } else {
        QCoro::Task<MovieList> loading = client->getVodStreams(false, categoryId);
        answer = co_await std::move(loading);
    }
    co_return answer;
}

QCoro::Task<int> CatalogLists::countMovies(QString categoryId)
{
    if (!m_database)
        co_return 0;
    QCoro::Task<int> counting = CatalogMovieQueries::countMovies(*m_database, std::move(categoryId));
    const int count = co_await std::move(counting);
    co_return count;
}

QCoro::Task<CatalogMovieQueries::MoviePage> CatalogLists::moviesPage(
    bool ascending, QString categoryId, int offset, QString sortKey)
{
    if (!m_database)
        co_return CatalogMovieQueries::MoviePage {};
    QCoro::Task<CatalogMovieQueries::MoviePage> reading
        = CatalogMovieQueries::moviesPage(*m_database, ascending, std::move(categoryId), offset, std::move(sortKey));
    CatalogMovieQueries::MoviePage page = co_await std::move(reading);
    co_return page;
}

QCoro::Task<MovieList> CatalogLists::searchMoviesByName(QString text, int limit)
{
    if (!m_database)
        co_return MovieList {};
    QCoro::Task<MovieList> reading = CatalogMovieQueries::searchMoviesByName(*m_database, std::move(text), limit);
    MovieList found = co_await std::move(reading);
    co_return found;
}

QCoro::Task<CategoryList> CatalogLists::seriesCategories()
{
    std::shared_ptr<PlaylistClient> client = m_client;
    CategoryList categories;
    if (m_database) {
        QCoro::Task<CategoryList> reading = SeriesCatalog::loadSeriesCategories(*m_database);
        categories = co_await std::move(reading);
    }
    if (categories.isEmpty() && client) {
        QCoro::Task<CategoryList> asking = client->getSeriesCategories();
        categories = co_await std::move(asking);
    }
    co_return categories;
}

QCoro::Task<SeriesList> CatalogLists::categorySeries(QString categoryId)
{
    std::shared_ptr<PlaylistClient> client = m_client;
    SeriesList series;
    if (m_database) {
        QCoro::Task<SeriesList> reading = SeriesCatalog::loadCategorySeries(*m_database, categoryId);
        series = co_await std::move(reading);
    }
    if (series.isEmpty() && client) {
        QCoro::Task<SeriesList> asking = client->getSeries(false, categoryId);
        series = co_await std::move(asking);
    }
    co_return series;
}

QCoro::Task<SeriesList> CatalogLists::allSeries(
    CategoryList categories, QPointer<QObject> listener, SeriesArrivals* arrivals)
{
    std::shared_ptr<PlaylistClient> client = m_client;
    try {
        SeriesList catalog;
        if (m_database) {
            QCoro::Task<SeriesList> reading = SeriesCatalog::loadAllCatalogSeries(*m_database);
            catalog = co_await std::move(reading);
        }
        if (!catalog.isEmpty() || !listener)
            co_return catalog;
    } catch (const std::exception&) {
        // With the listener alive, a failed catalog read goes on to the provider just as an empty
        // catalog does.
        if (!listener)
            co_return SeriesList {};
    }
    SeriesList growing;
    if (!client)
        co_return growing;
    const CategoryList asked = withoutAll(categories);
    // The listener is checked again before each group, because the arrivals call may have ended
    // it.
    for (qsizetype start = 0; start < asked.size() && listener; start += providerGroup) {
        std::vector<QCoro::Task<SeriesList>> group;
        for (qsizetype i = start; i < std::min(start + qsizetype(providerGroup), asked.size()); ++i) {
            QCoro::Task<SeriesList> asking = seriesOrEmpty(client, asked[i].id);
            group.push_back(std::move(asking));
        }
        // Started together above; awaited in category order so the list keeps that order.
        for (auto& request : group) {
            SeriesList answer = co_await std::move(request);
            growing += answer;
        }
        // A listener lost during a group stops the read only here, once the group's answers are
        // all in the list; arrivals is a raw pointer and is not called then.
        if (!listener)
            co_return growing;
        // Each call gets the whole list so far: seven categories give two calls, the first with
        // five answers, the second with all seven.
        if (arrivals)
            arrivals->seriesSoFar(growing);
    }
    co_return growing;
}
