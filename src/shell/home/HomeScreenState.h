#pragma once

#include "core/catalog/sync/CatalogSyncState.h"
#include "core/records/AccountInfo.h"
#include "core/records/FavoriteItem.h"
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"
#include "core/records/WatchHistoryEntry.h"
#include "core/records/playlists/PlaylistConfig.h"
#include "core/stores/WatchHistoryStore.h"
#include "enrichment/UpdateChecker.h"
#include "settings/Profile.h"
#include "shell/home/HomeOpenRequest.h"
#include "shell/home/HomePageOpener.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppServices;
class CatalogLists;
class CatalogSync;
class ClockTimer;
class PlaylistClient;

// The state of the home screen: the profile in force, Continue Watching, the favorites, the previews of the
// catalog, the synchronisation's status, the offer to resume the last live channel and the tab in view. One
// state belongs to one catalog source: a new source gets a fresh state that starts over. At its start it asks the
// program's catalog synchronisation to work for its source, and from then on shows what the synchronisation
// publishes for that source (its rows and status, its messages, and the focus back on the first tile once the
// start has ended).
//
// Members by concern: HomeScreenState.cpp (life, synchronisation, start-up settings, Back),
// HomeScreenRows.cpp (profile, Continue Watching, favorites, missing artwork), HomeScreenOpening.cpp (what
// the rows open). Loads finishing after the screen has gone are dropped: the screen owns the state, and every
// step checks that it still exists after each wait.
//
// Every task runs on the event loop and throws what the part it calls throws (the opener of a page, a store whose
// value does not decode, the catalog's SqliteError); the screen starts them through spawn, which logs such a
// failure. The synchronisation's failures are shown as status text instead, never thrown (see CatalogSync).
class HomeScreenState : public QObject
{
    Q_OBJECT
public:
    static constexpr int movieRowLimit = 50;
    static constexpr int seriesRowLimit = 50;
    static constexpr int liveRowLimit = 30;
    // A second Back within this time leaves the program.
    static constexpr qint64 exitConfirmWindowMs = 2000;
    // How long a cleared Continue Watching, or an entry removed from it, can be brought back.
    static constexpr std::chrono::seconds clearUndoWindow { 8 };
    // How long the failure of a manual refresh over the rows stays in the snackbar.
    static constexpr std::chrono::seconds refreshFailureShown { 6 };

    HomeScreenState(AppServices& services, std::shared_ptr<PlaylistClient> client, PlaylistConfig config,
        std::optional<QString> playlistName, QObject* parent = nullptr);
    ~HomeScreenState() override;

    // How the rows' items are opened; without one, nothing opens. The opener outlives the state.
    void setOpener(HomePageOpener& opener) { m_opener = &opener; }
    HomePageOpener* opener() const { return m_opener; }

    // Starts everything without waiting for any of it.
    void onStart();

    AppServices& services() const { return m_services; }
    const std::shared_ptr<PlaylistClient>& client() const { return m_client; }
    // The Movies and Series lists of this home's source, shared by their tabs.
    const std::shared_ptr<CatalogLists>& catalogLists() const { return m_lists; }
    const PlaylistConfig& config() const { return m_config; }
    const std::optional<QString>& shownPlaylistName() const { return m_playlistName; }

    int tabIndex() const { return m_tabIndex; }
    void setTabIndex(int index);
    const std::optional<Profile>& profile() const { return m_profile; }
    const QList<WatchHistoryEntry>& continueWatching() const { return m_continueWatching; }
    const QList<FavoriteItem>& favorites() const { return m_favorites; }
    const MovieList& trendingMovies() const { return m_syncState.trendingMovies; }
    const SeriesList& popularSeries() const { return m_syncState.popularSeries; }
    const LiveChannelList& liveNow() const { return m_syncState.liveNow; }
    bool loading() const { return m_syncState.loading; }
    const QString& statusText() const { return m_syncState.statusText; }
    bool statusIsError() const { return m_syncState.statusIsError; }
    // A manual refresh runs: the refresh button shows an hourglass.
    bool refreshing() const { return m_syncState.refreshing; }
    // A failed synchronisation left the home without rows: it offers a retry.
    bool offersRetry() const { return m_syncState.syncFailed && !m_syncState.hasRows(); }
    const std::optional<AccountInfo>& account() const { return m_syncState.account; }
    bool confirmExit() const { return m_confirmExit; }
    bool showResumeCard() const { return m_showResumeCard; }
    const std::optional<QString>& lastChannelUrl() const { return m_lastChannelUrl; }
    const std::optional<QString>& lastChannelName() const { return m_lastChannelName; }

    bool hasPreviews() const { return m_syncState.hasRows(); }
    // The retry of a failed synchronisation and the refresh button.
    QCoro::Task<> refreshNow();

    // The catalog's rows and status as shown, taken from the synchronisation while it works for this home's
    // source; rebuild() shows a change made here.
    CatalogSyncState& syncState() { return m_syncState; }
    void rebuild() { Q_EMIT changed(); }
    void showMessage(const QString& text, std::chrono::milliseconds duration);
    // Asks the screen to put the focus back on the home's first control when nothing holds it.
    void restoreFocus() { Q_EMIT focusRestoreRequested(); }

    // The loads, also run after a profile switch and after every page the home opened has closed.
    QCoro::Task<> refreshProfile();
    QCoro::Task<> loadContinueWatching();
    QCoro::Task<> loadFavorites();
    // Looks for pictures of history entries that have none: in the catalog's previews, then from the
    // enrichment service; a picture found is recorded with the entry.
    QCoro::Task<> fillMissingArtwork(QList<WatchHistoryEntry> entries);
    QCoro::Task<> loadStartupSettings();
    void hideResumeCard();

