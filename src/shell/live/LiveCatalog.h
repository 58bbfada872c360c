#pragma once

#include "core/records/Category.h"
#include "core/records/FavoriteItem.h"
#include "core/records/LiveChannel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class CatalogDatabase;
class FavoritesStore;

// The catalog queries that live TV, the guide and the movie and series lists share. Each reads the shared
// catalog database (statements run on its thread; rows are turned into records off the event loop) and lets a
// database failure reach its caller. None orders its rows: they come in table order.

// The categories of one type ("live", "vod" or "series"), names as stored (no country, no display name); not
// filtered by language.
QCoro::Task<CategoryList> loadCatalogCategories(CatalogDatabase& database, QString type);
// The live channels of one category whose names pass the English-only filter.
QCoro::Task<LiveChannelList> loadCategoryChannels(CatalogDatabase& database, QString categoryId);
// Every live channel whose name passes the English-only filter.
QCoro::Task<LiveChannelList> loadAllLiveChannels(CatalogDatabase& database);
// The live favorites of the profile in force, newest first.
QList<FavoriteItem> loadLiveFavorites(const FavoritesStore& favorites);
// A favorite shown among channels (the FAVORITES category): its id, name, icon and category.
LiveChannel favoriteAsChannel(const FavoriteItem& favorite);
