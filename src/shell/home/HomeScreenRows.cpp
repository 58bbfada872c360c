// The home's rows that belong to the profile in force: the profile itself, Continue Watching and the
// favorites, and the pictures that history entries lack.

#include "shell/home/HomeScreenState.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/i18n/Translations.h"
#include "core/stores/FavoritesStore.h"
#include "core/stores/WatchHistoryStore.h"
#include "enrichment/EnrichmentServices.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "settings/ProfileStore.h"
#include "shell/home/ContinueWatching.h"
#include "shell/services/AppServices.h"

#include <QPointer>

#include <utility>

namespace {

QString matchName(const QString& name)
{
    return applyNameRules(name).toLower();
}

// The catalog item whose cleaned name and the entry's contain one another. A name that the rules leave empty
// matches nothing: it would otherwise lend its picture to every entry.
template <typename List, typename Name, typename Picture>
std::optional<QString> findPicture(const List& items, const QString& key, Name name, Picture picture)
{
    for (const auto& item : items) {
        const QString candidate = matchName(name(item));
        if (candidate.isEmpty() || !(candidate.contains(key) || key.contains(candidate)))
            continue;
        const QString url = picture(item);
        if (!url.isEmpty())
            return url;
    }
    return std::nullopt;
}

QString enrichmentType(const QString& historyType)
{
    if (historyType == QLatin1String("series"))
        return QStringLiteral("tv");
    if (historyType == QLatin1String("movie"))
        return QStringLiteral("movie");
    return QString();
}

const WatchHistoryEntry* findByUrl(const QList<WatchHistoryEntry>& history, const QString& url)
{
    for (const WatchHistoryEntry& entry : history) {
        if (entry.url == url)
            return &entry;
    }
    return nullptr;
}

} // namespace

QCoro::Task<> HomeScreenState::refreshProfile()
{
    // The stored list is never empty: without profiles it holds the default one.
    m_profile = m_services.profiles().activeProfile();
    Q_EMIT changed();
    co_return;
}

QList<Profile> HomeScreenState::loadProfiles() const
{
    return m_services.profiles().load();
}

QString HomeScreenState::activeProfileId() const
{
    return m_services.profiles().activeProfileId();
}

QCoro::Task<> HomeScreenState::switchProfile(QString id)
{
    m_services.profiles().setActive(id);
    QPointer self(this);
    auto refreshing = refreshProfile();
    co_await std::move(refreshing);
    if (self)
        reloadRows();
}

bool HomeScreenState::addProfile(const QString& name, const QString& avatar, bool isKid)
{
    const Profile profile { Profile::newProfileId(m_services.clock().nowMs()), name, avatar, isKid };
    return m_services.profiles().add(profile);
}

QCoro::Task<> HomeScreenState::loadContinueWatching()
{
    QList<WatchHistoryEntry> reduced = dedupeContinueWatching(m_services.watchHistory().loadAll());
    m_continueWatching = reduced;
    Q_EMIT changed();
    spawn(fillMissingArtwork(std::move(reduced)), QStringLiteral("uncaught"));
    co_return;
}

QCoro::Task<> HomeScreenState::loadFavorites()
{
    m_favorites = m_services.favorites().load();
    Q_EMIT changed();
    co_return;
}

void HomeScreenState::reloadRows()
{
    spawn(loadContinueWatching(), QStringLiteral("uncaught"));
    spawn(loadFavorites(), QStringLiteral("uncaught"));
}

std::optional<QString> HomeScreenState::pictureFromCatalog(const QString& key) const
{
    if (auto cover = findPicture(
            m_syncState.popularSeries, key, [](const Series& s) { return s.name; },
            [](const Series& s) { return s.cover; }))
        return cover;
    return findPicture(
        m_syncState.trendingMovies, key, [](const Movie& m) { return m.name; }, [](const Movie& m) { return m.icon; });
}

