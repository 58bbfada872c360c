/*
 * Answers catalog, guide and account requests for one provider, branching on isM3u() between a
 * remote API and an index over a loaded playlist. An API list request tries the in-memory cache,
 * then joins or starts a shared call that fetches, stores the result and, for streams, filters by
 * name first. The streaming variants skip that cache and pass filtered runs straight to the
 * caller's sink. Playlist requests await loadM3u before they read m_m3uEntries or m_m3uIndex,
 * since both are members that a load fills. Heavy filtering, grouping and freeing of lists is
 * pushed off the event loop.
 */
#include "core/sources/PlaylistClient.h"

#include "core/records/CatalogLanguageFilter.h"
#include "core/sources/ListCache.h"
#include "platform/Clock.h"
#include "platform/OffLoop.h"
#include "platform/Spawn.h"

#include <QUrl>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// A map of episodes keyed by their position: every member is an object, where an episode's own fields are texts
// and numbers.
bool isEpisodeMap(const Json& element)
{
    // An empty object is refused because all_of would accept it. {"0":{…},"2":{…}} passes;
    // {"id":"5","title":"x"} fails because its members are texts, so a single episode is not
    // mistaken for a map of episodes.
    return element.is_object() && !element.empty()
        && std::all_of(element.begin(), element.end(), [](const Json& member) { return member.is_object(); });
}

// A season's episodes, sent as a list or, when the provider's keys were not 0, 1, 2 …, as a map of them in order.
EpisodeList episodesOf(const Json& season)
{
    // A null, a scalar or a lone episode object gives an empty list, which getSeriesInfo then
    // leaves out as a season.
    EpisodeList list;
    if (!season.is_array() && !isEpisodeMap(season))
        return list;
    // Iterating over a JSON object visits its values, so this loop serves the list and the map
    // form alike.
    for (const Json& element : season) {
        // An element that yields no episode is skipped without failing the season.
        if (std::optional<Episode> episode = Episode::fromJson(element))
            list.append(std::move(*episode));
    }
    return list;
}

// The number a season in a list of seasons is shown under: its episodes' own "season", else its position.
QString seasonNumberOf(const Json& season, std::size_t index)
{
    // Only the first object among the elements is consulted: the break below ends the loop whether
    // or not it held a usable number.
    for (const Json& element : season) {
        if (!element.is_object())
            continue;
        const Json* number = JsonRead::member(element, "season");
        // Both 3 and "3" are accepted. A fraction, null or a missing member falls through to the
        // position.
        if (number && (number->is_number_integer() || number->is_string())) {
            // Going through qint64 normalises the label, and a negative number is refused: "-1" in
            // the list at position 2 gives "2".
            if (const std::optional<qint64> parsed = JsonRead::parseDecimal(JsonRead::textOf(*number));
                parsed && *parsed >= 0)
                return QString::number(*parsed);
        }
        break;
    }
    return QString::number(index);
}

} // namespace

PlaylistClient::PlaylistClient(PlaylistConfig config, Services services, std::chrono::milliseconds timeout)
    : m_config(std::move(config))
    , m_services(std::move(services))
    , m_timeout(timeout)
{
}

PlaylistClient::~PlaylistClient() = default;

QString PlaylistClient::sourceKey() const
{
    return m_config.server + u'_' + m_config.username;
}

// Must decide exactly as nameFilter() does; the two differ only in that this one calls the filter
// directly.
bool PlaylistClient::keeps(const QString& name) const
{
    return m_services.keeps ? m_services.keeps(name) : CatalogLanguageFilter::keeps(name);
}

PlaylistClient::NameFilter PlaylistClient::nameFilter() const
{
    // Returned by value, so the function stays usable on another thread without touching this
    // client.
    if (m_services.keeps)
        return m_services.keeps;
    return [](const QString& name) { return CatalogLanguageFilter::keeps(name); };
}

Clock& PlaylistClient::clock() const
{
    return m_services.clock ? *m_services.clock : Clock::system();
}

QString PlaylistClient::actionUrl(const QString& action, const std::optional<QString>& categoryId) const
{
    QString url = m_config.apiUrl() + QStringLiteral("&action=") + action;
    // The id is escaped because it may hold characters that end a query value: "a&b" is sent as
    // "a%26b".
    if (categoryId)
        url += QStringLiteral("&category_id=") + QString::fromLatin1(QUrl::toPercentEncoding(*categoryId));
    return url;
}

