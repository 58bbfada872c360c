#pragma once

#include "core/records/Episode.h"
#include "core/records/Series.h"
#include "core/records/WatchHistoryEntry.h"
#include "enrichment/ContentAdvisory.h"
#include "enrichment/ContentWarningSettings.h"
#include "enrichment/EnrichedTitle.h"
#include "library/ContentDetailsArgs.h"
#include "library/series/EpisodeRecordings.h"
#include "playback/screen/PlayerOpener.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

class CatalogDatabase;
class Clock;
class ContentAdvisoryClient;
class DownloadManager;
class EnrichmentClient;
class PreferenceStore;
class WatchHistoryStore;

// The state of the details page of one movie or series opened from the home's rows, Continue Watching, the
// favourites, a search hit or a person's titles: the enrichment and the content advisory, and for a series the
// catalog series it belongs to (found by ContentDetailsState's series resolution, which also works from a watched
// episode's address), its seasons and episodes with watched marks, and the recordings of episodes.
//
// Every task runs on the event loop and never throws; each load stores its result only while the state lives.
// changed() follows every change the page shows.
class ContentDetailsState : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        CatalogDatabase* database = nullptr;
        EnrichmentClient* enrichment = nullptr;
        ContentAdvisoryClient* advisories = nullptr;
        PreferenceStore* preferences = nullptr; // the content-warning settings
        WatchHistoryStore* history = nullptr;
        DownloadManager* downloads = nullptr;
        Clock* clock = nullptr; // the advisory's waits for the enrichment; the system clock when none
        PlayerOpener* player = nullptr; // none: nothing plays
        EpisodeRecordings::Hooks recordingHooks;
    };

    ContentDetailsState(ContentDetailsArgs args, Services services, QObject* parent = nullptr);

    // Starts loadDetails and loadWatched without waiting.
    void start();
    QCoro::Task<> loadDetails();
    QCoro::Task<> loadAdvisory(QString showTitle);
    void loadWatched();
    QCoro::Task<> retryLoad();

    bool isSeries() const;
    QString displayTitle() const;
    QString episodeTitle(const Episode& episode) const;
    QString episodeUrl(const Episode& episode) const;
    // The cover both layouts show: the given cover, else the resolved series', else the enrichment's poster.
    QString cover() const;

    QCoro::Task<> playItem();
    QCoro::Task<> playEpisode(Episode episode);
    QCoro::Task<> recordEpisode(Episode episode);
    QCoro::Task<> recordSeason();
    // Removes the item's address from the watch history; true when the page should close.
    bool removeFromHistory();
    void selectSeason(const QString& label);

    // The status of one episode row.
    struct EpisodeStatus
    {
        QString url;
        bool current = false;
        double watchFraction = 0;
        bool watched = false; // above 0.9
        bool partlyWatched = false;
    };
    EpisodeStatus statusOf(const Episode& episode) const;

    const ContentDetailsArgs& args() const { return m_args; }
    const std::optional<EnrichedTitle>& enriched() const { return m_enriched; }
    const std::optional<ContentAdvisory>& advisory() const { return m_advisory; }
    const std::optional<ContentWarningSettings>& warningSettings() const { return m_warningSettings; }
    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    const SeriesSeasons& seasons() const { return m_seasons; }
    const std::optional<QString>& selectedSeason() const { return m_selectedSeason; }
    EpisodeList selectedEpisodes() const;
    const std::optional<Series>& resolvedSeries() const { return m_resolvedSeries; }
    const std::optional<QString>& watchedEpisodeId() const { return m_watchedEpisodeId; }
    EpisodeRecordings& recordings() { return *m_recordings; }
    const EpisodeRecordings& recordings() const { return *m_recordings; }

Q_SIGNALS:
    void changed();

private:
    // The series resolution (ContentSeriesResolution.cpp).
    QCoro::Task<> resolveSeries(QString showTitle);
    QCoro::Task<bool> trySeries(qint64 id, bool requireEpisode, std::optional<QString> cover = std::nullopt);
    bool seriesHasWatchedEpisode(const SeriesSeasons& seasons) const;
    QCoro::Task<std::optional<qint64>> findSeriesIdByTitle(QString title);
    QCoro::Task<std::optional<QString>> seriesColumnById(QString column, qint64 id);
    QCoro::Task<> searchSeriesByName(QString title);
    qint64 playSeriesId() const;

    ContentDetailsArgs m_args;
    Services m_services;
    std::optional<EnrichedTitle> m_enriched;
    std::optional<ContentAdvisory> m_advisory;
    std::optional<ContentWarningSettings> m_warningSettings;
    bool m_loading = true;
    bool m_loadFailed = false;
    SeriesSeasons m_seasons;
    std::optional<QString> m_selectedSeason;
    std::optional<Series> m_resolvedSeries;
    // The accepted series, also when no cover is known for it (m_resolvedSeries is kept only with a cover): the
    // player records its episodes under this id, never under a stale stored one the resolution rejected.
    std::optional<qint64> m_acceptedSeriesId;
    QHash<QString, WatchHistoryEntry> m_watched; // by URL and by "eid_" + the URL's episode id
    std::optional<QString> m_watchedEpisodeId;
    std::optional<qint64> m_fallbackSeriesId;
    std::optional<QString> m_fallbackCover;
    EpisodeRecordings* m_recordings;
};
