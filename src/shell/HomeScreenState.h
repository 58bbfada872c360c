#pragma once

#include "core/AccountInfo.h"
#include "core/LiveChannel.h"
#include "core/Movie.h"
#include "core/PlaylistConfig.h"
#include "core/Series.h"
#include "shell/HomeOpenRequest.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class ClockTimer;
class PlaylistClient;

// The state of the home screen: the previews of the catalog, the synchronisation's status, the offer to resume
// the last live channel and the tab in view. One state belongs to one catalog source: a new source gets a
// fresh state that starts over.
class HomeScreenState : public QObject
{
    Q_OBJECT
public:
    static constexpr int movieRowLimit = 50;
    static constexpr int seriesRowLimit = 50;
    static constexpr int liveRowLimit = 30;

    // Runs the catalog synchronisation of this home; it reports through the state's setters and must stop
    // writing as soon as isCurrent() turns false.
    using CatalogSyncStart = std::function<QCoro::Task<>(HomeScreenState& state)>;
    // Opens a page over the home and completes when it closes; false when nothing could be opened.
    using Opener = std::function<QCoro::Task<bool>(HomeOpenRequest request)>;

    HomeScreenState(AppServices& services, std::shared_ptr<PlaylistClient> client, PlaylistConfig config,
                    std::optional<QString> playlistName, std::function<bool()> isCurrent, QObject* parent = nullptr);
    ~HomeScreenState() override;

    void setCatalogSyncStart(CatalogSyncStart start) { m_syncStart = std::move(start); }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Starts everything without waiting for any of it.
    void onStart();

    const std::shared_ptr<PlaylistClient>& client() const { return m_client; }
    const PlaylistConfig& config() const { return m_config; }
    const std::optional<QString>& playlistName() const { return m_playlistName; }
    // False once the root has moved on to another catalog source.
    bool isCurrent() const { return !m_isCurrent || m_isCurrent(); }

    int tabIndex() const { return m_tabIndex; }
    void setTabIndex(int index);
    const MovieList& trendingMovies() const { return m_trendingMovies; }
    const SeriesList& popularSeries() const { return m_popularSeries; }
    const LiveChannelList& liveNow() const { return m_liveNow; }
    bool loading() const { return m_loading; }
    const QString& statusText() const { return m_statusText; }
    bool statusIsError() const { return m_statusIsError; }
    const std::optional<AccountInfo>& account() const { return m_account; }
    bool confirmExit() const { return m_confirmExit; }
    bool showResumeCard() const { return m_showResumeCard; }
    const std::optional<QString>& lastChannelUrl() const { return m_lastChannelUrl; }
    const std::optional<QString>& lastChannelName() const { return m_lastChannelName; }

    // The synchronisation's steps into the state.
    void setLoading(bool loading);
    void setStatus(const QString& text, bool isError);
    void setAccount(std::optional<AccountInfo> account);
    // After a full synchronisation: the first entries of what the provider returned.
    void setPreviewsFromProvider(const MovieList& movies, const SeriesList& series, const LiveChannelList& live);
    // After a read of the catalog database: each list replaced only when the read gave some.
    void setPreviewsFromDatabase(const MovieList& movies, const SeriesList& series, const LiveChannelList& live);
    bool hasPreviews() const;

    QCoro::Task<> loadStartupSettings();
    void hideResumeCard();

    // The open actions of the rows.
    QCoro::Task<> openLiveChannel(LiveChannel channel);
    QCoro::Task<> openMovie(Movie movie);
    QCoro::Task<> openSeries(Series series);
    QCoro::Task<> openResumeChannel();

Q_SIGNALS:
    // Rebuild.
    void changed();
    // The offer of an update that is not skipped.
    void updateOffered();

private:
    QCoro::Task<> openScreen(HomeOpenRequest request);
    QCoro::Task<> checkForUpdate();

    AppServices& m_services;
    std::shared_ptr<PlaylistClient> m_client;
    PlaylistConfig m_config;
    std::optional<QString> m_playlistName;
    std::function<bool()> m_isCurrent;
    CatalogSyncStart m_syncStart;
    Opener m_opener;

    std::optional<AccountInfo> m_account;
    int m_tabIndex = 0;
    MovieList m_trendingMovies;
    SeriesList m_popularSeries;
    LiveChannelList m_liveNow;
    bool m_loading = true;
    QString m_statusText;
    bool m_statusIsError = false;
    std::optional<QString> m_lastChannelUrl;
    std::optional<QString> m_lastChannelName;
    bool m_showResumeCard = false;
    bool m_confirmExit = true;
    std::unique_ptr<ClockTimer> m_resumeCardTimer;
};