// Filters a whole list, for the calls that return one; the overload below does the same for lists
// delivered in runs.
template <typename Record> QCoro::Task<QList<Record>> PlaylistClient::keptByName(QList<Record> records) const
{
    // With no filter in force the list goes back untouched, which spares a trip to the pool.
    if (!m_services.keeps && !CatalogLanguageFilter::isEnabled())
        co_return records;
    // A list of 150,000 names takes longer than a frame to filter, so it is filtered on the pool, in place.
    NameFilter keepsName = nameFilter();
    // The closure owns the list and its own copy of the filter, so the pool shares no state with
    // this client. It is mutable because removeIf edits the captured list.
    auto filter = [keepsName, records = std::move(records)]() mutable {
        records.removeIf([&keepsName](const Record& record) { return !keepsName(record.name); });
        // A captured variable is not moved implicitly on return; without std::move the list would
        // be copied.
        return std::move(records);
    };
    auto filtering = runOffLoop(std::move(filter));
    QList<Record> kept = co_await std::move(filtering);
    co_return kept;
}

// Wraps the sink instead of filtering a list, so each run is filtered on whichever thread delivers
// it. A run that loses every record is still passed on, empty.
template <typename Record> RecordPieces<Record> PlaylistClient::keptByName(RecordPieces<Record> pieces) const
{
    if (!m_services.keeps && !CatalogLanguageFilter::isEnabled())
        return pieces;
    // The original add is moved into the wrapper before pieces.add is replaced below; the wrapper
    // would otherwise have nothing to forward to.
    auto add = [keepsName = nameFilter(), add = std::move(pieces.add)](QList<Record> records) {
        records.removeIf([&keepsName](const Record& record) { return !keepsName(record.name); });
        add(std::move(records));
    };
    pieces.add = std::move(add);
    return pieces;
}

template <typename Record>
QCoro::Task<> PlaylistClient::wholeListInPieces(QCoro::Task<QList<Record>> list, RecordPieces<Record> pieces)
{
    // If the list fails, the exception leaves here and pieces.add is never called.
    QList<Record> records = co_await std::move(list);
    pieces.add(std::move(records));
}

QCoro::Task<> PlaylistClient::streamLiveStreams(RecordPieces<LiveChannel> pieces)
{
    if (m_config.isM3u())
        return wholeListInPieces(getLiveStreams(true), std::move(pieces));
    // The key "live_all" equals what xtreamStreams builds from "live" and "all", so a streamed
    // read and a returned read use the same disk entry. The movie and series variants match in the
    // same way.
    return fetchRecordsInPieces<LiveChannel>(
        actionUrl(QStringLiteral("get_live_streams")), QStringLiteral("live_all"), keptByName(std::move(pieces)));
}

QCoro::Task<> PlaylistClient::streamVodStreams(RecordPieces<Movie> pieces)
{
    if (m_config.isM3u())
        return wholeListInPieces(getVodStreams(true), std::move(pieces));
    return fetchRecordsInPieces<Movie>(
        actionUrl(QStringLiteral("get_vod_streams")), QStringLiteral("vod_all"), keptByName(std::move(pieces)));
}

QCoro::Task<> PlaylistClient::streamSeries(RecordPieces<Series> pieces)
{
    if (m_config.isM3u())
        return wholeListInPieces(getSeries(true), std::move(pieces));
    return fetchRecordsInPieces<Series>(
        actionUrl(QStringLiteral("get_series")), QStringLiteral("series_all"), keptByName(std::move(pieces)));
}

QCoro::Task<CategoryList> PlaylistClient::xtreamCategories(
    std::optional<CategoryList>& cache, QString action, QString cacheKey, bool force)
{
    // The fetch below captures this and a reference to one of its members, so the client has to
    // outlive the await.
    const auto self = keepAlive();
    if (!force && cache)
        co_return std::as_const(*cache);
    // The three kinds of category share m_categoryCalls, so the key must name the kind:
    // "live_cats" or "live_cats#forced".
    const QString callKey = cacheKey + (force ? QStringLiteral("#forced") : QString());
    auto fetch = [this, &cache, action, cacheKey, force]() -> QCoro::Task<CategoryList> {
        const QString url = actionUrl(action);
        auto fetching = fetchCategoriesCached(url, cacheKey, force);
        CategoryList categories = co_await std::move(fetching);
        // Reached only after a successful fetch: a failure leaves the earlier cached list in
        // place. A forced call also refreshes what unforced calls will read.
        cache = categories;
        co_return categories;
    };
    auto shared = m_categoryCalls.run(callKey, std::move(fetch));
    co_return co_await std::move(shared);
}

