// The provider search of CatalogSearch, used while the catalog database is still empty.
#include "core/catalog/names/CatalogNameRules.h"
#include "core/sources/PlaylistClient.h"
#include "library/search/CatalogSearch.h"
#include "library/search/SearchRanking.h"
#include "library/search/SearchTexts.h"

namespace {

// Past these many collected hits (live, then movies, then series, counted together) a kind stops asking for
// further categories.
constexpr int liveEnough = 20;
constexpr int moviesEnough = 30;
// The total is compared after a whole category has been taken in, so it can end well above the
// mark. It also means a kind reads its first category whatever came before: with 45 live hits,
// movies still read one category and then stop.
constexpr int seriesEnough = 40;

// Keeps the provider's order. The "__all__" entry is passed over without counting: when it comes
// first in a list of 12, the second to the eleventh are kept.
CategoryList firstCategories(const CategoryList& categories)
{
    CategoryList kept;
    for (const Category& category : categories) {
        if (kept.size() >= CatalogSearch::providerCategoriesPerKind)
            break;
        if (isNotAllCategory(category))
            kept.append(category);
    }
    return kept;
}

// The provider's answer, or none when the request failed: a failure ends the search, and the hits so far stay.
template <typename T> QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> request)
{
    // A failed request gives no value, while a provider that has nothing gives an empty list;
    // callers stop only on the first. The request's exception comes out at the co_await, so that
    // has to stand inside the try.
    std::optional<T> answer;
    try {
        T value = co_await std::move(request);
        answer.emplace(std::move(value));
    } catch (const std::exception&) {
        answer.reset();
    }
    co_return answer;
}

} // namespace

// Asks the kinds one after another, never side by side, because each mark is compared with the
// hits of all kinds so far. Static, so it touches no engine and needs no LifeToken, but the client
// is held by reference across every await and must outlive the search.
QCoro::Task<SearchAnswer> CatalogSearch::searchPlaylistClient(PlaylistClient& client, QString query, SearchType type)
{
    SearchAnswer answer;
    // Lower-cased once for all comparisons and otherwise used as given: blanks at the ends are
    // part of what a name must contain.
    const QString q = query.toLower();
    SearchResultList hits;
    bool failed = false;
    if (searchAdmits(type, SearchType::live)) {
        QCoro::Task<std::optional<CategoryList>> listing = attempt(client.getLiveCategories());
        const std::optional<CategoryList> offered = co_await std::move(listing);
        failed = !offered;
        // After a failed listing the optional is empty and must not be dereferenced; the empty
        // list makes the loop run zero times instead.
        for (const Category& category : failed ? CategoryList() : firstCategories(*offered)) {
            QCoro::Task<std::optional<LiveChannelList>> reading = attempt(client.getLiveStreams(false, category.id));
            const std::optional<LiveChannelList> channels = co_await std::move(reading);
            if (!channels) {
                // Leaves this loop and, through the flag, also keeps movies and series from being
                // asked.
                failed = true;
                break;
            }
            for (const LiveChannel& channel : *channels) {
                // The match is made on the provider's own name and the name rules apply to the
                // display only, so a hit can show a name without the text that found it.
                if (!channel.name.toLower().contains(q))
                    continue;
                SearchResult hit;
                hit.displayName = applyNameRules(channel.name);
                hit.label = SearchTexts::liveLabel();
                hit.imageUrl = channel.icon;
                hit.type = SearchType::live;
                hit.streamId = channel.streamId;
                hits.append(hit);
            }
            // Ends the live part only. The flag stays false, so the movies are still asked.
            if (hits.size() > liveEnough)
                break;
        }
    }
    if (!failed && searchAdmits(type, SearchType::movies)) {
        QCoro::Task<std::optional<CategoryList>> listing = attempt(client.getVodCategories());
        const std::optional<CategoryList> offered = co_await std::move(listing);
        failed = !offered;
        for (const Category& category : failed ? CategoryList() : firstCategories(*offered)) {
            QCoro::Task<std::optional<MovieList>> reading = attempt(client.getVodStreams(false, category.id));
            const std::optional<MovieList> movies = co_await std::move(reading);
            if (!movies) {
                failed = true;
                break;
            }
            for (const Movie& movie : *movies) {
                if (!movie.name.toLower().contains(q))
                    continue;
                SearchResult hit;
                hit.displayName = applyNameRules(movie.name);
                hit.label = SearchTexts::movieLabel();
                hit.imageUrl = movie.icon;
                hit.type = SearchType::movies;
                hit.streamId = movie.streamId;
                hit.containerExtension = movie.containerExtension;
                hits.append(hit);
            }
            // The live hits count here too: after 25 of them, a first category with 6 matching
            // movies makes 31 and ends the movies.
            if (hits.size() > moviesEnough)
                break;
        }
    }
    if (!failed && searchAdmits(type, SearchType::series)) {
        QCoro::Task<std::optional<CategoryList>> listing = attempt(client.getSeriesCategories());
        const std::optional<CategoryList> offered = co_await std::move(listing);
        failed = !offered;
        for (const Category& category : failed ? CategoryList() : firstCategories(*offered)) {
            QCoro::Task<std::optional<SeriesList>> reading = attempt(client.getSeries(false, category.id));
            const std::optional<SeriesList> series = co_await std::move(reading);
            // Series come last, so leaving the loop is enough and the flag need not be set.
            if (!series)
                break;
            for (const Series& item : *series) {
                if (!item.name.toLower().contains(q))
                    continue;
                SearchResult hit;
                hit.displayName = applyNameRules(item.name);
                hit.label = item.genre.isEmpty() ? SearchTexts::seriesLabel() : item.genre;
                hit.imageUrl = item.cover;
                hit.type = SearchType::series;
                hit.seriesId = item.seriesId;
                hits.append(hit);
            }
            if (hits.size() > seriesEnough)
                break;
        }
    }
    // Reached after a failure as well, with the hits collected until then, in the order the
    // provider gave them.
    answer.results = hits;
    co_return answer;
}
