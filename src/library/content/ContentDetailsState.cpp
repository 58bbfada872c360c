/*
 * Loads and serves the state of one details page. start spawns loadDetails, which reads the
 * warning settings, asks for the enrichment, sets the advisory going on its own and, for a series,
 * awaits the resolution that fills the seasons; loadWatched builds the watch map. The page reads
 * the results through the getters after changed. Playing and recording build their arguments from
 * the same state, and the watch map is read again once the player is done. Coroutines that touch
 * members after an await hold a QPointer and test it first.
 */
#include "library/content/ContentDetailsState.h"

#include "core/sources/PlaylistClient.h"
#include "core/stores/WatchHistoryStore.h"
#include "enrichment/ContentAdvisoryClient.h"
#include "enrichment/EnrichmentClient.h"
#include "library/content/ContentTitles.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"

#include <QPointer>

using namespace std::chrono_literals;

namespace {

const QString tag = QStringLiteral("details");
// Ten waits of 500 ms let the advisory hold back for the enrichment for about five seconds at
// most.
constexpr int advisoryWaits = 10;
constexpr auto advisoryWait = 500ms;

EpisodeRecordings::Options contentRecordingOptions()
{
    EpisodeRecordings::Options options;
    options.forgetAtAnyEnd = false;
    options.failureWithPrefix = true;
    return options;
}

} // namespace

// The recordings are built from m_services, because the services parameter has already been moved
// from. This relies on m_services being declared before m_recordings in the class.
ContentDetailsState::ContentDetailsState(ContentDetailsArgs args, Services services, QObject* parent)
    : QObject(parent)
    , m_args(std::move(args))
    , m_services(std::move(services))
    , m_recordings(
          new EpisodeRecordings(m_services.downloads, contentRecordingOptions(), m_services.recordingHooks, this))
{
    connect(m_recordings, &EpisodeRecordings::changed, this, &ContentDetailsState::changed);
}

void ContentDetailsState::start()
{
    spawn(loadDetails(), tag);
    // Runs to its end inside this call and emits changed when there is a history, so listeners
    // should be connected before start.
    loadWatched();
}

// The address outweighs the stored id: a "/movie/" address is a movie even with seriesId 5, while
// seriesId 0 with a "/series/" address is still a series. Without an address the id alone decides.
bool ContentDetailsState::isSeries() const
{
    if (m_args.streamUrl.contains(QStringLiteral("/movie/")))
        return false;
    if (m_args.seriesId >= 1)
        return true;
    return m_args.streamUrl.contains(QStringLiteral("/series/"));
}

QString ContentDetailsState::displayTitle() const
{
    return ContentTitles::displayTitle(m_args.title);
}

QString ContentDetailsState::episodeTitle(const Episode& episode) const
{
    return ContentTitles::episodeTitle(episode, displayTitle());
}

QString ContentDetailsState::episodeUrl(const Episode& episode) const
{
    if (!m_args.client)
        return {};
    bool ok = false;
    const qint64 id = episode.id.toLongLong(&ok);
    // An id that is not a number is passed as 0; without a client the address is empty.
    return m_args.client->episodeStreamUrl(ok ? id : 0, episode.containerExtension);
}

QString ContentDetailsState::cover() const
{
    if (!m_args.coverUrl.isEmpty())
        return m_args.coverUrl;
    if (m_resolvedSeries && !m_resolvedSeries->cover.isEmpty())
        return m_resolvedSeries->cover;
    if (m_enriched && m_enriched->posterUrl)
        return *m_enriched->posterUrl;
    return {};
}

QCoro::Task<> ContentDetailsState::loadDetails()
{
    // Becomes null when the state is destroyed during an await; from then on no member may be
    // touched.
    QPointer<ContentDetailsState> self(this);
    // An unreadable settings value falls back to the defaults, so the spinner still ends.
    try {
        m_warningSettings = m_services.preferences ? ContentWarningSettings::load(*m_services.preferences)
                                                   : ContentWarningSettings {};
    } catch (const std::exception&) {
        m_warningSettings = ContentWarningSettings {};
    }
    const QString show = ContentTitles::showTitle(m_args.title);
    if (!show.isEmpty() && m_services.enrichment) {
        EnrichOptions options;
        options.type = isSeries() ? QStringLiteral("tv") : QStringLiteral("movie");
        // Only a movie search is narrowed by year. The raw name is preferred as its source, and
        // the title serves when there is none.
        if (!isSeries())
            options.year = ContentTitles::extractYear(m_args.rawName.isEmpty() ? m_args.title : m_args.rawName);
        const std::optional<EnrichedTitle> found = co_await m_services.enrichment->enrich(show, options);
        if (!self)
            co_return;
        if (found) {
            const std::optional<EnrichedTitle> better = co_await m_services.enrichment->enrichById(found->id);
            if (!self)
                co_return;
            // The title search finds the id and the second request asks by that id. If the second
            // finds nothing, the first answer is kept rather than lost.
            m_enriched = better ? better : found;
            Q_EMIT changed();
        }
    }
    // Spawned instead of awaited, so that its waits and requests do not hold up the series or the
    // end of loading.
    spawn(loadAdvisory(show), tag);
    if (isSeries())
        co_await resolveSeries(show);
    if (!self)
        co_return;
    m_loading = false;
    // Only a series can fail to load, by ending without seasons; a movie page stands on its
    // arguments even when no enrichment was found.
    m_loadFailed = isSeries() && m_seasons.isEmpty();
    Q_EMIT changed();
}