template <typename Record>
QCoro::Task<QList<Record>> PlaylistClient::xtreamStreams(QHash<QString, QList<Record>>& cache,
    InFlightCalls<QList<Record>>& calls, QString action, QString kindKey, bool force, std::optional<QString> categoryId)
{
    const auto self = keepAlive();
    // One key names the list in memory, in the shared calls and on disk: category 7 is "7", and no
    // category is "all".
    const QString listKey = categoryId.value_or(QStringLiteral("all"));
    if (!force) {
        if (const auto found = cache.constFind(listKey); found != cache.constEnd())
            co_return std::as_const(*found);
    }
    // The kind is not needed here, unlike for categories, because each kind brings its own calls
    // object: "7" and "7#forced" suffice.
    const QString callKey = listKey + (force ? QStringLiteral("#forced") : QString());
    auto fetch = [this, &cache, action, kindKey, force, categoryId, listKey]() -> QCoro::Task<QList<Record>> {
        const QString url = actionUrl(action, categoryId);
        // Here the kind is needed, since the disk cache is common to the kinds: "live_7" and
        // "vod_7" are different lists.
        const QString cacheKey = kindKey + u'_' + listKey;
        auto fetching = fetchRecordsCached<Record>(url, cacheKey, force);
        QList<Record> records = co_await std::move(fetching);
        // Filtering follows the fetch, so it applies equally to records read from the disk cache;
        // only the filtered list is kept in memory.
        auto filtering = keptByName(std::move(records));
        records = co_await std::move(filtering);
        // The old list is taken out before the new one goes in. Overwriting it in place could free
        // a very large list on the event loop.
        QList<Record> replaced = cache.take(listKey);
        cache.insert(listKey, records);
        if (!replaced.isEmpty())
            releaseOffLoop(std::move(replaced));
        co_return records;
    };
    auto shared = calls.run(callKey, std::move(fetch));
    co_return co_await std::move(shared);
}

QCoro::Task<CategoryList> PlaylistClient::getLiveCategories(bool force)
{
    if (m_config.isM3u())
        return m3uLiveCategories(force);
    return xtreamCategories(
        m_liveCategories, QStringLiteral("get_live_categories"), QStringLiteral("live_cats"), force);
}

// groupsOf is a plain function pointer, so the lambdas passed in cannot capture anything; they
// work solely from the entries and index handed to them on the pool.
QCoro::Task<CategoryList> PlaylistClient::m3uGroupCategories(
    bool force, QStringList (*groupsOf)(const M3uEntryList& entries, const M3uIndex& index))
{
    const auto self = keepAlive();
    auto loading = loadM3u(force);
    // Awaited for its effect: a failed load throws here, and the dereference of m_m3uEntries below
    // relies on the load having filled it.
    const M3uEntryList loaded = co_await std::move(loading);
    // Collecting the groups of a hundred thousand entries takes longer than a frame: it runs on the pool, over the
    // loaded playlist as it is now, which is only read there.
    auto collect
        = [entries = *m_m3uEntries, index = m_m3uIndex, groupsOf] { return m3uCategories(groupsOf(entries, index)); };
    auto collecting = runOffLoop(std::move(collect));
    CategoryList categories = co_await std::move(collecting);
    co_return categories;
}

QCoro::Task<CategoryList> PlaylistClient::getVodCategories(bool force)
{
    if (m_config.isM3u()) {
        return m3uGroupCategories(force, [](const M3uEntryList& entries, const M3uIndex& index) {
            return groupsOfEntries(entries, index.movieEntryIndexes);
        });
    }
    return xtreamCategories(m_vodCategories, QStringLiteral("get_vod_categories"), QStringLiteral("vod_cats"), force);
}

QCoro::Task<CategoryList> PlaylistClient::getSeriesCategories(bool force)
{
    if (m_config.isM3u()) {
        return m3uGroupCategories(force, [](const M3uEntryList&, const M3uIndex& index) {
            // One title is added per series group, so titles repeat when several groups carry the
            // same one; the list goes to m3uCategories as it is.
            QStringList groups;
            for (const M3uSeriesGroup& group : index.seriesGroups)
                groups.append(group.group);
            return groups;
        });
    }
    return xtreamCategories(
        m_seriesCategories, QStringLiteral("get_series_categories"), QStringLiteral("series_cats"), force);
}