    // What the rows open.
    QCoro::Task<> openLiveChannel(LiveChannel channel);
    QCoro::Task<> openMovie(Movie movie);
    QCoro::Task<> openSeries(Series series);
    QCoro::Task<> openFavorite(FavoriteItem favorite);
    QCoro::Task<> openHistoryEntry(WatchHistoryEntry entry);
    QCoro::Task<> resumeHistoryEntry(WatchHistoryEntry entry);
    QCoro::Task<> restartHistoryEntry(WatchHistoryEntry entry);
    QCoro::Task<> openResumeChannel();
    // Removes the entry's url from the history at once and offers to bring it back for clearUndoWindow
    // (removalUndoOffered).
    QCoro::Task<> removeContinueWatchingEntry(WatchHistoryEntry entry);
    // Puts the entries removed while the offer lasts back at their places, with their positions; false once it
    // has run out.
    bool undoRemoveContinueWatchingEntry();
    // Plays a channel chosen on the Live tab over the home.
    QCoro::Task<> playChannel(PlayerScreenArgs args);
    // Opens the global search over the home's catalog source.
    QCoro::Task<> openSearch();
    // Opens the page that stands in for a screen this version does not have yet.
    QCoro::Task<> openPlaceholder(HomePlaceholder placeholder);
    QCoro::Task<> openSettings();

    // The profiles, for the header's switcher.
    QList<Profile> loadProfiles() const;
    QString activeProfileId() const;
    // Makes the profile the one in force, shows it in the header, then reloads Continue Watching and Favorites.
    QCoro::Task<> switchProfile(QString id);
    // Stores a new profile without putting it in force; false when five exist already.
    bool addProfile(const QString& name, const QString& avatar, bool isKid);
    // Empties the profile's watch history at once, on one press, and offers to bring it back for
    // clearUndoWindow (clearUndoOffered).
    QCoro::Task<> clearContinueWatching();
    // Puts every cleared entry back, with its position, while the offer lasts; false once it has run out.
    // The update dialog's "Skip": the offered build, and every lower one, is never offered again.
    void skipUpdate(const UpdateOffer& offer);
    // The update dialog's main button: opens the offer's page outside the program (https only); when no
    // browser takes it, says so with the page's address.
    void openUpdate(const UpdateOffer& offer);
    bool undoClearContinueWatching();
    bool canUndoClear() const { return m_clearedHistory.has_value(); }

    // Back on the home: to the Home tab first; there, leaves at once or after a second Back within two
    // seconds, as the confirm-exit setting says.
    void onBackPressed();

Q_SIGNALS:
    // Rebuild.
    void changed();
    // The offer of an update that is not skipped; the screen shows it and answers with skipUpdate or openUpdate.
    void updateOffered(const UpdateOffer& offer);
    // A short message for the window's snackbar.
    void messageShown(const QString& text, std::chrono::milliseconds duration);
    // Continue Watching was cleared: a snackbar with text offers action (undoClearContinueWatching) for duration.
    void clearUndoOffered(const QString& text, const QString& action, std::chrono::milliseconds duration);
    // An entry left Continue Watching: the same offer, of undoRemoveContinueWatchingEntry.
    void removalUndoOffered(const QString& text, const QString& action, std::chrono::milliseconds duration);
    void focusRestoreRequested();
    // Back asked to leave the program.
    void exitRequested();

private:
    QCoro::Task<> openScreen(HomeOpenRequest request);
    QCoro::Task<> openPlayer(QString title, QString url, QString icon, qint64 resumePositionMs, qint64 seriesId);
    QCoro::Task<> openDetails(
        QString title, QString streamUrl, QString coverUrl, qint64 resumePositionMs, qint64 seriesId, QString rawName);
    // Reloads the rows that depend on the profile's stores, without waiting.
    void reloadRows();
    std::optional<QString> pictureFromCatalog(const QString& key) const;
    QCoro::Task<> checkForUpdate();
    QCoro::Task<> openUpdatePage(UpdateOffer offer);
    // The synchronisation works for this home's source.
    bool showsSync() const;

    AppServices& m_services;
    std::shared_ptr<PlaylistClient> m_client;
    std::shared_ptr<CatalogLists> m_lists;
    PlaylistConfig m_config;
    std::optional<QString> m_playlistName;
    CatalogSync& m_sync;
    // The synchronisation's id of this home's source, once the home has asked it to work for it.
    std::optional<quint64> m_syncSourceId;
    HomePageOpener* m_opener = nullptr;

    CatalogSyncState m_syncState;
    int m_tabIndex = 0;
    std::optional<Profile> m_profile;
    QList<WatchHistoryEntry> m_continueWatching;
    QList<FavoriteItem> m_favorites;
    // Counts the times Continue Watching was cleared: an artwork pass started before stops.
    int m_historyClears = 0;
    // The history the last Clear took away, while it can still be brought back.
    std::optional<WatchHistoryStore::Cleared> m_clearedHistory;
    std::unique_ptr<ClockTimer> m_clearUndoTimer;
    // The entries removed one by one while the last removal can still be undone, oldest first.
    QList<WatchHistoryStore::Removed> m_removedEntries;
    std::unique_ptr<ClockTimer> m_removalUndoTimer;
    std::optional<qint64> m_lastBackPressMs;
    std::optional<QString> m_lastChannelUrl;
    std::optional<QString> m_lastChannelName;
    bool m_showResumeCard = false;
    bool m_confirmExit = true;
    std::unique_ptr<ClockTimer> m_resumeCardTimer;
};