QCoro::Task<> ContentDetailsState::loadAdvisory(QString show)
{
    QPointer<ContentDetailsState> self(this);
    if (show.isEmpty() || !m_services.advisories)
        co_return;
    Clock& clock = m_services.clock ? *m_services.clock : Clock::system();
    // self is tested before m_enriched because the state may go away during a sleep. When the
    // waits run out, the request is made without an enrichment id and with tmdb 0.
    for (int wait = 0; wait < advisoryWaits && self && !m_enriched; ++wait)
        co_await clock.sleep(advisoryWait);
    if (!self)
        co_return;
    // Reads m_enriched at each call, so the second request can use an enrichment that arrived
    // during the first. It captures this and may be called only while self holds.
    const auto idOf = [this]() -> std::optional<QString> {
        return m_enriched ? std::optional<QString>(m_enriched->id) : std::nullopt;
    };
    const qint64 tmdb = m_enriched ? m_enriched->tmdbId : 0;
    std::optional<ContentAdvisory> advisory = co_await m_services.advisories->fetch(idOf(), show, tmdb);
    if (!self)
        co_return;
    if (advisory) {
        m_advisory = advisory;
        Q_EMIT changed();
        co_return;
    }
    // A second request is made only if the first gave nothing and an enrichment is there by now.
    if (m_enriched) {
        advisory = co_await m_services.advisories->fetch(idOf(), show, m_enriched->tmdbId);
        if (self && advisory) {
            m_advisory = advisory;
            Q_EMIT changed();
        }
    }
}

void ContentDetailsState::loadWatched()
{
    if (!m_services.history)
        return;
    // Each entry is stored under its address and, when the address yields an episode id such as
    // 812, also under "eid_812". The second key finds the entry when the same episode has a
    // different address.
    QHash<QString, WatchHistoryEntry> watched;
    // The history lists the newest first; the oldest entry of a key is the one kept.
    for (const WatchHistoryEntry& entry : m_services.history->loadAll()) {
        watched.insert(entry.url, entry);
        if (const auto id = ContentTitles::urlEpisodeId(entry.url))
            watched.insert(QStringLiteral("eid_") + *id, entry);
    }
    // The map is replaced as a whole, so entries gone from the history disappear here too.
    m_watched = watched;
    Q_EMIT changed();
}

QCoro::Task<> ContentDetailsState::retryLoad()
{
    m_loading = true;
    m_loadFailed = false;
    // The resolution moves from one stage to the next only while the seasons are empty, so they
    // must be cleared before loading again. The enrichment, the accepted id and the fallback
    // candidate stay.
    m_seasons.clear();
    m_selectedSeason.reset();
    Q_EMIT changed();
    co_await loadDetails();
}

EpisodeList ContentDetailsState::selectedEpisodes() const
{
    if (!m_selectedSeason)
        return {};
    for (const SeasonEpisodes& season : m_seasons) {
        if (season.label == *m_selectedSeason)
            return season.episodes;
    }
    return {};
}

void ContentDetailsState::selectSeason(const QString& label)
{
    // The label is not checked: one that no season carries makes selectedEpisodes return an empty
    // list.
    m_selectedSeason = label;
    Q_EMIT changed();
}

ContentDetailsState::EpisodeStatus ContentDetailsState::statusOf(const Episode& episode) const
{
    EpisodeStatus status;
    status.url = episodeUrl(episode);
    // The page's address names the episode by its last path segment; another playlist's copy of the same
    // episode counts too. A substring test would also hit the host or the credentials.
    const std::optional<QString> openedId = ContentTitles::urlEpisodeId(m_args.streamUrl);
    // An empty page address is excluded, since without a client the episode's address is empty too
    // and the two would compare equal.
    status.current = (openedId && ContentTitles::sameEpisodeId(*openedId, episode.id))
        || (!m_args.streamUrl.isEmpty() && m_args.streamUrl == status.url);
    // The exact address comes first, and the episode id is the second chance.
    auto entry = m_watched.constFind(status.url);
    if (entry == m_watched.constEnd())
        entry = m_watched.constFind(QStringLiteral("eid_") + episode.id);
    // A duration below 1 counts as fraction 0, which avoids dividing by zero. Position 45 of 60
    // minutes gives 0.75, partly watched; 57 of 60 gives 0.95, watched; exactly 0.9 is still
    // partly watched.
    if (entry != m_watched.constEnd())
        status.watchFraction = entry->durationMs < 1 ? 0.0 : double(entry->positionMs) / double(entry->durationMs);
    status.watched = status.watchFraction > 0.9;
    status.partlyWatched = status.watchFraction > 0 && !status.watched;
    return status;
}

