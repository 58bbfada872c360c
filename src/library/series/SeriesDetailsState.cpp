/*
 * Keeps the data behind a series' details page and carries out its play and record actions.
 * start() sets off the season and enrichment loads side by side and reads the watch history at
 * once; each stores its own result and emits changed(), so they may finish in either order. The
 * actions work on the episodes of the selected season and take an index into that list. Playing
 * and recording share episodeUrl and episodeLabel, but playing uses the series' raw name and
 * recording the cleaned one.
 */
#include "library/series/SeriesDetailsState.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/sources/PlaylistClient.h"
#include "core/stores/WatchHistoryStore.h"
#include "enrichment/EnrichmentClient.h"
#include "platform/Spawn.h"

#include <QPointer>

namespace {
const QString tag = QStringLiteral("series");
}

SeriesDetailsState::SeriesDetailsState(Series series, PlaylistConfig config, Services services, QObject* parent)
    : QObject(parent)
    , m_series(std::move(series))
    , m_config(std::move(config))
    , m_services(std::move(services))
    , m_recordings(
          new EpisodeRecordings(m_services.downloads, EpisodeRecordings::Options {}, m_services.recordingHooks, this))
{
    // The recordings are a child of this object and report through the same signal, so the page
    // has one signal to follow. Their initializer reads m_services, which works because m_services
    // is declared before m_recordings.
    connect(m_recordings, &EpisodeRecordings::changed, this, &SeriesDetailsState::changed);
}

void SeriesDetailsState::start()
{
    spawn(loadSeriesInfo(), tag);
    spawn(loadEnrichment(), tag);
    loadWatched();
}

QCoro::Task<> SeriesDetailsState::loadSeriesInfo()
{
    // The state can be deleted while the request runs; the pointer then turns null and must be
    // tested before a member is touched.
    QPointer<SeriesDetailsState> self(this);
    SeriesSeasons seasons;
    try {
        if (m_services.client)
            seasons = co_await m_services.client->getSeriesInfo(m_series.seriesId);
    } catch (const std::exception&) {
        // A failed request goes on with no seasons instead of returning, so that the loading flag
        // is still cleared below.
        seasons.clear();
    }
    if (!self)
        co_return;
    m_seasons = seasons;
    // The first season is selected after each load, which replaces an earlier choice; without
    // seasons nothing is selected.
    m_selectedSeason = m_seasons.isEmpty() ? std::nullopt : std::optional<QString>(m_seasons.first().label);
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> SeriesDetailsState::loadEnrichment()
{
    QPointer<SeriesDetailsState> self(this);
    const QString title = cleanTitle();
    if (title.isEmpty() || !m_services.enrichment)
        co_return;
    EnrichOptions options;
    options.tmdbId = m_series.tmdbId.value_or(QString());
    options.type = QStringLiteral("tv");
    std::optional<EnrichedTitle> found = co_await m_services.enrichment->enrich(title, options);
    // Without a match the earlier value stays and no signal is sent.
    if (!self || !found)
        co_return;
    m_enriched = std::move(found);
    Q_EMIT changed();
}

void SeriesDetailsState::loadWatched()
{
    if (!m_services.history)
        return;
    QSet<QString> urls;
    // The set is built anew from the completed entries, so an entry that is no longer completed
    // loses its mark.
    for (const WatchHistoryEntry& entry : m_services.history->loadAll()) {
        if (entry.completed)
            urls.insert(entry.url);
    }
    m_watchedUrls = urls;
    Q_EMIT changed();
}

void SeriesDetailsState::selectSeason(const QString& label)
{
    m_selectedSeason = label;
    Q_EMIT changed();
}

// Returns the first season whose label matches. An unknown label, or none selected, gives an empty
// list, which the index checks of the callers then reject.
EpisodeList SeriesDetailsState::selectedEpisodes() const
{
    if (!m_selectedSeason)
        return {};
    for (const SeasonEpisodes& season : m_seasons) {
        if (season.label == *m_selectedSeason)
            return season.episodes;
    }
    return {};
}

QString SeriesDetailsState::episodeUrl(const Episode& episode) const
{
    if (!m_services.client)
        return {};
    bool ok = false;
    const qint64 id = episode.id.toLongLong(&ok);
    // An id that does not read as a whole number, such as "ep5", is passed on as 0.
    return m_services.client->episodeStreamUrl(ok ? id : 0, episode.containerExtension);
}

QString SeriesDetailsState::episodeLabel(const Episode& episode)
{
    return episode.title.isEmpty() ? QStringLiteral("E") + QString::number(episode.episodeNum) : episode.title;
}

QString SeriesDetailsState::cleanTitle() const
{
    return applyNameRules(m_series.name);
}

QCoro::Task<> SeriesDetailsState::playEpisode(int index)
{
    QPointer<SeriesDetailsState> self(this);
    const EpisodeList episodes = selectedEpisodes();
    if (index < 0 || index >= episodes.size() || !m_services.player)
        co_return;
    const QString prefix = m_series.name + QStringLiteral(" - ");
    // The queue gets one item per episode in the same order, so the index checked above also fits
    // the queue.
    QList<PlayQueueItem> queue;
    for (const Episode& episode : episodes)
        queue.append({ prefix + episodeLabel(episode), episodeUrl(episode), m_series.cover, m_series.seriesId });
    PlayerScreenArgs args;
    args.title = queue[index].title;
    args.url = queue[index].url;
    args.config = m_config;
    args.queue = queue;
    args.startIndex = index;
    args.icon = m_series.cover;
    args.seriesId = m_series.seriesId;
    auto playing = m_services.player->play(std::move(args));
    co_await std::move(playing);
    // Playing may have completed episodes, so the history is read again once the play task ends,
    // provided the page still exists.
    if (self)
        loadWatched();
}

QCoro::Task<> SeriesDetailsState::recordEpisode(int index)
{
    const EpisodeList episodes = selectedEpisodes();
    if (index < 0 || index >= episodes.size())
        co_return;
    // The reference points into the local list, which lives in the coroutine until it ends, so
    // choosing another season during the recording does not disturb it.
    const Episode& episode = episodes[index];
    co_await m_recordings->recordEpisode(
        episode.id, episodeUrl(episode), m_series.cover, cleanTitle() + QStringLiteral(" - ") + episodeLabel(episode));
}

QCoro::Task<> SeriesDetailsState::recordSeason()
{
    // The whole season is collected before the wait, so a later change of the selected season does
    // not alter what is recorded.
    QList<EpisodeRecordings::Item> items;
    for (const Episode& episode : selectedEpisodes()) {
        items.append({ episode.id, episodeUrl(episode), m_series.cover,
            cleanTitle() + QStringLiteral(" - ") + episodeLabel(episode) });
    }
    co_await m_recordings->recordSeason(items);
}
