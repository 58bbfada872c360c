// The M3U side of PlaylistClient: loading, indexing, and the catalog answers made from the index.
#include "core/sources/PlaylistClient.h"

#include "core/sources/m3u/M3uFile.h"
#include "platform/OffLoop.h"

#include <QUrl>

#include <functional>
#include <utility>

namespace {

struct LoadedPlaylist
{
    M3uEntryList entries;
    M3uIndex index;
};

} // namespace

QCoro::Task<M3uEntryList> PlaylistClient::loadM3u(bool force)
{
    const auto self = keepAlive();
    if (m_m3uEntries && !force)
        co_return std::as_const(*m_m3uEntries);
    auto load = [this] { return loadM3uNow(); };
    auto shared = m_m3uLoads.run(QStringLiteral("load"), std::move(load));
    co_return co_await std::move(shared);
}

QCoro::Task<M3uEntryList> PlaylistClient::loadM3uNow()
{
    const auto self = keepAlive();
    // Reading, parsing and indexing happen away from the event loop, and the result replaces the old one in one
    // step, so no caller sees a half-built index and a failed load leaves the old one in place.
    std::function<LoadedPlaylist()> parse;
    if (m_config.server.startsWith(QStringLiteral("http"))) {
        auto fetching = httpGetEncodedText(m_config.server);
        EncodedText fetched = co_await std::move(fetching);
        parse = [text = std::move(fetched)]() mutable {
            LoadedPlaylist result;
            result.entries = parseM3uPlaylist(text.bytes, text.encoding);
            text = EncodedText(); // the entries hold what is needed; free the bytes before indexing
            result.index = M3uIndex::build(result.entries);
            return result;
        };
    } else {
        const QUrl url(m_config.server);
        const QString path = url.isLocalFile() ? url.toLocalFile() : m_config.server;
        parse = [path] {
            LoadedPlaylist result;
            result.entries = readM3uFile(path);
            result.index = M3uIndex::build(result.entries);
            return result;
        };
    }
    auto parsing = runOffLoop(std::move(parse));
    LoadedPlaylist loaded = co_await std::move(parsing);
    // The playlist replaced can hold hundreds of thousands of entries.
    releaseOffLoop(std::make_pair(
        std::exchange(m_m3uEntries, loaded.entries), std::exchange(m_m3uIndex, std::move(loaded.index))));
    co_return loaded.entries;
}

void PlaylistClient::indexM3uEntries(const M3uEntryList& entries)
{
    m_m3uIndex = M3uIndex::build(entries);
}

QCoro::Task<CategoryList> PlaylistClient::m3uLiveCategories(bool force)
{
    const auto self = keepAlive();
    if (!force && m_liveCategories)
        co_return std::as_const(*m_liveCategories);
    auto loading = loadM3u(force);
    const M3uEntryList loaded = co_await std::move(loading);
    // On the pool, like the other lists of the playlist.
    auto collect = [entries = *m_m3uEntries, indexes = m_m3uIndex.liveEntryIndexes] {
        return categoriesOfGroups(groupsOfEntries(entries, indexes));
    };
    auto collecting = runOffLoop(std::move(collect));
    CategoryList categories = co_await std::move(collecting);
    m_liveCategories = std::move(categories);
    co_return std::as_const(*m_liveCategories);
}

QCoro::Task<LiveChannelList> PlaylistClient::m3uLiveStreams(bool force, std::optional<QString> categoryId)
{
    const auto self = keepAlive();
    const QString listKey = categoryId.value_or(QStringLiteral("all"));
    if (!force) {
        if (const auto found = m_liveStreamCache.constFind(listKey); found != m_liveStreamCache.constEnd())
            co_return std::as_const(*found);
    }
    auto loading = loadM3u(force);
    const M3uEntryList loaded = co_await std::move(loading);
    // Built on the pool, like the films: from the loaded playlist as it is now, which is only read there.
    auto build = [entries = *m_m3uEntries, indexes = m_m3uIndex.liveEntryIndexes, keeps = nameFilter(), categoryId] {
        return recordsOfEntries<LiveChannelList>(entries, indexes, categoryId, keeps, liveChannelFromEntry);
    };
    auto building = runOffLoop(std::move(build));
    LiveChannelList channels = co_await std::move(building);
    LiveChannelList replaced = m_liveStreamCache.take(listKey);
    m_liveStreamCache.insert(listKey, channels);
    if (!replaced.isEmpty())
        releaseOffLoop(std::move(replaced));
    co_return channels;
}

QCoro::Task<MovieList> PlaylistClient::m3uVodStreams(bool force, std::optional<QString> categoryId)
{
    const auto self = keepAlive();
    auto loading = loadM3u(force);
    const M3uEntryList loaded = co_await std::move(loading);
    // A playlist's films can be a hundred thousand records: they are built on the pool, from the loaded playlist
    // as it is now, which is only read there.
    auto build = [entries = *m_m3uEntries, indexes = m_m3uIndex.movieEntryIndexes, keeps = nameFilter(), categoryId] {
        return recordsOfEntries<MovieList>(entries, indexes, categoryId, keeps, movieFromEntry);
    };
    auto building = runOffLoop(std::move(build));
    MovieList movies = co_await std::move(building);
    co_return movies;
}

QCoro::Task<SeriesList> PlaylistClient::m3uSeries(bool force, std::optional<QString> categoryId)
{
    const auto self = keepAlive();
    auto loading = loadM3u(force);
    const M3uEntryList loaded = co_await std::move(loading);
    auto build = [groups = m_m3uIndex.seriesGroups, keeps = nameFilter(), categoryId] {
        return recordsOfShows(groups, categoryId, keeps);
    };
    auto building = runOffLoop(std::move(build));
    SeriesList series = co_await std::move(building);
    co_return series;
}