QCoro::Task<LiveChannelList> PlaylistClient::getLiveStreams(bool force, std::optional<QString> categoryId)
{
    if (m_config.isM3u())
        return m3uLiveStreams(force, std::move(categoryId));
    return xtreamStreams(m_liveStreamCache, m_liveCalls, QStringLiteral("get_live_streams"), QStringLiteral("live"),
        force, std::move(categoryId));
}

QCoro::Task<MovieList> PlaylistClient::getVodStreams(bool force, std::optional<QString> categoryId)
{
    if (m_config.isM3u())
        return m3uVodStreams(force, std::move(categoryId));
    return xtreamStreams(m_vodStreamCache, m_vodCalls, QStringLiteral("get_vod_streams"), QStringLiteral("vod"), force,
        std::move(categoryId));
}

QCoro::Task<SeriesList> PlaylistClient::getSeries(bool force, std::optional<QString> categoryId)
{
    if (m_config.isM3u())
        return m3uSeries(force, std::move(categoryId));
    return xtreamStreams(m_seriesCache, m_seriesCalls, QStringLiteral("get_series"), QStringLiteral("series"), force,
        std::move(categoryId));
}

QCoro::Task<SeriesSeasons> PlaylistClient::getSeriesInfo(qint64 seriesId)
{
    const auto self = keepAlive();
    if (m_config.isM3u()) {
        auto loading = loadM3u(false);
        const M3uEntryList loaded = co_await std::move(loading);
        // Searched only after the load, in index order; an id that matches no group gives no
        // seasons, not an error.
        for (const M3uSeriesGroup& group : m_m3uIndex.seriesGroups) {
            if (group.id == seriesId)
                co_return seasonsOf(group);
        }
        co_return SeriesSeasons();
    }

    const QString url
        = actionUrl(QStringLiteral("get_series_info")) + QStringLiteral("&series_id=") + QString::number(seriesId);
    auto fetching = fetchJsonObject(url);
    const Json answer = co_await std::move(fetching);
    SeriesSeasons seasons;
    // The answer is certain to be an object here, because fetchJsonObject fails on anything else.
    // Missing episodes, or episodes that are neither object nor array, give no seasons.
    const auto episodes = answer.find("episodes");
    if (episodes == answer.end())
        co_return seasons;
    if (episodes->is_object()) {
        // The provider's member order is the season order; nothing is sorted.
        for (const auto& [key, value] : episodes->items()) {
            EpisodeList list = episodesOf(value);
            if (!list.isEmpty())
                seasons.append({ QStringLiteral("Season ") + JsonRead::fromUtf8(key), std::move(list) });
        }
    } else if (episodes->is_array()) {
        // PHP writes seasons numbered from 0 as a list of season lists; a flat list is one season's episodes.
        const bool listOfSeasons = std::any_of(episodes->begin(), episodes->end(),
            [](const Json& element) { return element.is_array() || isEpisodeMap(element); });
        // A single nested list or map is enough to treat the whole array as seasons. For [[],
        // [{…}]] the empty season 0 is dropped and the second is labelled from its episodes, or
        // "Season 1" by position.
        if (listOfSeasons) {
            // Counted by index because the position is the fallback label; dropped empty seasons
            // still count, so later labels do not shift.
            for (std::size_t index = 0; index < episodes->size(); ++index) {
                EpisodeList list = episodesOf((*episodes)[index]);
                if (!list.isEmpty())
                    seasons.append(
                        { QStringLiteral("Season ") + seasonNumberOf((*episodes)[index], index), std::move(list) });
            }
        } else {
            EpisodeList list = episodesOf(*episodes);
            if (!list.isEmpty())
                seasons.append({ QStringLiteral("Season 1"), std::move(list) });
        }
    }
    co_return seasons;
}

