/*
 * Drives the live TV screen: it loads the categories, opens one and keeps the channels that the
 * search narrows. onStart leads to loadCategories, which selects ALL once the categories are in
 * place, and selectCategory then fills m_channels and m_shownChannels through showChannels. The
 * database is asked first, and the client when it yields nothing. The object may be destroyed
 * while a coroutine waits, so the loads hold a QPointer and test it before they touch members
 * again.
 */
#include "shell/live/LiveTvState.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/i18n/Translations.h"
#include "core/log/AppLog.h"
#include "core/sources/MergedPlaylistClient.h"
#include "core/sources/PlaylistClient.h"
#include "core/stores/FavoritesStore.h"
#include "platform/AppException.h"
#include "platform/SignalWait.h"
#include "platform/Spawn.h"
#include "settings/ProfileStore.h"
#include "shell/live/LiveCatalog.h"

#include <QPointer>

const QString LiveTvState::favoritesId = QStringLiteral("__favorites__");
const QString LiveTvState::allId = QStringLiteral("__all__");

namespace {

const QString logTag = QStringLiteral("live");

// Both sides of a comparison take this form: "Film-One HD" becomes "film one hd", which "film one"
// and "FILM-ONE" both find.
QString searchForm(const QString& text)
{
    return text.toLower().replace(QLatin1Char('-'), QLatin1Char(' '));
}

} // namespace

