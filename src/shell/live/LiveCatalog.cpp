#include "shell/live/LiveCatalog.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/records/CatalogLanguageFilter.h"
#include "core/catalog/CatalogRowReaders.h"
#include "core/stores/FavoritesStore.h"
#include "platform/OffLoop.h"

namespace {

LiveChannelList keptChannels(const CatalogRows& rows)
{
    LiveChannelList channels;
    channels.reserve(rows.size());
    for (const CatalogRow& row : rows) {
        LiveChannel channel = liveChannelFromRow(row);
        if (CatalogLanguageFilter::keeps(channel.name))
            channels.append(std::move(channel));
    }
    return channels;
}

QCoro::Task<LiveChannelList> channelsOf(CatalogDatabase& database, QString sql, QVariantList values)
{
    auto querying = database.query(std::move(sql), std::move(values));
    const CatalogRows rows = co_await std::move(querying);
    // Twenty thousand rows take a while to turn into records: not on the event loop.
    auto reading = runOffLoop([&rows] { return keptChannels(rows); });
    LiveChannelList channels = co_await std::move(reading);
    co_return channels;
}

} // namespace

QCoro::Task<CategoryList> loadCatalogCategories(CatalogDatabase& database, QString type)
{
    auto querying = database.query(QStringLiteral("SELECT * FROM categories WHERE type = ?"), {type});
    const CatalogRows rows = co_await std::move(querying);
    CategoryList categories;
    categories.reserve(rows.size());
    for (const CatalogRow& row : rows)
        categories.append(categoryFromRow(row));
    co_return categories;
}

QCoro::Task<LiveChannelList> loadCategoryChannels(CatalogDatabase& database, QString categoryId)
{
    auto loading = channelsOf(database, QStringLiteral("SELECT * FROM live WHERE category_id = ?"), {categoryId});
    LiveChannelList channels = co_await std::move(loading);
    co_return channels;
}

QCoro::Task<LiveChannelList> loadAllLiveChannels(CatalogDatabase& database)
{
    auto loading = channelsOf(database, QStringLiteral("SELECT * FROM live"), {});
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
    LiveChannel channel;
    channel.streamId = favorite.id;
    channel.name = favorite.name;
    channel.icon = favorite.icon;
    channel.categoryId = favorite.categoryId;
    return channel;
}