QCoro::Task<EpgProgramList> PlaylistClient::getShortEpg(qint64 streamId, int limit)
{
    const auto self = keepAlive();
    if (m_config.isM3u())
        co_return EpgProgramList();
    // Declared outside the try block because sorting and trimming happen after it, on the listings
    // that could be read.
    EpgProgramList programs;
    try {
        const QString url = actionUrl(QStringLiteral("get_short_epg")) + QStringLiteral("&stream_id=")
            + QString::number(streamId) + QStringLiteral("&limit=") + QString::number(limit);
        auto fetching = fetchJsonObject(url);
        const Json answer = co_await std::move(fetching);
        const auto listings = answer.find("epg_listings");
        // An answer without a usable listing array counts as an empty guide.
        if (listings == answer.end() || !listings->is_array())
            co_return EpgProgramList();
        for (const Json& item : *listings) {
            // One listing the provider wrote badly leaves a gap in the row, not an empty guide.
            try {
                programs.append(EpgProgram::fromJson(item));
            } catch (const JsonReadError&) {
            }
        }
    } catch (...) {
        // The guide is a nicety: a provider without one, or a failing one, shows no programme.
        co_return EpgProgramList();
    }
    // Listings come in the provider's order, which is not always the order of the day; what is airing now and
    // what comes next are read from the list in order.
    std::stable_sort(programs.begin(), programs.end(),
        [](const EpgProgram& left, const EpgProgram& right) { return left.start < right.start; });
    // Some panels ignore the limit and send days of listings for every channel; a whole guide of those would hold
    // millions of programmes. What was asked for is kept: from the one airing now (or the last ones, when all
    // have ended).
    if (limit > 0 && programs.size() > limit) {
        // Trimming relies on the sort above. A limit of zero or less skips it and keeps the full
        // list.
        const QDateTime now = clock().now();
        // The first programme that has not ended is the one on air, or the next one if there is a
        // gap. When all have ended this is cend(), whose distance equals the size.
        const auto current = std::find_if(
            programs.cbegin(), programs.cend(), [&](const EpgProgram& program) { return program.end > now; });
        // Capped so that a full limit remains. With 10 programmes and limit 4, a current index of
        // 2 keeps 2 to 5, while 8, or 10 when all have ended, is capped to 6 and keeps 6 to 9.
        const qsizetype first = std::min<qsizetype>(current - programs.cbegin(), programs.size() - limit);
        programs = programs.mid(first, limit);
    }
    co_return programs;
}

QCoro::Task<AccountInfo> PlaylistClient::getAccountInfo()
{
    const auto self = keepAlive();
    if (m_config.isM3u()) {
        // A playlist has no account to query, so loading it stands in for the check: success is
        // reported as active, and a failed load throws.
        auto loading = loadM3u(false);
        const M3uEntryList loaded = co_await std::move(loading);
        co_return AccountInfo { QStringLiteral("Active"), std::nullopt, 1, 0 };
    }
    // The API address without an action is the account request.
    auto fetching = fetchJsonObject(m_config.apiUrl());
    const Json answer = co_await std::move(fetching);
    co_return AccountInfo::fromJson(answer);
}

QString PlaylistClient::liveStreamUrl(qint64 streamId) const
{
    // For a playlist the id is the entry's index, so 3 entries accept 0 to 2. This call cannot
    // wait for a load: before one has filled the entries, the answer is an empty address.
    if (m_config.isM3u())
        return m_m3uEntries && streamId >= 0 && streamId < m_m3uEntries->size() ? (*m_m3uEntries)[streamId].url
                                                                                : QString();
    return m_config.liveStreamUrl(streamId);
}

QString PlaylistClient::movieStreamUrl(qint64 streamId, const QString& extension) const
{
    // Live channels, movies and episodes of a playlist are all numbered by entry index, so one
    // lookup serves them; the extension is unused because the entry holds a complete address.
    if (m_config.isM3u())
        return liveStreamUrl(streamId);
    return m_config.movieStreamUrl(streamId, extension);
}

QString PlaylistClient::episodeStreamUrl(qint64 episodeId, const QString& extension) const
{
    if (m_config.isM3u())
        return liveStreamUrl(episodeId);
    return m_config.episodeStreamUrl(episodeId, extension);
}

void PlaylistClient::clearCaches()
{
    // Calls already in progress are not cancelled: one that finishes later fills its cache again.
    m_liveCategories.reset();
    m_vodCategories.reset();
    m_seriesCategories.reset();
    forgetStreamLists();
    // Emptying the disk cache is started but not awaited, so it may still be running when this
    // returns.
    if (m_services.listCache)
        spawn(m_services.listCache->clear(), QStringLiteral("list-cache"));
}

void PlaylistClient::forgetStreamLists()
{
    // Avoids a release job when there is nothing to free. Otherwise the exchange below leaves the
    // members empty at once, ready for new lists, while the old contents are destroyed elsewhere.
    if (m_liveStreamCache.isEmpty() && m_vodStreamCache.isEmpty() && m_seriesCache.isEmpty())
        return;
    // A catalog's lists are hundreds of thousands of records.
    releaseOffLoop(std::make_tuple(
        std::exchange(m_liveStreamCache, {}), std::exchange(m_vodStreamCache, {}), std::exchange(m_seriesCache, {})));
}
