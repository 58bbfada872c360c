// What the home's rows open: the player or a details page, over the home. Every page goes through
// openScreen, so the rows that a page may have changed (history, favorites) are read again when it closes.

#include "shell/home/HomeScreenState.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/log/AppLog.h"
#include "core/sources/PlaylistClient.h"
#include "platform/Spawn.h"

#include <QPointer>

// Turns a press on a home row, or on search, settings or the resume card, into a request for the
// page opener and waits until that page has closed. The row methods pick a title, an address and a
// position, openPlayer or openDetails packs them with the home's configuration, and openScreen
// hands the request over. Search, settings, placeholders and the Live tab's channel go to
// openScreen directly. Without an opener the request is logged and dropped, and no rows are
// reloaded.
QCoro::Task<> HomeScreenState::openScreen(HomeOpenRequest request)
{
    if (!m_opener) {
        AppLog::log(QStringLiteral("home"), QStringLiteral("nothing opens this item"));
        co_return;
    }
    // The home can be destroyed while its page is open. QPointer then turns null, and the check
    // after the wait keeps the reload from touching members that are gone.
    QPointer self(this);
    auto opening = m_opener->open(std::move(request));
    co_await std::move(opening);
    if (!self)
        co_return;
    // Window orientation and system bars are a phone's concern; a desktop window has neither.
    reloadRows();
    // reloadRows only starts its loads, so the focus request does not wait for the stores to be
    // read.
    restoreFocus();
}

QCoro::Task<> HomeScreenState::openPlayer(
    QString title, QString url, QString icon, qint64 resumePositionMs, qint64 seriesId)
{
    PlayerScreenArgs args;
    args.title = std::move(title);
    args.url = std::move(url);
    args.config = m_config;
    args.icon = std::move(icon);
    args.resumePositionMs = resumePositionMs;
    args.seriesId = seriesId;
    auto opening = openScreen(HomeOpenRequest(std::move(args)));
    co_await std::move(opening);
}

QCoro::Task<> HomeScreenState::openDetails(
    QString title, QString streamUrl, QString coverUrl, qint64 resumePositionMs, qint64 seriesId, QString rawName)
{
    ContentDetailsArgs args;
    args.title = std::move(title);
    args.streamUrl = std::move(streamUrl);
    args.coverUrl = std::move(coverUrl);
    args.config = m_config;
    args.client = m_client;
    args.resumePositionMs = resumePositionMs;
    args.seriesId = seriesId;
    args.rawName = std::move(rawName);
    auto opening = openScreen(HomeOpenRequest(std::move(args)));
    co_await std::move(opening);
}

// Without a client the address is empty, yet the player is still requested. The zeros mean no
// resume position and no series.
QCoro::Task<> HomeScreenState::openLiveChannel(LiveChannel channel)
{
    const QString url = m_client ? m_client->liveStreamUrl(channel.streamId) : QString();
    auto opening = openPlayer(applyNameRules(channel.shownName()), url, channel.icon, 0, 0);
    co_await std::move(opening);
}

// The cleaned name becomes the title, while the catalog's own name travels beside it as rawName.
QCoro::Task<> HomeScreenState::openMovie(Movie movie)
{
    const QString url = m_client ? m_client->movieStreamUrl(movie.streamId, movie.containerExtension) : QString();
    auto opening = openDetails(applyNameRules(movie.name), url, movie.icon, 0, 0, movie.name);
    co_await std::move(opening);
}

// A series has no stream of its own: the address stays empty and seriesId identifies it.
QCoro::Task<> HomeScreenState::openSeries(Series series)
{
    auto opening = openDetails(applyNameRules(series.name), QString(), series.cover, 0, series.seriesId, series.name);
    co_await std::move(opening);
}

// For a live favorite the stored address wins, and one is built from the id only when it is empty.
// A series favorite with id 42 passes 42 as the series id and no address.
QCoro::Task<> HomeScreenState::openFavorite(FavoriteItem favorite)
{
    if (favorite.type == QLatin1String("live")) {
        QString url = favorite.url;
        if (url.isEmpty() && m_client)
            url = m_client->liveStreamUrl(favorite.id);
        auto opening = openPlayer(applyNameRules(favorite.name), url, favorite.icon, 0, 0);
        co_await std::move(opening);
    } else if (favorite.type == QLatin1String("movie")) {
        auto opening = openDetails(favorite.name, favorite.url, favorite.icon, 0, 0, QString());
        co_await std::move(opening);
    } else if (favorite.type == QLatin1String("series")) {
        auto opening = openDetails(favorite.name, QString(), favorite.icon, 0, favorite.id, QString());
        co_await std::move(opening);
    }
    // A favorite of another kind opens nothing.
}

// The address decides, not the entry's type. An entry at 90000 ms reaches its details page with
// 90000, but a live one starts at 0.
QCoro::Task<> HomeScreenState::openHistoryEntry(WatchHistoryEntry entry)
{
    // Live entries play at once; anything else goes through its details page, which resumes at the position.
    if (entry.url.contains(QLatin1String("/live/"))) {
        auto opening = openPlayer(entry.title, entry.url, entry.icon, 0, 0);
        co_await std::move(opening);
    } else {
        auto opening = openDetails(entry.title, entry.url, entry.icon, entry.positionMs, entry.seriesId, QString());
        co_await std::move(opening);
    }
}

// Skips the details page: an entry stored at 90000 ms plays from 90000, where restartHistoryEntry
// passes 0.
QCoro::Task<> HomeScreenState::resumeHistoryEntry(WatchHistoryEntry entry)
{
    auto opening = openPlayer(entry.title, entry.url, entry.icon, entry.positionMs, entry.seriesId);
    co_await std::move(opening);
}

QCoro::Task<> HomeScreenState::restartHistoryEntry(WatchHistoryEntry entry)
{
    auto opening = openPlayer(entry.title, entry.url, entry.icon, 0, entry.seriesId);
    co_await std::move(opening);
}

// The arguments go on exactly as the caller filled them; unlike openPlayer, nothing is added from
// the home's configuration.
QCoro::Task<> HomeScreenState::playChannel(PlayerScreenArgs args)
{
    auto opening = openScreen(HomeOpenRequest(std::move(args)));
    co_await std::move(opening);
}

QCoro::Task<> HomeScreenState::openSearch()
{
    auto opening = openScreen(HomeOpenRequest(SearchScreenRequest { m_client, m_config }));
    co_await std::move(opening);
}

// Passes the account known at the time of the call, which may still be none.
QCoro::Task<> HomeScreenState::openSettings()
{
    auto opening = openScreen(HomeOpenRequest(SettingsScreenRequest { m_config, m_syncState.account }));
    co_await std::move(opening);
}

QCoro::Task<> HomeScreenState::openPlaceholder(HomePlaceholder placeholder)
{
    auto opening = openScreen(HomeOpenRequest(placeholder));
    co_await std::move(opening);
}

QCoro::Task<> HomeScreenState::openResumeChannel()
{
    // Hidden before the player opens, so the card is already gone when the home shows again. The
    // channel's name and address are kept, so they can still be read below.
    hideResumeCard();
    auto opening
        = openPlayer(m_lastChannelName.value_or(QString()), m_lastChannelUrl.value_or(QString()), QString(), 0, 0);
    co_await std::move(opening);
}
