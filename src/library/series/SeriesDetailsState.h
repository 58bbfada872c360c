#pragma once

#include "core/records/Episode.h"
#include "core/records/Series.h"
#include "core/records/playlists/PlaylistConfig.h"
#include "enrichment/EnrichedTitle.h"
#include "library/series/EpisodeRecordings.h"
#include "playback/screen/PlayerOpener.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DownloadManager;
class EnrichmentClient;
class PlaylistClient;
class WatchHistoryStore;

// The state of a series' details page opened from the series grid: the provider's seasons and episodes, the
// enrichment's metadata in front of the provider's, the finished episodes, and the recordings of episodes.
//
// Every task runs on the event loop and never throws; a load stores its result only while the state lives.
// Failed series information leaves the page without seasons, silently. changed() follows every change.
class SeriesDetailsState : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        std::shared_ptr<PlaylistClient> client;
        EnrichmentClient* enrichment = nullptr;
        WatchHistoryStore* history = nullptr;
        DownloadManager* downloads = nullptr;
        PlayerOpener* player = nullptr; // none: nothing plays
        EpisodeRecordings::Hooks recordingHooks;
    };

    SeriesDetailsState(Series series, PlaylistConfig config, Services services, QObject* parent = nullptr);

    // Starts the three loads without waiting.
    void start();
    QCoro::Task<> loadSeriesInfo();
    QCoro::Task<> loadEnrichment();
    void loadWatched();

    void selectSeason(const QString& label);
    // Plays the episode at index of the selected season with the whole season queued.
    QCoro::Task<> playEpisode(int index);
    QCoro::Task<> recordEpisode(int index);
    QCoro::Task<> recordSeason();

    const Series& series() const { return m_series; }
    const SeriesSeasons& seasons() const { return m_seasons; }
    const std::optional<QString>& selectedSeason() const { return m_selectedSeason; }
    EpisodeList selectedEpisodes() const;
    bool loading() const { return m_loading; }
    const std::optional<EnrichedTitle>& enriched() const { return m_enriched; }
    bool isWatched(const QString& url) const { return m_watchedUrls.contains(url); }
    EpisodeRecordings& recordings() { return *m_recordings; }
    const EpisodeRecordings& recordings() const { return *m_recordings; }

    QString episodeUrl(const Episode& episode) const;
    // The episode's title, or "E" and its number when it has none.
    static QString episodeLabel(const Episode& episode);
    // The series' name after the name rules.
    QString cleanTitle() const;

Q_SIGNALS:
    void changed();

private:
    Series m_series;
    PlaylistConfig m_config;
    Services m_services;
    SeriesSeasons m_seasons;
    std::optional<QString> m_selectedSeason;
    bool m_loading = true;
    std::optional<EnrichedTitle> m_enriched;
    QSet<QString> m_watchedUrls;
    EpisodeRecordings* m_recordings;
};
