#pragma once

#include "core/catalog/CatalogBatch.h"
#include "core/catalog/sync/CatalogSyncState.h"
#include "core/records/Category.h"
#include "core/sources/json/RecordPieces.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CatalogDatabase;
class Clock;
class PlaylistClient;
class PreferenceStore;

// Fills the catalog database from the catalog source in force, keeps it fresh, and publishes the first rows of the
// catalog and the status of its work for any screen to observe (state() and stateChanged). One per process, owned
// by the program's services; it knows no screen. A screen that shows the catalog of one source compares sourceId()
// with the one it was shown under.
//
// The source in force changes with setSource (the home of a new source) and clearSource (the catalog is about to be
// emptied for another playlist): the published state starts over, and every step of work begun for the earlier
// source checks after each wait that its source is still in force, changing neither a table nor the state once it
// is not.
//
// The six lists are fetched together and each is written as one batch (delete, then inserts, in one transaction
// on the database thread); rows are built off the event loop. The three stream lists are written while they are
// read: each run of items becomes rows on the pool and goes, in the table's open transaction, into a new table that
// takes the old one's place once the list is read whole, and the transaction commits (it rolls back, leaving the
// old table whole, when the list fails or the source was replaced meanwhile). The time of the
// synchronisation is stored only when all six lists were written; otherwise the status shows the failure with
// "Catalog sync failed".
//
// Failures go to the published status text, not to the caller: start, runFull, refreshIfStale, loadFromDatabase and
// probeAccount never throw. Only the batch building runs off the event loop (and the statements on the
// database's thread); every task resumes on the event loop and changes the state only there.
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

    explicit CatalogSync(Services services, QObject* parent = nullptr);
    ~CatalogSync() override;

    // Makes source the one in force and returns its id: the state starts over (no rows, not loading, no status)
    // and work under way for the earlier source writes nothing more. Nothing is started.
    quint64 setSource(CatalogSyncSource source);
    // No source in force: work under way writes nothing more and the state starts over.
    void clearSource();
    // Changes with every setSource and clearSource.
    quint64 sourceId() const { return m_sourceId; }
    const CatalogSyncSource& source() const { return m_source; }
    const CatalogSyncState& state() const { return m_state; }

    // The tasks below work for the source in force when they are called.
    //
    // Logs the playlist, shows "Checking playlist URL...", starts the account check, then loads the catalog from
    // the database (and starts a background refresh when it is 24 hours old or more) or, when it is empty,
    // synchronises it in full. Returns when the catalog is shown, after startFinished.
    QCoro::Task<> start();
    // Starts the database reads that start() makes first on a filled catalog, so that they run while the window
    // is being made; the next start() takes their answers when the stream tables have not changed since. Once the
    // three lists have arrived, rowsReadAhead tells them.
    void readAhead();
    // The six lists; true when every one was fetched and written. A failure shows in the status.
    QCoro::Task<bool> runFull();
    // A full synchronisation when the last complete one is 24 hours old or more (or none is recorded).
    QCoro::Task<> refreshIfStale();
    // The newest popularSeriesCount series and trendingMovieCount movies and the first liveNowCount channels,
    // through the language filter.
    QCoro::Task<> loadFromDatabase();
    // The account of the catalog source; a failure shows only while there are no rows.
    QCoro::Task<> probeAccount();
    // The refresh button: ignored while one runs; "Playlist refreshed." only when everything was written. An
    // unexpected failure is rethrown after the refreshing state has ended (the button's spawn logs it).
    QCoro::Task<> refreshNow();

Q_SIGNALS:
    // state() changed.
    void stateChanged();
    // A short message for the user (a snackbar) about the source in force.
    void messageShown(const QString& text, std::chrono::milliseconds duration);
    // The start has shown the catalog or its failure: the screen that asked for it may put its focus back.
    void startFinished();
    // A full synchronisation has ended (written whole, in part or not at all) and the state has its rows again:
    // whatever is kept derived from the tables may be made again now, off the event loop.
    void synchronised();
    // The rows that readAhead read have arrived, before the start takes them: what showing them needs (their
    // pictures) may be made meanwhile. The start shows them only when the stream tables have not changed since.
    void rowsReadAhead(const SeriesList& series, const MovieList& movies, const LiveChannelList& channels);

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

    // The work of the public tasks for the source with the id given, which stops once that is no longer in force.
    QCoro::Task<bool> runFull(quint64 sourceId);
    QCoro::Task<> loadFromDatabase(quint64 sourceId);
    // The rows the home shows from a filled catalog.
    struct StoredRows
    {
        bool filled = false;
        SeriesList series;
        MovieList movies;
        LiveChannelList channels;
    };
    // Reads issued ahead of the start, in the order the start issues them, and the stream tables' generation then.
    struct ReadAhead
    {
        quint64 generation = 0;
        QCoro::Task<bool> filled;
        QCoro::Task<SeriesList> series;
        QCoro::Task<MovieList> movies;
        QCoro::Task<LiveChannelList> channels;
    };
    // The three lists of a read-ahead as they arrive, until the last one is told.
    struct ReadAheadArrivals
    {
        SeriesList series;
        MovieList movies;
        LiveChannelList channels;
        int arrived = 0;
    };
    // Passes on what reading gives, after putting it into arrivals (told by rowsReadAhead once all three are in).
    template <typename List>
    QCoro::Task<List> noteArrival(
        QCoro::Task<List> reading, List ReadAheadArrivals::*slot, std::shared_ptr<ReadAheadArrivals> arrivals);
    // What readAhead read, once it has all arrived; none when nothing was read ahead, a read failed or the stream
    // tables changed since.
    QCoro::Task<std::optional<StoredRows>> takeReadAhead();
    void showStoredRows(quint64 sourceId, StoredRows rows);
    QCoro::Task<> refreshIfStale(quint64 sourceId);
    QCoro::Task<> probeAccount(quint64 sourceId);
    QCoro::Task<TaskResult> syncTable(Table table, std::shared_ptr<PlaylistClient> client, quint64 sourceId);
    // Builds one table's batch off the event loop and writes it; false when the source was replaced meanwhile
    // (nothing written) or this sync is gone.
    QCoro::Task<bool> writeTable(std::function<CatalogBatch()> build, quint64 sourceId);
    // Fetches a stream list through fetch and writes it into the table tableName run by run as it is read (build
    // makes a run's rows); returns its first keep records for the state, or none when the source was replaced
    // meanwhile (nothing written) or this sync is gone. Throws the fetch's or the write's failure, with nothing
    // written.
    template <typename Record>
    QCoro::Task<std::optional<QList<Record>>> writeStreamed(std::shared_ptr<PlaylistClient> client,
        QCoro::Task<> (PlaylistClient::*fetch)(RecordPieces<Record>), QString tableName,
        CatalogBatch (*build)(const QList<Record>& records), int keep, quint64 sourceId);
    bool isInForce(quint64 sourceId) const { return sourceId == m_sourceId; }
    // Applies change to the state and publishes it, only while the source with that id is in force.
    template <typename Change> void change(quint64 sourceId, Change change);
    void reportSyncFailure(quint64 sourceId, std::exception_ptr error);
    void reportAccountFailure(quint64 sourceId, std::exception_ptr error);
    void finishLoading(quint64 sourceId);

    Services m_services;
    CatalogSyncSource m_source;
    quint64 m_sourceId = 0;
    CatalogSyncState m_state;
    // Full synchronisations of the source in force under way (the background refresh may run past the start).
    int m_runningSyncs = 0;
    std::unique_ptr<ReadAhead> m_readAhead;
};
