#pragma once

#include "core/CatalogSyncHost.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>

class CatalogDatabase;
class Clock;
class ListCache;
class PreferenceStore;

// Fills the catalog database from the home screen's catalog source and keeps it fresh: a full synchronisation
// when the catalog is empty, a background one when the last is 24 hours old or more, and the manual refresh.
// It also checks the account and keeps the home screen's status line.
//
// A synchronisation stores "last_sync_timestamp" only when all six of its lists were written; when any failed,
// the status shows failureText("Catalog sync failed", error) and the next start tries again.
class CatalogSync
{
public:
    static constexpr qint64 staleAfterMs = 86'400'000;
    static constexpr int homeMovies = 50;
    static constexpr int homeSeries = 50;
    static constexpr int homeChannels = 30;

    // The outcome of a full synchronisation: the first failure of its six tasks, or none.
    struct Outcome
    {
        std::exception_ptr error;
        bool succeeded() const { return !error; }
    };

    CatalogSync(CatalogDatabase& database, PreferenceStore& preferences, Clock& clock, ListCache* listCache = nullptr);

    // Loads or synchronises the catalog for a new home screen; the account check and a background refresh may
    // go on after it returns.
    QCoro::Task<> start(std::shared_ptr<CatalogSyncHost> host);
    QCoro::Task<Outcome> runFull(std::shared_ptr<CatalogSyncHost> host);
    QCoro::Task<> refreshIfStale(std::shared_ptr<CatalogSyncHost> host);
    QCoro::Task<> loadFromDatabase(std::shared_ptr<CatalogSyncHost> host);
    QCoro::Task<> probeAccount(std::shared_ptr<CatalogSyncHost> host);
    // The refresh button. A second press while one runs does nothing.
    QCoro::Task<> refreshNow(std::shared_ptr<CatalogSyncHost> host);
    // Empties the list cache folder.
    QCoro::Task<> clearCaches();

    // prefix + ": HTTP 403. Provider rejected this URL or connection." / ": HTTP 401. Username or password was
    // rejected." when the error's text names those codes, else prefix + ": " + the error's text
    // ("Exception: ..." for the app's own failures).
    static QString failureText(const QString& prefix, std::exception_ptr error);
    // The start's log line: active="name" server=<redacted> user=<first two characters>***.
    static QString describePlaylist(const QString& playlistName, const PlaylistConfig& config);

    static const QString checkingText;    // "Checking playlist URL..."
    static const QString loadingText;     // "Loading catalog…"
    static const QString refreshingText;  // "Refreshing playlist…"
    static const QString refreshedText;   // "Playlist refreshed."
    static const QString syncFailedPrefix;    // "Catalog sync failed"
    static const QString accountFailedPrefix; // "Account check failed"

private:
    static void setStatus(CatalogSyncHost& host, const QString& text, bool isError);
    void clearClientCaches(CatalogSyncHost& host);

    CatalogDatabase& m_database;
    PreferenceStore& m_preferences;
    Clock& m_clock;
    ListCache* m_listCache;
};
