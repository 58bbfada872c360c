/*
 * Fills the catalog tables from a playlist source and keeps the state shown for it. start puts
 * stored rows on show and refreshes them in the background when they are old, or runs a full
 * synchronisation when there are none; runFull starts one task per table and sums up their
 * outcomes. Each task carries the source number it began with and asks after its waits whether
 * that number is still in force, so work for a replaced source leaves the new state alone. Tasks
 * edit the state through change(), which makes that check and emits stateChanged.
 */
#include "core/catalog/sync/CatalogSync.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogTables.h"
#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "core/records/CatalogLanguageFilter.h"
#include "core/sources/PlaylistClient.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/OffLoop.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "platform/process/MemoryRelease.h"

#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>

#include <mutex>
#include <utility>

const QString CatalogSync::checkingText = QStringLiteral("Checking playlist URL...");
const QString CatalogSync::loadingText = QStringLiteral("Loading catalog…");
const QString CatalogSync::refreshingText = QStringLiteral("Refreshing playlist…");
const QString CatalogSync::refreshedText = QStringLiteral("Playlist refreshed.");
const QString CatalogSync::syncFailurePrefix = QStringLiteral("Catalog sync failed");
const QString CatalogSync::accountFailurePrefix = QStringLiteral("Account check failed");

namespace {

// A stream list's way into its table while the list is read: each run of records becomes a piece of rows on the
// pool (the cleaned names are the costly part of a row) and goes to the table's stream under its number in the
// list, so pieces made side by side are still written in order. The rows fill a new table that takes the old one's
// place (with its indexes made from the finished rows) after the last piece, in the same transaction. Keeps the
// first records for the state. Runs are handed in on the reading thread; finish and first are called on the event loop
// once the list is read.
template <typename Record> class TablePieces
{
public:
    using Build = CatalogBatch (*)(const QList<Record>& records);

    TablePieces(std::shared_ptr<CatalogBatchStream> stream, QString table, Build build, qsizetype keep)
        : m_stream(std::move(stream))
        , m_table(std::move(table))
        , m_build(build)
        , m_keep(keep)
    {
    }

    // The callbacks share ownership of the table, so it lives as long as the reader may still call
    // them.
    static RecordPieces<Record> handOut(const std::shared_ptr<TablePieces>& table)
    {
        RecordPieces<Record> pieces;
        pieces.add = [table](QList<Record> records) { table->add(std::move(records)); };
        pieces.restart = [table] { table->restart(); };
        return pieces;
    }

    // The list is read: the table holds what was handed in (nothing, when nothing was) once the stream commits.
    void finish()
    {
        qsizetype count = 0;
        {
            std::lock_guard lock(m_mutex);
            // Still set when no run arrived, or none since a restart. The empty call then begins a
            // new table, so that endRefill has one to put in place and an empty list empties the
            // table.
            if (m_replacing)
                submitRows(QList<Record>());
            submit([table = m_table] { return CatalogTables::endRefill(table); });
            // Taken under the lock after the closing piece is numbered, so the stream is told the
            // full number of pieces, the begin and end pieces included.
            count = m_count;
        }
        m_stream->finish(count);
    }

    QList<Record> first() const
    {
        std::lock_guard lock(m_mutex);
        return m_first;
    }

private:
    void add(QList<Record> records)
    {
        // Once the stream has stopped, the rest of the list is read without making rows from it.
        if (m_stream->isStopped())
            return;
        std::lock_guard lock(m_mutex);
        // Copies just what is still wanted, before the records are moved away below: with 10 to
        // keep and 7 held, a run of 5 gives 3.
        if (m_first.size() < m_keep)
            m_first.append(records.first(qMin(records.size(), m_keep - m_first.size())));
        // An empty run has nothing to write, but as the first run it still begins the new table.
        if (records.isEmpty() && !m_replacing)
            return;
        submitRows(std::move(records));
    }

    void restart()
    {
        // The records kept from the broken-off reading would otherwise stand before those of the
        // new one. The table itself is begun again only with the next run, or in finish.
        std::lock_guard lock(m_mutex);
        m_first.clear();
        m_replacing = true;
    }

    // Called with m_mutex held.
    void submitRows(QList<Record> records)
    {
        // The first piece, or the first after the list started again, begins the new table afresh.
        if (std::exchange(m_replacing, false))
            submit([table = m_table] { return CatalogTables::beginRefill(table); });
        if (!records.isEmpty())
            submit([build = m_build, records = std::move(records)] { return build(records); });
    }

    // The next piece, made on the pool. Called with m_mutex held.
    template <typename Make> void submit(Make make)
    {
        // The number is taken here, under the lock, and not on the pool, where tasks may run in
        // any order. The task holds the stream but not this object, so it may outlast it.
        auto run = [stream = m_stream, make = std::move(make), index = m_count++] {
            try {
                if (!stream->isStopped())
                    stream->add(index, make());
            } catch (...) {
                // An exception must not leave a pool task. It goes to the stream instead, where
                // the coroutine waiting for the write can meet it.
                stream->abort(std::current_exception());
            }
        };
        QThreadPool::globalInstance()->start(std::move(run));
    }

    const std::shared_ptr<CatalogBatchStream> m_stream;
    const QString m_table;
    // Called on pool threads without the lock, several at a time, so it must not rely on shared
    // state that changes.
    const Build m_build;
    const qsizetype m_keep;
    mutable std::mutex m_mutex;
    QList<Record> m_first;
    // The next piece's number. A restart does not set it back, since the stream has seen the
    // earlier numbers. Runs A and B, a restart and run C give: begin 0, A 1, B 2, begin 3, C 4,
    // end 5, and finish reports 6.
    qsizetype m_count = 0;
    bool m_replacing = true; // the next piece starts the new table
};

template <typename Record, typename NameOf> QList<Record> firstKept(QList<Record> records, NameOf nameOf)
{
    return CatalogLanguageFilter::keepOnly(records, nameOf);
}

} // namespace

