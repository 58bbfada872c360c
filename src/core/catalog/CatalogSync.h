#pragma once

#include "core/catalog/CatalogBatch.h"
#include "core/catalog/CatalogSyncHost.h"
#include "core/records/Category.h"
#include "core/sources/RecordPieces.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class CatalogDatabase;
class Clock;
class PlaylistClient;
class PreferenceStore;

// Fills the catalog database from the home screen's catalog source, keeps it fresh, and gives the home its first
// rows and status. One per home screen, owned by it; every step after a wait checks that this object and its
// home are still there, and no table is written once the home's source has been replaced.
//
// The six lists are fetched together and each is written as one batch (delete, then inserts, in one transaction
// on the database thread); rows are built off the event loop. The three stream lists are written while they are
// read: each run of items becomes rows on the pool and goes into the table's open transaction, which commits once
// the list is read whole (and rolls back when the list fails or the source was replaced meanwhile). The time of the
// synchronisation is stored only when all six lists were written; otherwise the home shows the failure with "Catalog
// sync failed".
//
// Failures go to the home's status text, not to the caller: start, runFull, refreshIfStale, loadFromDatabase and
// probeAccount never throw. Only the batch building runs off the event loop (and the statements on the
// database's thread); every task resumes on the event loop and changes the home's state only there.
class CatalogSync : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 staleAfterMs = 24 * 60 * 60 * 1000;
    static constexpr int trendingMovieCount = 50;
    static constexpr int popularSeriesCount = 50;
    static constexpr int liveNowCount = 30;
    static const QString checkingText; // "Checking playlist URL..."
    static const QString loadingText; // "Loading catalog…"
    static const QString refreshingText; // "Refreshing playlist…"
    static const QString refreshedText; // "Playlist refreshed."
    static const QString syncFailurePrefix; // "Catalog sync failed"
    static const QString accountFailurePrefix; // "Account check failed"

    struct Services
    {
        CatalogDatabase& database;
        PreferenceStore& preferences;
        Clock& clock;
    };

    CatalogSync(CatalogSyncHost& host, Services services, QObject* parent = nullptr);
    ~CatalogSync() override;

    // Logs the playlist, shows "Checking playlist URL...", starts the account check, then loads the catalog from
    // the database (and starts a background refresh when it is 24 hours old or more) or, when it is empty,
    // synchronises it in full. Returns when the catalog is shown.
    QCoro::Task<> start();
    // The six lists; true when every one was fetched and written. A failure shows on the home.
    QCoro::Task<bool> runFull();
    // A full synchronisation when the last complete one is 24 hours old or more (or none is recorded).
    QCoro::Task<> refreshIfStale();
    // The newest popularSeriesCount series and trendingMovieCount movies and the first liveNowCount channels,
    // through the language filter.
    QCoro::Task<> loadFromDatabase();
    // The account of the catalog source; a failure shows only while the home has no rows.
    QCoro::Task<> probeAccount();
    // The refresh button: ignored while one runs; "Playlist refreshed." only when everything was written. An
    // unexpected failure is rethrown after the refreshing state has ended (the button's spawn logs it).
    QCoro::Task<> refreshNow();

Q_SIGNALS:
    // A full synchronisation has ended (written whole, in part or not at all) and the home has its rows again:
    // whatever is kept derived from the tables may be made again now, off the event loop.
    void synchronised();

public:
    // prefix + the meaning of an HTTP 403 or 401 in errorText, else prefix + ": " + errorText.
    static QString failureText(const QString& prefix, const QString& errorText);
    // The full text form of a failure: "Exception: " + its message.
    static QString errorText(std::exception_ptr error);
    // The first two characters and "***" ("" stays "").
    static QString maskedUsername(const QString& username);
    // The log line of the start: active="name" server=<redacted> user=<masked>.
    static QString playlistLogLine(const QString& name, const PlaylistConfig& config);

private:
    enum class TaskOutcome { written, failed, stopped };
    struct TaskResult
    {
        TaskOutcome outcome = TaskOutcome::written;
        std::exception_ptr error;
    };
    enum class Table { liveCategories, live, vodCategories, movies, seriesCategories, series };

    QCoro::Task<TaskResult> syncTable(Table table, std::shared_ptr<PlaylistClient> client);
    // Builds one table's batch off the event loop and writes it; false when the source was replaced meanwhile
    // (nothing written) or this sync is gone.
    QCoro::Task<bool> writeTable(std::function<CatalogBatch()> build);
    // Fetches a stream list through fetch and writes it into the table tableName run by run as it is read (build
    // makes a run's rows); returns its first keep records for the home, or none when the source was replaced
    // meanwhile (nothing written) or this sync is gone. Throws the fetch's or the write's failure, with nothing
    // written.
    template <typename Record>
    QCoro::Task<std::optional<QList<Record>>> writeStreamed(std::shared_ptr<PlaylistClient> client,
        QCoro::Task<> (PlaylistClient::*fetch)(RecordPieces<Record>), QString tableName,
        CatalogBatch (*build)(const QList<Record>& records, bool replacing), int keep);
    bool mayWrite() const;
    // Applies change to the host's state and rebuilds it, only while it is attached.
    template <typename Change> void change(Change change);
    void reportSyncFailure(std::exception_ptr error);
    void reportAccountFailure(std::exception_ptr error);
    void finishLoading();

    CatalogSyncHost& m_host;
    Services m_services;
    // Full synchronisations under way (the background refresh may run past the start).
    int m_runningSyncs = 0;
};