QCoro::Task<> HomeScreenState::fillMissingArtwork(QList<WatchHistoryEntry> entries)
{
    QPointer self(this);
    const int clearsAtStart = m_historyClears;
    bool changedAny = false;
    for (const WatchHistoryEntry& entry : entries) {
        if (!self || m_historyClears != clearsAtStart)
            co_return;
        if (!entry.icon.isEmpty())
            continue;
        const QString name = applyNameRules(entry.title);
        if (name.isEmpty())
            continue;
        std::optional<QString> picture = pictureFromCatalog(name.toLower());
        if (!picture) {
            std::optional<EnrichedTitle> enriched;
            try {
                auto asking = m_services.enrichment().enrich(name, enrichmentType(entry.type));
                enriched = co_await std::move(asking);
            } catch (...) {
                // A failed lookup is a lookup without a picture.
            }
            if (!self || m_historyClears != clearsAtStart)
                co_return;
            if (enriched && enriched->posterUrl && !enriched->posterUrl->isEmpty())
                picture = *enriched->posterUrl;
        }
        if (!picture)
            continue;
        // The history may have moved on while we looked: an entry removed or cleared meanwhile stays gone,
        // and one the player has updated keeps its newer progress.
        WatchHistoryStore& history = m_services.watchHistory();
        const QList<WatchHistoryEntry> stored = history.loadAll();
        const WatchHistoryEntry* current = findByUrl(stored, entry.url);
        if (!current)
            continue;
        history.record(current->title, current->url, current->type, *picture, current->positionMs, current->durationMs,
            current->seriesId);
        changedAny = true;
    }
    if (!changedAny || !self)
        co_return;
    m_continueWatching = dedupeContinueWatching(m_services.watchHistory().loadAll());
    Q_EMIT changed();
}

QCoro::Task<> HomeScreenState::removeContinueWatchingEntry(WatchHistoryEntry entry)
{
    // Removals in quick succession are undone together, each entry back at its place among the rest.
    m_removedEntries.append(m_services.watchHistory().removeByUrl(entry.url));
    spawn(loadContinueWatching(), QStringLiteral("uncaught"));
    if (!m_removalUndoTimer) {
        m_removalUndoTimer = m_services.clock().createTimer();
        m_removalUndoTimer->setSingleShot(true);
        connect(m_removalUndoTimer.get(), &ClockTimer::timeout, this, [this] { m_removedEntries.clear(); });
    }
    m_removalUndoTimer->start(clearUndoWindow);
    Q_EMIT removalUndoOffered(translate(QStringLiteral("home.removedFromContinueWatching")),
        translate(QStringLiteral("common.undo")), clearUndoWindow);
    co_return;
}

bool HomeScreenState::undoRemoveContinueWatchingEntry()
{
    if (m_removedEntries.isEmpty())
        return false;
    m_removalUndoTimer->stop();
    WatchHistoryStore& history = m_services.watchHistory();
    const QList<WatchHistoryStore::Removed> removed = std::exchange(m_removedEntries, {});
    for (auto it = removed.crbegin(); it != removed.crend(); ++it)
        history.putBack(*it);
    spawn(loadContinueWatching(), QStringLiteral("uncaught"));
    return true;
}

QCoro::Task<> HomeScreenState::clearContinueWatching()
{
    WatchHistoryStore& history = m_services.watchHistory();
    // A Clear while an earlier one can still be undone: one Undo brings back both.
    if (m_clearedHistory)
        history.restore(*m_clearedHistory);
    m_clearedHistory = history.clear();
    // Its own Undo brings back the whole list as it stood; removals before it are no longer offered.
    m_removedEntries.clear();
    ++m_historyClears;
    m_continueWatching.clear();
    Q_EMIT changed();
    if (!m_clearUndoTimer) {
        m_clearUndoTimer = m_services.clock().createTimer();
        m_clearUndoTimer->setSingleShot(true);
        connect(m_clearUndoTimer.get(), &ClockTimer::timeout, this, [this] { m_clearedHistory.reset(); });
    }
    m_clearUndoTimer->start(clearUndoWindow);
    Q_EMIT clearUndoOffered(
        translate(QStringLiteral("home.historyCleared")), translate(QStringLiteral("common.undo")), clearUndoWindow);
    co_return;
}

bool HomeScreenState::undoClearContinueWatching()
{
    if (!m_clearedHistory)
        return false;
    m_clearUndoTimer->stop();
    m_services.watchHistory().restore(*std::exchange(m_clearedHistory, std::nullopt));
    spawn(loadContinueWatching(), QStringLiteral("uncaught"));
    return true;
}