CatalogSync::CatalogSync(Services services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
}

CatalogSync::~CatalogSync() = default;

// Empties the state without a signal; a caller that needs the screen to follow has to emit
// stateChanged, as clearSource does. The new number is what makes tasks of the earlier source stop
// at their next check.
quint64 CatalogSync::setSource(CatalogSyncSource source)
{
    m_source = std::move(source);
    m_state = CatalogSyncState();
    m_runningSyncs = 0;
    return ++m_sourceId;
}

void CatalogSync::clearSource()
{
    setSource(CatalogSyncSource());
    Q_EMIT stateChanged();
}

// Recognises the status by searching the error's text, so it depends on the wording "HTTP 403" and
// "HTTP 401" in the exceptions that reach it. Other errors are shown with their own text.
QString CatalogSync::failureText(const QString& prefix, const QString& errorText)
{
    if (errorText.contains(QLatin1String("HTTP 403")))
        return prefix + QStringLiteral(": HTTP 403. Provider rejected this URL or connection.");
    if (errorText.contains(QLatin1String("HTTP 401")))
        return prefix + QStringLiteral(": HTTP 401. Username or password was rejected.");
    return prefix + QStringLiteral(": ") + errorText;
}

QString CatalogSync::errorText(std::exception_ptr error)
{
    return QStringLiteral("Exception: ") + AppException::messageOf(error);
}

// Keeps the first two characters, so "martin" gives "ma***". An empty name stays empty, which lets
// the log tell a missing name from a hidden one.
QString CatalogSync::maskedUsername(const QString& username)
{
    if (username.isEmpty())
        return QString();
    return username.left(2) + QStringLiteral("***");
}

QString CatalogSync::playlistLogLine(const QString& name, const PlaylistConfig& config)
{
    return QStringLiteral("active=\"") + name + QStringLiteral("\" server=") + redactCredentials(config.server)
        + QStringLiteral(" user=") + maskedUsername(config.username);
}

// For a source no longer in force neither the edit nor the signal happens. Each call emits once,
// so fields that belong together should be set in one call, or listeners see a half-made state.
template <typename Change> void CatalogSync::change(quint64 sourceId, Change change)
{
    if (!isInForce(sourceId))
        return;
    change(m_state);
    Q_EMIT stateChanged();
}

void CatalogSync::reportSyncFailure(quint64 sourceId, std::exception_ptr error)
{
    const QString text = failureText(syncFailurePrefix, errorText(error));
    change(sourceId, [&text](CatalogSyncState& state) {
        state.statusText = text;
        state.statusIsError = true;
        // finishLoading reads this flag and then leaves the text in place, even with rows on the
        // screen.
        state.syncFailed = true;
    });
}

