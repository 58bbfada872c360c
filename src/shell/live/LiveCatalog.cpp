/*
 * Reads categories and live channels from the catalog database and turns favorites into records
 * the live screen can list. A channel query runs in two stages: LiveTable fetches the rows, then
 * channelsOf converts and filters them away from the event loop. Both channel loaders share that
 * second stage, so they keep and drop names by the same rule. Nothing is cached here and no error
 * is caught, so a failed query surfaces at the caller's co_await.
 */
#include "shell/live/LiveCatalog.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogRowReaders.h"
#include "core/catalog/CategoryTable.h"
#include "core/catalog/LiveTable.h"
#include "core/records/CatalogLanguageFilter.h"
#include "core/stores/FavoritesStore.h"
#include "platform/OffLoop.h"

namespace {

LiveChannelList keptChannels(const CatalogRows& rows)
{
    LiveChannelList channels;
    channels.reserve(rows.size());
    for (const CatalogRow& row : rows) {
        LiveChannel channel = liveChannelFromRow(row);
        // The filter looks at the name that liveChannelFromRow produced, so a row has to become a
        // channel before it can be dropped.
        if (CatalogLanguageFilter::keeps(channel.name))
            channels.append(std::move(channel));
    }
    return channels;
}

QCoro::Task<LiveChannelList> channelsOf(CatalogRows rows)
{
    // Twenty thousand rows take a while to turn into records: not on the event loop.
    auto reading = runOffLoop([&rows] { return keptChannels(rows); });
    LiveChannelList channels = co_await std::move(reading);
    co_return channels;
}

} // namespace

QCoro::Task<CategoryList> loadCatalogCategories(CatalogDatabase& database, QString type)
{
    auto querying = CategoryTable::categoriesOfType(database, std::move(type));
    CategoryList categories = co_await std::move(querying);
    co_return categories;
}

QCoro::Task<LiveChannelList> loadCategoryChannels(CatalogDatabase& database, QString categoryId)
{
    auto querying = LiveTable::rowsInCategory(database, std::move(categoryId));
    CatalogRows rows = co_await std::move(querying);
    auto loading = channelsOf(std::move(rows));
    LiveChannelList channels = co_await std::move(loading);
    co_return channels;
}

QCoro::Task<LiveChannelList> loadAllLiveChannels(CatalogDatabase& database)
{
    auto querying = LiveTable::allRows(database);
    CatalogRows rows = co_await std::move(querying);
    auto loading = channelsOf(std::move(rows));
    LiveChannelList channels = co_await std::move(loading);
    co_return channels;
}

QList<FavoriteItem> loadLiveFavorites(const FavoritesStore& favorites)
{
    QList<FavoriteItem> live;
    for (const FavoriteItem& item : favorites.load()) {
        if (item.type == QLatin1String("live"))
            live.append(item);
    }
    return live;
}

LiveChannel favoriteAsChannel(const FavoriteItem& favorite)
{
    // The four fields below are what a favorite supplies; the rest of the record keeps its
    // defaults.
    LiveChannel channel;
    channel.streamId = favorite.id;
    channel.name = favorite.name;
    channel.icon = favorite.icon;
    channel.categoryId = favorite.categoryId;
    return channel;
}
