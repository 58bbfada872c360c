#pragma once

#include "core/records/Category.h"
#include "core/records/LiveChannel.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

class CatalogDatabase;
class FavoritesStore;
class PlaylistClient;
class ProfileStore;

// The state of the live TV screen: the category sidebar (FAVORITES and ALL first), the channels of the chosen
// category and the search over them, the live favorites of the profile in force, and the ALL list once built.
// Categories and channels come from the catalog database, or from the playlist's client when the database has
// none. Every category but the two pseudo ones passes the access gate before it opens.
//
// Lists are read again at every selection except ALL, which is built once per state: in one query, or from
// the provider five categories at a time. Loads that finish after a newer selection are dropped for the
// screen (the newest choice is what the user sees), and nothing changes once the state is gone.
class LiveTvState : public QObject
{
    Q_OBJECT
public:
    static const QString favoritesId; // "__favorites__"
    static const QString allId; // "__all__"
    // Requests of the ALL walk that run at once.
    static constexpr int allGroupSize = 5;

    struct Services
    {
        CatalogDatabase& database;
        FavoritesStore& favorites;
        ProfileStore& profiles;
    };
    // The access gate: whether the category may open for a profile (a kids one or not). It shows its own
    // messages and PIN prompt.
    using Gate = std::function<QCoro::Task<bool>(QString categoryId, bool isKidProfile)>;

    LiveTvState(Services services, std::shared_ptr<PlaylistClient> client, QObject* parent = nullptr);
    ~LiveTvState() override;

    // Without a gate every category opens.
    void setGate(Gate gate) { m_gate = std::move(gate); }

    // Reads the favorites' ids and starts the categories' load (and with it the ALL list).
    void onStart();

    QCoro::Task<> loadCategories();
    QCoro::Task<> selectCategory(Category category);
    QCoro::Task<> loadAllChannels();
    // Filters the chosen category's channels by name (case and hyphens aside).
    void setQuery(const QString& text);
    // Adds or removes the channel from the live favorites of the profile in force.
    void toggleFavorite(const LiveChannel& channel);
    void loadFavoriteIds();
    QString streamUrl(const LiveChannel& channel) const;

    const std::shared_ptr<PlaylistClient>& client() const { return m_client; }
    const CategoryList& categories() const { return m_categories; }
    const LiveChannelList& channels() const { return m_channels; }
    const LiveChannelList& shownChannels() const { return m_shownChannels; }
    const std::optional<Category>& selectedCategory() const { return m_selectedCategory; }
    bool loadingCategories() const { return m_loadingCategories; }
    bool loadingChannels() const { return m_loadingChannels; }
    const QString& query() const { return m_query; }
    bool isFavorite(qint64 streamId) const { return m_favoriteIds.contains(streamId); }
    bool allChannelsLoaded() const { return m_allChannelsLoaded; }

    static Category favoritesCategory();
    static Category allCategory();
    static QString labelOf(const Category& category);

Q_SIGNALS:
    // The sidebar's categories, the selection or the loading flags changed.
    void categoriesChanged();
    // shownChannels was replaced.
    void channelsChanged();
    // The heart of one channel changed.
    void favoriteChanged(qint64 streamId);
    // The categories arrived; the first one takes the focus.
    void categoriesLoaded();
    // The ALL list is complete.
    void allChannelsReady();

private:
    QCoro::Task<LiveChannelList> clientCategoryChannels(QString categoryId);
    // The provider's channels of one category; a failure gives none.
    static QCoro::Task<LiveChannelList> channelsOrNone(std::shared_ptr<PlaylistClient> client, QString categoryId);
    void showChannels(LiveChannelList channels);

    Services m_services;
    std::shared_ptr<PlaylistClient> m_client;
    Gate m_gate;

    CategoryList m_categories;
    LiveChannelList m_channels;
    LiveChannelList m_shownChannels;
    std::optional<Category> m_selectedCategory;
    bool m_loadingCategories = true;
    bool m_loadingChannels = false;
    QString m_query;
    QSet<qint64> m_favoriteIds;
    LiveChannelList m_allChannels;
    bool m_allChannelsLoaded = false;
    bool m_allLoading = false;
    // Counts selections: a load that finishes under an older one leaves the screen alone.
    quint64 m_selection = 0;
};