qint64 ContentDetailsState::playSeriesId() const
{
    // The stored id serves until the resolution accepts a series: with 40 stored and 57 accepted,
    // the result is 57.
    return m_acceptedSeriesId.value_or(m_args.seriesId);
}

QCoro::Task<> ContentDetailsState::playItem()
{
    QPointer<ContentDetailsState> self(this);
    if (!m_services.player)
        co_return;
    PlayerScreenArgs player;
    player.title = m_args.title;
    player.url = m_args.streamUrl;
    player.config = m_args.config;
    player.icon = cover();
    player.resumePositionMs = m_args.resumePositionMs;
    // A movie is played with series id 0 even if the arguments carry another.
    player.seriesId = isSeries() ? playSeriesId() : 0;
    player.client = m_args.client;
    auto playing = m_services.player->play(std::move(player));
    co_await std::move(playing);
    // Playing may have changed the history, so the marks are read again, provided the page still
    // exists.
    if (self)
        loadWatched();
}

QCoro::Task<> ContentDetailsState::playEpisode(Episode episode)
{
    QPointer<ContentDetailsState> self(this);
    if (!m_services.player)
        co_return;
    const QString url = episodeUrl(episode);
    const qint64 seriesId = playSeriesId();
    // The resolved series' cover goes before the given one here, the reverse of cover(), and the
    // enrichment's poster is not used.
    const QString icon
        = m_resolvedSeries && !m_resolvedSeries->cover.isEmpty() ? m_resolvedSeries->cover : m_args.coverUrl;
    const QString show = displayTitle();
    // For show "Harbor", episode 3 named "Storm", this gives "Harbor - E3 Storm". It captures
    // locals by reference and is used only before the await.
    const auto titleOf = [&](const Episode& item) {
        return show + QStringLiteral(" - E") + QString::number(item.episodeNum) + u' ' + episodeTitle(item);
    };
    QList<PlayQueueItem> queue;
    // The queue is the selected season in its order. start stays 0 when the episode is not in that
    // season, so the queue then begins at its first item.
    int start = 0;
    const EpisodeList episodes = selectedEpisodes();
    for (int i = 0; i < episodes.size(); ++i) {
        queue.append({ titleOf(episodes[i]), episodeUrl(episodes[i]), icon, seriesId });
        if (episodes[i].id == episode.id)
            start = i;
    }
    qint64 resume = 0;
    // Looks up the address first and the episode id second, as statusOf does, so the position
    // resumed belongs to the entry behind the row's mark.
    if (auto entry = m_watched.constFind(url); entry != m_watched.constEnd())
        resume = entry->positionMs;
    else if (auto byId = m_watched.constFind(QStringLiteral("eid_") + episode.id); byId != m_watched.constEnd())
        resume = byId->positionMs;
    PlayerScreenArgs player;
    player.title = titleOf(episode);
    player.url = url;
    player.config = m_args.config;
    player.queue = queue;
    player.startIndex = start;
    player.icon = icon;
    player.resumePositionMs = resume;
    player.seriesId = seriesId;
    player.client = m_args.client;
    auto playing = m_services.player->play(std::move(player));
    co_await std::move(playing);
    if (self)
        loadWatched();
}

QCoro::Task<> ContentDetailsState::recordEpisode(Episode episode)
{
    const QString icon
        = m_resolvedSeries && !m_resolvedSeries->cover.isEmpty() ? m_resolvedSeries->cover : m_args.coverUrl;
    co_await m_recordings->recordEpisode(
        episode.id, episodeUrl(episode), icon, displayTitle() + QStringLiteral(" - ") + episodeTitle(episode));
}

QCoro::Task<> ContentDetailsState::recordSeason()
{
    const QString icon
        = m_resolvedSeries && !m_resolvedSeries->cover.isEmpty() ? m_resolvedSeries->cover : m_args.coverUrl;
    QList<EpisodeRecordings::Item> items;
    // Takes the episodes of the selected season only; with none selected the list handed over is
    // empty.
    for (const Episode& episode : selectedEpisodes())
        items.append(
            { episode.id, episodeUrl(episode), icon, displayTitle() + QStringLiteral(" - ") + episodeTitle(episode) });
    co_await m_recordings->recordSeason(items);
}

bool ContentDetailsState::removeFromHistory()
{
    // The store alone is changed. m_watched keeps its entries, and the result is true even without
    // a history.
    if (m_services.history)
        m_services.history->removeByUrl(m_args.streamUrl);
    return true;
}