// Leaves syncFailed alone, unlike a synchronisation failure, so finishLoading may clear this text
// once there are rows.
void CatalogSync::reportAccountFailure(quint64 sourceId, std::exception_ptr error)
{
    const QString text = failureText(accountFailurePrefix, errorText(error));
    change(sourceId, [&text](CatalogSyncState& state) {
        state.statusText = text;
        state.statusIsError = true;
    });
}

void CatalogSync::finishLoading(quint64 sourceId)
{
    // start launches refreshIfStale just before it comes here, so a run may already be under way
    // and own the status text.
    const bool syncing = m_runningSyncs > 0;
    change(sourceId, [syncing](CatalogSyncState& state) {
        state.loading = false;
        // Rows on the screen make an earlier account failure moot; a failed synchronisation stays readable until
        // the next one, and a background synchronisation keeps "Loading catalog…" until it ends.
        if (state.hasRows() && !state.syncFailed && !syncing) {
            state.statusText.clear();
            state.statusIsError = false;
        }
    });
}

// Brings the catalog on show for the source in force. Stored rows come from the read-ahead when
// that is still good, else from fresh reads; without stored rows the full synchronisation is
// awaited here.
QCoro::Task<> CatalogSync::start()
{
    QPointer self(this);
    const quint64 sourceId = m_sourceId;
    AppLog::log(QStringLiteral("playlist"), playlistLogLine(m_source.playlistName, m_source.config));
    change(sourceId, [](CatalogSyncState& state) {
        state.loading = true;
        state.statusText = checkingText;
        state.statusIsError = false;
        state.syncFailed = false;
    });
    // Not awaited, so a slow account answer does not hold up the rows.
    spawn(probeAccount(sourceId), QStringLiteral("catalog-sync"));

    std::exception_ptr failure;
    bool ranFull = false;
    try {
        // Read ahead while the window was being made: on a filled catalog the rows are there for its first frame.
        std::optional<StoredRows> stored = co_await takeReadAhead();
        if (!self || !isInForce(sourceId))
            co_return;
        // Three cases: a read-ahead that found rows, one that found the tables empty, which goes
        // straight to a full run, and no usable read-ahead, for which the rows are counted now.
        bool hasRows = stored && stored->filled;
        if (!stored)
            hasRows = co_await m_services.database.countRows();
        if (!self || !isInForce(sourceId))
            co_return;
        if (hasRows) {
            if (stored)
                showStoredRows(sourceId, std::move(*stored));
            else
                co_await loadFromDatabase(sourceId);
            if (!self)
                co_return;
            // Left to run by itself, so that startFinished does not wait for the provider when
            // there are rows to show.
            spawn(refreshIfStale(sourceId), QStringLiteral("catalog-sync"));
        } else {
            const bool complete = co_await runFull(sourceId);
            Q_UNUSED(complete); // a failure is in the status already
            ranFull = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isInForce(sourceId))
        co_return;
    // Has to come before finishLoading, which would otherwise clear the status as if nothing had
    // failed.
    if (failure)
        reportSyncFailure(sourceId, failure);
    finishLoading(sourceId);
    Q_EMIT startFinished();
    // Emitted here only when the full run was part of the start, whether or not it succeeded. A
    // background refresh emits its own signal when it ends.
    if (ranFull)
        Q_EMIT synchronised();
}

QCoro::Task<bool> CatalogSync::runFull()
{
    return runFull(m_sourceId);
}

// Gives true only when every table was written and the time of the synchronisation was stored.
// Failures of the lists do not come out as exceptions: they are put in the status and give false.
QCoro::Task<bool> CatalogSync::runFull(quint64 sourceId)
{
    QPointer self(this);
    if (!isInForce(sourceId))
        co_return false;
    ++m_runningSyncs;
    // Runs on each way out. setSource has set the count to zero for a new source, so a run of the
    // old one must not subtract: with one new run going, the count would fall to 0 and
    // finishLoading would take it for ended.
    auto ended = qScopeGuard([self, sourceId] {
        if (self && self->isInForce(sourceId))
            --self->m_runningSyncs;
    });
    change(sourceId, [](CatalogSyncState& state) {
        state.statusText = loadingText;
        state.statusIsError = false;
        state.syncFailed = false;
    });
    // A copy of the pointer keeps this client alive for the whole run, even if setSource replaces
    // it meanwhile.
    const std::shared_ptr<PlaylistClient> client = m_source.client;
    if (!client) {
        reportSyncFailure(sourceId, std::make_exception_ptr(AppException(QStringLiteral("No catalog source"))));
        co_return false;
    }

    // All six start now and run together; each catches its own failure.
    auto liveCategories = syncTable(Table::liveCategories, client, sourceId);
    auto live = syncTable(Table::live, client, sourceId);
    auto vodCategories = syncTable(Table::vodCategories, client, sourceId);
    auto movies = syncTable(Table::movies, client, sourceId);
    auto seriesCategories = syncTable(Table::seriesCategories, client, sourceId);
    auto series = syncTable(Table::series, client, sourceId);
    // The tasks are already running, so awaiting them in turn takes as long as the slowest. All
    // are awaited before any result is judged; none is left behind by another's failure.
    const TaskResult liveCategoriesResult = co_await std::move(liveCategories);
    const TaskResult liveResult = co_await std::move(live);
    const TaskResult vodCategoriesResult = co_await std::move(vodCategories);
    const TaskResult moviesResult = co_await std::move(movies);
    const TaskResult seriesCategoriesResult = co_await std::move(seriesCategories);
    const TaskResult seriesResult = co_await std::move(series);
    const TaskResult results[]
        = { liveCategoriesResult, liveResult, vodCategoriesResult, moviesResult, seriesCategoriesResult, seriesResult };
    // The texts, lists and batches of the six are released by now; without this the process would keep its peak
    // size for the rest of the session.
    auto giveBack = [] { returnFreedMemoryToSystem(); };
    // Started before the check on self, since it uses no member and is wanted even when this
    // object is gone.
    spawn(runOffLoop(std::move(giveBack)), QStringLiteral("memory"));
    if (!self)
        co_return false;

    std::exception_ptr firstFailure;
    bool stopped = false;
    for (const TaskResult& result : results) {
        // First in the order of the array, not in time: if live categories and series both fail,
        // the status shows the live categories' error.
        if (result.outcome == TaskOutcome::failed && !firstFailure)
            firstFailure = result.error;
        stopped = stopped || result.outcome == TaskOutcome::stopped;
    }
    if (stopped || !isInForce(sourceId))
        co_return false; // the source was replaced: the work for its successor reports on the catalog
    if (firstFailure) {
        // The time stays as it was, so the next start tries again.
        reportSyncFailure(sourceId, firstFailure);
        co_return false;
    }
    try {
        // refreshIfStale measures the catalog's age from this time. If storing it fails, the run
        // counts as failed although the tables are written.
        m_services.preferences.setInt(PreferenceKeys::lastSyncTimestamp.key(), m_services.clock.nowMs());
    } catch (...) {
        reportSyncFailure(sourceId, std::current_exception());
        co_return false;
    }
    co_return true;
}

// Builds a batch off the event loop and then writes it. False means that the source was replaced
// before the write, or that this object is gone; errors from building and writing come out as
// exceptions.
QCoro::Task<bool> CatalogSync::writeTable(std::function<CatalogBatch()> build, quint64 sourceId)
{
    QPointer self(this);
    // Taken as a local before the first wait, so the write does not have to reach it through this
    // object.
    CatalogDatabase& database = m_services.database;
    if (!isInForce(sourceId))
        co_return false;
    QCoro::Task<CatalogBatch> building = runOffLoop(std::move(build));
    CatalogBatch batch = co_await std::move(building);
    if (!self || !self->isInForce(sourceId))
        co_return false;
    QCoro::Task<> writing = database.runBatch(std::move(batch));
    co_await std::move(writing);
    co_return bool(self);
}

// Reads a list and writes its table at the same time. The client pushes runs of records into the
// table's pieces while it reads; when the reading ends, finish adds the closing piece and
// written() is awaited for the outcome. Gives the first records, or nothing when the source was
// replaced or this object is gone; failures are thrown.
template <typename Record>
QCoro::Task<std::optional<QList<Record>>> CatalogSync::writeStreamed(std::shared_ptr<PlaylistClient> client,
    QCoro::Task<> (PlaylistClient::*fetch)(RecordPieces<Record>), QString tableName,
    CatalogBatch (*build)(const QList<Record>& records), int keep, quint64 sourceId)
{
    QPointer self(this);
    const std::shared_ptr<CatalogBatchStream> stream = m_services.database.openBatchStream();
    // Whatever ends this before the commit is asked for (a failed list, a replaced source, this sync gone) rolls
    // back what was written of the list.
    auto rollBack = qScopeGuard([stream] { stream->abort(); });
    const auto table = std::make_shared<TablePieces<Record>>(stream, std::move(tableName), build, keep);
    QCoro::Task<> fetching = (client.get()->*fetch)(TablePieces<Record>::handOut(table));
    co_await std::move(fetching);
    // Comes before the check below, so it is also done for a client whose source was replaced.
    client->forgetStreamLists();
    if (!self || !self->isInForce(sourceId))
        co_return std::nullopt;
    table->finish();
    QCoro::Task<> writing = stream->written();
    co_await std::move(writing);
    // Only now, with the write reported as done, is there nothing left to roll back. Dismissing it
    // earlier would leave the stream open on an exception.
    rollBack.dismiss();
    if (!self)
        co_return std::nullopt;
    co_return table->first();
}

// Synchronises one table and returns every failure as a value, which lets runFull await the tasks
// one after another without a throw cutting it short. Category lists are fetched whole and written
// as one batch; live, movies and series go through writeStreamed, and their first records go into
// the state.
QCoro::Task<CatalogSync::TaskResult> CatalogSync::syncTable(
    Table table, std::shared_ptr<PlaylistClient> client, quint64 sourceId)
{
    const TaskResult stopped { TaskOutcome::stopped, {} };
    try {
        switch (table) {
        case Table::liveCategories:
        case Table::vodCategories:
        case Table::seriesCategories: {
            // The three category lists go through the same batch function, and this text tells it
            // which of them it is given.
            const QString type = table == Table::liveCategories ? QStringLiteral("live")
                : table == Table::vodCategories                 ? QStringLiteral("vod")
                                                                : QStringLiteral("series");
            QCoro::Task<CategoryList> fetching = table == Table::liveCategories ? client->getLiveCategories(true)
                : table == Table::vodCategories                                 ? client->getVodCategories(true)
                                                                                : client->getSeriesCategories(true);
            const CategoryList categories = co_await std::move(fetching);
            QCoro::Task<bool> writing
                = writeTable([categories, type] { return CatalogTables::categoryBatch(categories, type); }, sourceId);
            const bool written = co_await std::move(writing);
            if (!written)
                co_return stopped;
            break;
        }
        case Table::live: {
            QCoro::Task<std::optional<LiveChannelList>> writing
                = writeStreamed<LiveChannel>(client, &PlaylistClient::streamLiveStreams, QStringLiteral("live"),
                    &CatalogTables::livePiece, liveNowCount, sourceId);
            const std::optional<LiveChannelList> first = co_await std::move(writing);
            if (!first)
                co_return stopped;
            // Reached only after the write has finished, so the state does not show channels from
            // a list that was rolled back.
            change(sourceId, [&first](CatalogSyncState& state) { state.liveNow = *first; });
            break;
        }
        case Table::movies: {
            QCoro::Task<std::optional<MovieList>> writing
                = writeStreamed<Movie>(client, &PlaylistClient::streamVodStreams, QStringLiteral("movies"),
                    &CatalogTables::moviePiece, trendingMovieCount, sourceId);
            const std::optional<MovieList> first = co_await std::move(writing);
            if (!first)
                co_return stopped;
            change(sourceId, [&first](CatalogSyncState& state) { state.trendingMovies = *first; });
            break;
        }
        case Table::series: {
            QCoro::Task<std::optional<SeriesList>> writing
                = writeStreamed<Series>(client, &PlaylistClient::streamSeries, QStringLiteral("series"),
                    &CatalogTables::seriesPiece, popularSeriesCount, sourceId);
            const std::optional<SeriesList> first = co_await std::move(writing);
            if (!first)
                co_return stopped;
            change(sourceId, [&first](CatalogSyncState& state) { state.popularSeries = *first; });
            break;
        }
        }
    } catch (...) {
        // One failing list never stops the others; its table keeps its old rows.
        co_return TaskResult { TaskOutcome::failed, std::current_exception() };
    }
    co_return TaskResult {};
}

QCoro::Task<> CatalogSync::loadFromDatabase()
{
    return loadFromDatabase(m_sourceId);
}

// Starts the count and the three reads without awaiting them, and parks them for start to collect
// through takeReadAhead.
void CatalogSync::readAhead()
{
    CatalogDatabase& database = m_services.database;
    auto ahead = std::make_unique<ReadAhead>();
    // Noted before the reads are started. Noted afterwards, a change that came in between would
    // already be part of the number, and old rows would pass as current.
    ahead->generation = database.nameTablesGeneration();
    ahead->filled = database.countRows();
    auto arrivals = std::make_shared<ReadAheadArrivals>();
    ahead->series
        = noteArrival(CatalogTables::newestSeries(database, popularSeriesCount), &ReadAheadArrivals::series, arrivals);
    ahead->movies
        = noteArrival(CatalogTables::newestMovies(database, trendingMovieCount), &ReadAheadArrivals::movies, arrivals);
    ahead->channels
        = noteArrival(CatalogTables::firstChannels(database, liveNowCount), &ReadAheadArrivals::channels, arrivals);
    m_readAhead = std::move(ahead);
}

// Passes a read through unchanged while keeping a copy of its list. Whichever of the three arrives
// last emits rowsReadAhead with all of them, so the rows can be used before start asks for them.
template <typename List>
QCoro::Task<List> CatalogSync::noteArrival(
    QCoro::Task<List> reading, List ReadAheadArrivals::*slot, std::shared_ptr<ReadAheadArrivals> arrivals)
{
    QPointer self(this);
    // A failed read throws here, before the count, so the three never come together and no signal
    // is sent; takeReadAhead meets the same exception.
    List list = co_await std::move(reading);
    (*arrivals).*slot = list;
    if (++arrivals->arrived == 3 && self)
        Q_EMIT self->rowsReadAhead(arrivals->series, arrivals->movies, arrivals->channels);
    co_return list;
}

QCoro::Task<std::optional<CatalogSync::StoredRows>> CatalogSync::takeReadAhead()
{
    // Moved out, so one read-ahead serves one start; a second call finds nothing and the caller
    // reads for itself.
    std::unique_ptr<ReadAhead> ahead = std::move(m_readAhead);
    if (!ahead)
        co_return std::nullopt;
    QPointer self(this);
    // Each one awaited, whatever became of the others: none is left running unheard.
    StoredRows rows;
    // One failed part spoils the whole answer, since a missing list could not be told from an
    // empty table.
    bool whole = true;
    try {
        rows.filled = co_await std::move(ahead->filled);
    } catch (...) {
        whole = false;
    }
    try {
        SeriesList read = co_await std::move(ahead->series);
        rows.series = std::move(read);
    } catch (...) {
        whole = false;
    }
    try {
        MovieList read = co_await std::move(ahead->movies);
        rows.movies = std::move(read);
    } catch (...) {
        whole = false;
    }
    try {
        LiveChannelList read = co_await std::move(ahead->channels);
        rows.channels = std::move(read);
    } catch (...) {
        whole = false;
    }
    // A statement run since that may have changed live, movies or series moved the generation: the answers are
    // read again. A failure is met again by the start's own reads, which report it as they always do.
    if (!self || !whole || ahead->generation != m_services.database.nameTablesGeneration())
        co_return std::nullopt;
    co_return rows;
}

QCoro::Task<> CatalogSync::loadFromDatabase(quint64 sourceId)
{
    QPointer self(this);
    CatalogDatabase& database = m_services.database;
    // All three reads are started before the first is awaited, so they need not wait for one
    // another.
    auto seriesReading = CatalogTables::newestSeries(database, popularSeriesCount);
    auto movieReading = CatalogTables::newestMovies(database, trendingMovieCount);
    auto liveReading = CatalogTables::firstChannels(database, liveNowCount);

    // A failing read is dropped like a failing list: the state keeps what it holds.
    SeriesList series;
    MovieList movies;
    LiveChannelList channels;
    try {
        SeriesList read = co_await std::move(seriesReading);
        series = std::move(read);
    } catch (...) {
    }
    try {
        MovieList read = co_await std::move(movieReading);
        movies = std::move(read);
    } catch (...) {
    }
    try {
        LiveChannelList read = co_await std::move(liveReading);
        channels = std::move(read);
    } catch (...) {
    }
    if (!self || !isInForce(sourceId))
        co_return;
    showStoredRows(sourceId, StoredRows { true, std::move(series), std::move(movies), std::move(channels) });
}

// Puts stored rows into the state through the language filter. The filter works on rows already
// limited by the reads, so what it drops is not made up from further rows. A list that ends up
// empty leaves the state's earlier one standing.
void CatalogSync::showStoredRows(quint64 sourceId, StoredRows rows)
{
    const SeriesList series = firstKept(std::move(rows.series), [](const Series& item) { return item.name; });
    const MovieList movies = firstKept(std::move(rows.movies), [](const Movie& item) { return item.name; });
    const LiveChannelList channels
        = firstKept(std::move(rows.channels), [](const LiveChannel& item) { return item.name; });
    change(sourceId, [&](CatalogSyncState& state) {
        if (!series.isEmpty())
            state.popularSeries = series;
        if (!movies.isEmpty())
            state.trendingMovies = movies;
        if (!channels.isEmpty())
            state.liveNow = channels;
    });
}

QCoro::Task<> CatalogSync::refreshIfStale()
{
    return refreshIfStale(m_sourceId);
}

// Runs a full synchronisation when the last complete one is at least staleAfterMs old, then shows
// the tables' rows. It leaves the loading and refreshing flags alone.
QCoro::Task<> CatalogSync::refreshIfStale(quint64 sourceId)
{
    QPointer self(this);
    try {
        // Without a stored time the age is counted from zero, that is, the whole of the clock's
        // value.
        const qint64 last = m_services.preferences.getInt(PreferenceKeys::lastSyncTimestamp.key()).value_or(0);
        if (m_services.clock.nowMs() - last < staleAfterMs || !isInForce(sourceId))
            co_return;
        if (const std::shared_ptr<PlaylistClient> client = m_source.client)
            client->clearCaches();
        const bool complete = co_await runFull(sourceId);
        if (!self || !isInForce(sourceId))
            co_return;
        // Done after a failed run too: each list is written by itself, so some tables may hold new
        // rows while others kept their old ones.
        co_await loadFromDatabase(sourceId);
        if (!self || !isInForce(sourceId))
            co_return;
        Q_EMIT synchronised();
        // After a failed run the status holds the reason and must stay; it is cleared only after a
        // complete one.
        if (!complete)
            co_return;
        change(sourceId, [](CatalogSyncState& state) { state.statusText.clear(); });
    } catch (...) {
        // A background refresh has no one to tell; the rows already shown stay.
    }
}

// The refresh asked for by hand: it runs whatever the catalog's age and reports its end with a
// message. Lists that fail show in the status; an exception from elsewhere in the refresh is
// passed on to the caller once the state is tidy.
QCoro::Task<> CatalogSync::refreshNow()
{
    QPointer self(this);
    const quint64 sourceId = m_sourceId;
    // A second call during a refresh returns at once and waits for nothing. setSource makes a new
    // state, so a refresh of an earlier source does not block one of its successor.
    if (m_state.refreshing)
        co_return;
    change(sourceId, [](CatalogSyncState& state) {
        state.refreshing = true;
        state.statusText = refreshingText;
        state.statusIsError = false;
        state.syncFailed = false;
    });
    std::exception_ptr failure;
    try {
        if (const std::shared_ptr<PlaylistClient> client = m_source.client)
            client->clearCaches();
        const bool complete = co_await runFull(sourceId);
        if (self) {
            co_await loadFromDatabase(sourceId);
            if (self && complete && isInForce(sourceId)) {
                change(sourceId, [](CatalogSyncState& state) { state.statusText.clear(); });
                Q_EMIT messageShown(refreshedText, std::chrono::seconds(4));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (isInForce(sourceId)) {
        // Cleared before the failure is thrown again; left set, it would turn every later refresh
        // of this source away.
        change(sourceId, [](CatalogSyncState& state) { state.refreshing = false; });
        Q_EMIT synchronised();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> CatalogSync::probeAccount()
{
    return probeAccount(m_sourceId);
}

// Fetches the account details for the state. A success that comes too late for its source is
// dropped by change(); a failure is shown only while there are no rows, so it does not cover a
// catalog that can be used.
QCoro::Task<> CatalogSync::probeAccount(quint64 sourceId)
{
    QPointer self(this);
    const std::shared_ptr<PlaylistClient> client = m_source.client;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing client is reported in the same way as a failed
        // request.
        if (!client)
            throw AppException(QStringLiteral("No catalog source"));
        AccountInfo account = co_await client->getAccountInfo();
        if (!self)
            co_return;
        change(sourceId, [&account](CatalogSyncState& state) { state.account = std::move(account); });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isInForce(sourceId) || m_state.hasRows())
        co_return;
    reportAccountFailure(sourceId, failure);
}