LiveTvState::LiveTvState(Services services, std::shared_ptr<PlaylistClient> client, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_client(std::move(client))
{
}

LiveTvState::~LiveTvState() = default;

Category LiveTvState::favoritesCategory()
{
    return Category { favoritesId, QStringLiteral("FAVORITES"), 0, QString(), QStringLiteral("FAVORITES") };
}

Category LiveTvState::allCategory()
{
    return Category { allId, QStringLiteral("ALL"), 0, QString(), QStringLiteral("ALL CHANNELS") };
}

QString LiveTvState::labelOf(const Category& category)
{
    // The two categories of this screen's own are named in the interface language.
    if (category.id == favoritesId)
        return translate(QStringLiteral("live.favorites"));
    if (category.id == allId)
        return translate(QStringLiteral("live.allChannels"));
    return category.displayName.isEmpty() ? category.name : category.displayName;
}

void LiveTvState::onStart()
{
    // The ids come first so that isFavorite can answer before a channel list is shown.
    loadFavoriteIds();
    spawn(loadCategories(), logTag);
}

void LiveTvState::loadFavoriteIds()
{
    m_favoriteIds.clear();
    for (const FavoriteItem& item : loadLiveFavorites(m_services.favorites))
        m_favoriteIds.insert(item.id);
}

QString LiveTvState::streamUrl(const LiveChannel& channel) const
{
    return m_client ? m_client->liveStreamUrl(channel.streamId) : QString();
}

QCoro::Task<> LiveTvState::loadCategories()
{
    QPointer self(this);
    CategoryList loaded;
    try {
        auto reading = loadCatalogCategories(m_services.database, QStringLiteral("live"));
        loaded = co_await std::move(reading);
        // An empty answer from the database sends the request to the client. self is tested before
        // m_client because m_client belongs to the object that may be gone.
        if (loaded.isEmpty() && self && m_client) {
            if (auto* merged = dynamic_cast<MergedPlaylistClient*>(m_client.get())) {
                auto asking
                    = merged->mergeCategories([](PlaylistClient& client) { return client.getLiveCategories(); });
                loaded = co_await std::move(asking);
            } else {
                auto asking = m_client->getLiveCategories();
                loaded = co_await std::move(asking);
            }
        }
    } catch (const std::exception& error) {
        AppLog::log(logTag, QStringLiteral("categories not loaded: ") + AppException::messageOf(error));
        if (self) {
            m_loadingCategories = false;
            Q_EMIT categoriesChanged();
        }
        co_return;
    }
    if (!self)
        co_return;
    // The list must be in place before ALL is selected below, since the provider walk in
    // loadAllChannels takes its ids from m_categories.
    m_categories = CategoryList { favoritesCategory(), allCategory() } + loaded;
    m_loadingCategories = false;
    Q_EMIT categoriesChanged();
    Q_EMIT categoriesLoaded();
    spawn(selectCategory(allCategory()), logTag);
}

QCoro::Task<> LiveTvState::selectCategory(Category category)
{
    QPointer self(this);
    // The gate is asked before the selection is counted, so a refusal leaves the shown category,
    // its channels and a load still under way as they were.
    if (category.id != allId && category.id != favoritesId) {
        const bool isKid = m_services.profiles.activeProfile().isKid;
        if (m_gate) {
            auto asking = m_gate(category.id, isKid);
            const bool allowed = co_await std::move(asking);
            if (!self || !allowed)
                co_return;
        }
    }
    // Each accepted selection takes a new number. If A is chosen as 1 and B as 2 while A still
    // loads, A compares 1 with 2 when it ends and leaves the screen to B.
    const quint64 selection = ++m_selection;
    m_selectedCategory = category;
    m_loadingChannels = true;
    Q_EMIT categoriesChanged();
    Q_EMIT channelsChanged();
    try {
        LiveChannelList channels;
        if (category.id == favoritesId) {
            for (const FavoriteItem& item : loadLiveFavorites(m_services.favorites))
                channels.append(favoriteAsChannel(item));
        } else if (category.id == allId) {
            auto loading = loadAllChannels();
            co_await std::move(loading);
            if (!self)
                co_return;
            // Copied, not moved: m_allChannels serves later selections of ALL without another
            // load.
            channels = m_allChannels;
        } else {
            auto reading = loadCategoryChannels(m_services.database, category.id);
            channels = co_await std::move(reading);
            // The list is empty when the database has no rows for the category and also when the
            // language filter dropped each name; both cases go to the client.
            if (channels.isEmpty() && self) {
                auto asking = clientCategoryChannels(category.id);
                channels = co_await std::move(asking);
            }
        }
        if (!self || selection != m_selection)
            co_return;
        m_loadingChannels = false;
        showChannels(std::move(channels));
    } catch (const std::exception& error) {
        AppLog::log(logTag, QStringLiteral("channels not loaded: ") + AppException::messageOf(error));
        // A failure under an older selection must not clear the loading flag, which now belongs to
        // the newer one.
        if (!self || selection != m_selection)
            co_return;
        // The channels shown before stay.
        m_loadingChannels = false;
        Q_EMIT categoriesChanged();
        Q_EMIT channelsChanged();
    }
}

QCoro::Task<LiveChannelList> LiveTvState::clientCategoryChannels(QString categoryId)
{
    if (!m_client)
        co_return LiveChannelList();
    auto asking = m_client->getLiveStreams(false, categoryId);
    LiveChannelList channels = co_await std::move(asking);
    co_return channels;
}

void LiveTvState::showChannels(LiveChannelList channels)
{
    // m_channels holds the whole category and is what each search starts from; m_shownChannels is
    // the part on screen.
    m_channels = std::move(channels);
    // The search is not applied again: a newly chosen category shows whole.
    m_shownChannels = m_channels;
    Q_EMIT categoriesChanged();
    Q_EMIT channelsChanged();
}

QCoro::Task<> LiveTvState::loadAllChannels()
{
    if (m_allChannelsLoaded)
        co_return;
    QPointer self(this);
    if (m_allLoading) {
        // A walk is under way already: this selection shows its result.
        SignalWait<std::tuple<>> ready = waitForSignal(this, &LiveTvState::allChannelsReady);
        co_await ready;
        co_return;
    }
    m_allLoading = true;
    LiveChannelList fromDatabase;
    try {
        auto reading = loadAllLiveChannels(m_services.database);
        fromDatabase = co_await std::move(reading);
    } catch (const std::exception& error) {
        AppLog::log(logTag, QStringLiteral("ALL not read from the catalog: ") + AppException::messageOf(error));
    }
    if (!self)
        co_return;
    // A failed read leaves fromDatabase empty, so a failure and an empty catalog both lead to the
    // provider walk.
    if (!fromDatabase.isEmpty()) {
        m_allChannels = std::move(fromDatabase);
    } else {
        // Built from the provider, five categories at a time. FAVORITES is asked for like any other id, as the
        // provider has always been asked.
        QStringList ids;
        for (const Category& category : std::as_const(m_categories)) {
            if (category.id != allId)
                ids.append(category.id);
        }
        // The local copy keeps the client alive for the requests even if the state goes away.
        // Without a client the loop does not run and ALL ends up empty.
        std::shared_ptr<PlaylistClient> client = m_client;
        LiveChannelList accumulated;
        // With 12 ids the starts are 0, 5 and 10, and the groups hold 5, 5 and 2.
        for (qsizetype start = 0; start < ids.size() && client; start += allGroupSize) {
            std::vector<QCoro::Task<LiveChannelList>> group;
            // A QCoro task starts running when it is called, so the whole group is under way
            // before the first await below.
            for (qsizetype i = start; i < std::min(ids.size(), start + allGroupSize); ++i)
                group.push_back(channelsOrNone(client, ids.at(i)));
            // Awaited in the order of the ids, so the channels keep category order whichever
            // request ends first.
            for (auto& request : group) {
                LiveChannelList part = co_await std::move(request);
                accumulated.append(part);
            }
            // Partial results reach the screen only while ALL is the chosen category and still
            // loading; m_channels waits for showChannels.
            if (self && m_selectedCategory && m_selectedCategory->id == allId && m_loadingChannels) {
                // The count beside the search grows group by group while the spinner stays.
                m_allChannels = accumulated;
                m_shownChannels = m_allChannels;
                Q_EMIT channelsChanged();
            }
        }
        if (!self)
            co_return;
        m_allChannels = std::move(accumulated);
    }
    // The list and both flags are settled before the signal, because selections waiting in
    // loadAllChannels resume on it and copy m_allChannels. An empty list counts as loaded too.
    m_allChannelsLoaded = true;
    m_allLoading = false;
    Q_EMIT allChannelsReady();
}

QCoro::Task<LiveChannelList> LiveTvState::channelsOrNone(std::shared_ptr<PlaylistClient> client, QString categoryId)
{
    try {
        auto asking = client->getLiveStreams(false, categoryId);
        LiveChannelList channels = co_await std::move(asking);
        co_return channels;
    } catch (const std::exception& error) {
        // One category that fails counts as empty; the walk goes on.
        AppLog::log(logTag, QStringLiteral("a category of ALL failed: ") + AppException::messageOf(error));
        co_return LiveChannelList();
    }
}

void LiveTvState::setQuery(const QString& text)
{
    m_query = text;
    if (text.isEmpty()) {
        m_shownChannels = m_channels;
        Q_EMIT channelsChanged();
        return;
    }
    // A name matches in one of three ways: the typed text in the plain name, the typed text in the
    // cleaned name, or the cleaned text in the cleaned name. The name rules run on a channel only
    // when its plain name does not match.
    const QString plainKey = searchForm(text);
    const QString cleanedKey = searchForm(applyNameRules(text));
    LiveChannelList shown;
    // The search goes over m_channels, not the rows already shown, so shortening the text brings
    // channels back.
    for (const LiveChannel& channel : std::as_const(m_channels)) {
        if (searchForm(channel.name).contains(plainKey)) {
            shown.append(channel);
            continue;
        }
        const QString cleanedName = searchForm(applyNameRules(channel.name));
        if (cleanedName.contains(plainKey) || cleanedName.contains(cleanedKey))
            shown.append(channel);
    }
    m_shownChannels = std::move(shown);
    Q_EMIT channelsChanged();
}

void LiveTvState::toggleFavorite(const LiveChannel& channel)
{
    // The channel is often an element of the lists changed below (the view hands out its own rows): keep its id.
    const qint64 id = channel.streamId;
    FavoriteItem item;
    item.id = id;
    item.name = channel.shownName();
    item.icon = channel.icon;
    item.type = QStringLiteral("live");
    item.url = streamUrl(channel);
    item.categoryId = channel.categoryId;
    // The answer is true when the channel was added and false when it was removed.
    const bool added = m_services.favorites.toggle(item);
    if (added) {
        m_favoriteIds.insert(id);
        Q_EMIT favoriteChanged(id);
        return;
    }
    m_favoriteIds.remove(id);
    // In FAVORITES the removed channel leaves the screen at once. It goes from both lists, so
    // clearing the search does not bring it back.
    if (m_selectedCategory && m_selectedCategory->id == favoritesId) {
        const auto sameChannel = [id](const LiveChannel& c) { return c.streamId == id; };
        m_channels.removeIf(sameChannel);
        m_shownChannels.removeIf(sameChannel);
        Q_EMIT channelsChanged();
    }
    Q_EMIT favoriteChanged(id);
}
