/*
 * Brings the playlist's six lists into the catalog database and shows their first rows on the
 * home. start shows stored rows if there are some and leaves a refresh to the background; with an
 * empty catalog it waits for runFull. runFull starts six syncTable tasks, each fetching a list,
 * writing it through writeTable and, for the three stream lists, showing its first records. The
 * coroutines share the host's state, changed mostly through change, and the count of running
 * synchronisations. After a wait, a QPointer must be tested before a member is touched.
 */
#include "core/catalog/CatalogSync.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogTables.h"
#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "core/records/CatalogLanguageFilter.h"
#include "core/sources/PlaylistClient.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/MemoryRelease.h"
#include "platform/OffLoop.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"

#include <QPointer>
#include <QScopeGuard>

const QString CatalogSync::checkingText = QStringLiteral("Checking playlist URL...");
const QString CatalogSync::loadingText = QStringLiteral("Loading catalog…");
const QString CatalogSync::refreshingText = QStringLiteral("Refreshing playlist…");
const QString CatalogSync::refreshedText = QStringLiteral("Playlist refreshed.");
const QString CatalogSync::syncFailurePrefix = QStringLiteral("Catalog sync failed");
const QString CatalogSync::accountFailurePrefix = QStringLiteral("Account check failed");

namespace {

// Frees a list of records on the thread pool: a hundred thousand of them take longer than a frame to free. Awaited,
// so that the memory is back in the allocator before the sync hands it to the system.
template <typename Record> QCoro::Task<> release(QList<Record> records)
{
    // The list is moved into a local of the closure, so its records are freed while the closure
    // runs on the pool, not later when the closure itself is destroyed. mutable is needed to move
    // out of the capture.
    auto drop = [records = std::move(records)]() mutable { QList<Record> dropped = std::move(records); };
    QCoro::Task<> dropping = runOffLoop(std::move(drop));
    co_await std::move(dropping);
}

// Filters what was already read, after the SQL limit: of 50 movies read with 12 filtered out, 38
// are shown, and no further rows are fetched to fill the gap.
template <typename Record, typename NameOf> QList<Record> firstKept(QList<Record> records, NameOf nameOf)
{
    return CatalogLanguageFilter::keepOnly(records, nameOf);
}

} // namespace

CatalogSync::CatalogSync(CatalogSyncHost& host, Services services, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_services(services)
{
}

CatalogSync::~CatalogSync() = default;

// The status is recognised by its text, so the wording "HTTP 403" or "HTTP 401" in the client's
// errors matters here. With the prefix "Catalog sync failed", an error "Exception: HTTP 500" gives
// "Catalog sync failed: Exception: HTTP 500", while a 401 drops the original text for the fixed
// sentence.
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

// "alice" becomes "al***". The number of stars is fixed, so the masked form does not tell how long
// the name is.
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

// The callable runs before this returns, so callers may capture their locals by reference. Fields
// set in one call show up together, in a single rebuild. While the host is detached the callable
// is not run at all.
template <typename Change> void CatalogSync::change(Change change)
{
    if (!m_host.isAttached())
        return;
    change(m_host.syncState());
    m_host.rebuild();
}

// Asks about the source, not about the screen: a home that is closed while its source is still in
// force goes on filling the tables.
bool CatalogSync::mayWrite() const
{
    return m_host.isSourceCurrent();
}

// syncFailed is what makes finishLoading leave this text standing even when rows are shown.
void CatalogSync::reportSyncFailure(std::exception_ptr error)
{
    const QString text = failureText(syncFailurePrefix, errorText(error));
    change([&text](CatalogSyncState& state) {
        state.statusText = text;
        state.statusIsError = true;
        state.syncFailed = true;
    });
}

// Leaves syncFailed as it is, so finishLoading may clear this text once the home has rows.
void CatalogSync::reportAccountFailure(std::exception_ptr error)
{
    const QString text = failureText(accountFailurePrefix, errorText(error));
    change([&text](CatalogSyncState& state) {
        state.statusText = text;
        state.statusIsError = true;
    });
}

void CatalogSync::finishLoading()
{
    // A runFull awaited by start has already lowered the count when start gets here. What is still
    // counted is a synchronisation running beside it, such as the one from refreshIfStale.
    const bool syncing = m_runningSyncs > 0;
    change([syncing](CatalogSyncState& state) {
        state.loading = false;
        // Rows on the screen make an earlier account failure moot; a failed synchronisation stays readable until
        // the next one, and a background synchronisation keeps "Loading catalog…" until it ends.
        if (state.hasRows() && !state.syncFailed && !syncing) {
            state.statusText.clear();
            state.statusIsError = false;
        }
    });
}

QCoro::Task<> CatalogSync::start()
{
    // Becomes null when this object is destroyed during a wait. The coroutine itself goes on, so
    // each member access after a co_await needs the test first.
    QPointer self(this);
    AppLog::log(QStringLiteral("playlist"), playlistLogLine(m_host.playlistName(), m_host.playlistConfig()));
    change([](CatalogSyncState& state) {
        state.loading = true;
        state.statusText = checkingText;
        state.statusIsError = false;
        state.syncFailed = false;
    });
    // Not awaited, so a slow account answer does not hold back the rows. It is spawned after the
    // change above, or checkingText could overwrite a failure reported at once.
    spawn(probeAccount(), QStringLiteral("catalog-sync"));

    std::exception_ptr failure;
    try {
        const bool hasRows = co_await m_services.database.countRows();
        if (!self)
            co_return;
        if (hasRows) {
            co_await loadFromDatabase();
            if (!self)
                co_return;
            // Spawned once the stored rows are on the home. A task runs up to its first wait
            // straight away, so if the catalog is stale, runFull has raised the count before
            // finishLoading reads it below.
            spawn(refreshIfStale(), QStringLiteral("catalog-sync"));
        } else {
            // No loadFromDatabase is needed after this: syncTable puts the first records of each
            // stream list into the home's state itself.
            const bool complete = co_await runFull();
            Q_UNUSED(complete); // a failure is on the home already
        }
    } catch (...) {
        // Kept for later because reporting touches members, and whether this object still exists
        // has to be tested first.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        reportSyncFailure(failure);
    if (!m_host.isAttached())
        co_return;
    // Must follow reportSyncFailure: finishLoading reads syncFailed to decide whether the status
    // text is cleared.
    finishLoading();
    m_host.restoreFocus();
}

QCoro::Task<bool> CatalogSync::runFull()
{
    QPointer self(this);
    ++m_runningSyncs;
    // Lowers the count on each way out, early returns and exceptions included, and leaves it alone
    // if this object has gone. A count left too high would keep finishLoading from clearing the
    // status.
    auto ended = qScopeGuard([self] {
        if (self)
            --self->m_runningSyncs;
    });
    change([](CatalogSyncState& state) {
        state.statusText = loadingText;
        state.statusIsError = false;
        state.syncFailed = false;
    });
    // Each of the six tasks gets its own share of the client, so it stays alive until the last
    // fetch has ended, even if the host has moved on to another source.
    const std::shared_ptr<PlaylistClient> client = m_host.catalogSource();
    if (!client) {
        reportSyncFailure(std::make_exception_ptr(AppException(QStringLiteral("No catalog source"))));
        co_return false;
    }

    // All six start now and run together; each catches its own failure.
    auto liveCategories = syncTable(Table::liveCategories, client);
    auto live = syncTable(Table::live, client);
    auto vodCategories = syncTable(Table::vodCategories, client);
    auto movies = syncTable(Table::movies, client);
    auto seriesCategories = syncTable(Table::seriesCategories, client);
    auto series = syncTable(Table::series, client);
    // The order of these waits does not slow anything down: the tasks already run, so the whole
    // takes about as long as the slowest. All six are collected before a result is judged, so none
    // is still writing when the outcome is reported.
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
    spawn(runOffLoop(std::move(giveBack)), QStringLiteral("memory"));
    if (!self)
        co_return false;

    // First means first in the order of the array, not in time: if live and series both fail, the
    // home shows the error of live. A stopped task outweighs failures, which are then not
    // reported.
    std::exception_ptr firstFailure;
    bool stopped = false;
    for (const TaskResult& result : results) {
        if (result.outcome == TaskOutcome::failed && !firstFailure)
            firstFailure = result.error;
        stopped = stopped || result.outcome == TaskOutcome::stopped;
    }
    if (stopped || !mayWrite())
        co_return false; // the source was replaced: its successor's home reports on the catalog
    if (firstFailure) {
        // The time stays as it was, so the next start tries again.
        reportSyncFailure(firstFailure);
        co_return false;
    }
    try {
        // Reached only with six written tables. If storing the time fails, the run counts as
        // failed although the rows are in, and the former time stays in force for refreshIfStale.
        m_services.preferences.setInt(PreferenceKeys::lastSyncTimestamp.key(), m_services.clock.nowMs());
    } catch (...) {
        reportSyncFailure(std::current_exception());
        co_return false;
    }
    co_return true;
}

// The source is checked twice: before building, to spare the work, and again after it, because the
// source may have been replaced while the pool was busy. Exceptions from build or from the
// database pass through to syncTable, which turns them into a failed result.
QCoro::Task<bool> CatalogSync::writeTable(std::function<CatalogBatch()> build)
{
    QPointer self(this);
    CatalogDatabase& database = m_services.database;
    if (!mayWrite())
        co_return false;
    QCoro::Task<CatalogBatch> building = runOffLoop(std::move(build));
    CatalogBatch batch = co_await std::move(building);
    if (!self || !self->mayWrite())
        co_return false;
    QCoro::Task<> writing = database.runBatch(std::move(batch));
    co_await std::move(writing);
    // Tests only that this object still exists, since the rows are in by now. A source replaced
    // during the write is noticed by the mayWrite test in runFull.
    co_return bool(self);
}

// Goes from fetch to write to the home's first rows to release. When writeTable returns false this
// object may be gone, so the stopped result is returned before any member is used. Exceptions end
// up in the result, which lets runFull await the six without a try.
QCoro::Task<CatalogSync::TaskResult> CatalogSync::syncTable(Table table, std::shared_ptr<PlaylistClient> client)
{
    const TaskResult stopped { TaskOutcome::stopped, {} };
    try {
        switch (table) {
        case Table::liveCategories:
        case Table::vodCategories:
        case Table::seriesCategories: {
            // The three category lists share one table. The type marks which rows belong to this
            // list, so the batch replaces those and leaves the other two kinds alone.
            const QString type = table == Table::liveCategories ? QStringLiteral("live")
                : table == Table::vodCategories                 ? QStringLiteral("vod")
                                                                : QStringLiteral("series");
            QCoro::Task<CategoryList> fetching = table == Table::liveCategories ? client->getLiveCategories(true)
                : table == Table::vodCategories                                 ? client->getVodCategories(true)
                                                                                : client->getSeriesCategories(true);
            const CategoryList categories = co_await std::move(fetching);
            // The closure holds its own copies because it runs on a pool thread. Copying a QList
            // shares its data, so this costs little.
            QCoro::Task<bool> writing
                = writeTable([categories, type] { return CatalogTables::categoryBatch(categories, type); });
            const bool written = co_await std::move(writing);
            if (!written)
                co_return stopped;
            break;
        }
        case Table::live: {
            QCoro::Task<LiveChannelList> fetching = client->getLiveStreams(true);
            LiveChannelList channels = co_await std::move(fetching);
            client->forgetStreamLists();
            QCoro::Task<bool> writing = writeTable([channels] { return CatalogTables::liveBatch(channels); });
            const bool written = co_await std::move(writing);
            if (!written)
                co_return stopped;
            change([&channels](CatalogSyncState& state) {
                // QList::first needs a count within the list, hence qMin: 12 channels give 12, 400
                // give 30. These are the first in the order fetched.
                state.liveNow = channels.first(qMin(channels.size(), qsizetype(liveNowCount)));
            });
            // Comes after the change above, which still reads the list; the move leaves it empty.
            QCoro::Task<> releasing = release(std::move(channels));
            co_await std::move(releasing);
            break;
        }
        case Table::movies: {
            QCoro::Task<MovieList> fetching = client->getVodStreams(true);
            MovieList movies = co_await std::move(fetching);
            client->forgetStreamLists();
            QCoro::Task<bool> writing = writeTable([movies] { return CatalogTables::movieBatch(movies); });
            const bool written = co_await std::move(writing);
            if (!written)
                co_return stopped;
            change([&movies](CatalogSyncState& state) {
                // A first choice in the order fetched. The refresh paths call loadFromDatabase
                // afterwards, which puts the movies with the highest ids here instead.
                state.trendingMovies = movies.first(qMin(movies.size(), qsizetype(trendingMovieCount)));
            });
            QCoro::Task<> releasing = release(std::move(movies));
            co_await std::move(releasing);
            break;
        }
        case Table::series: {
            QCoro::Task<SeriesList> fetching = client->getSeries(true);
            SeriesList series = co_await std::move(fetching);
            client->forgetStreamLists();
            QCoro::Task<bool> writing = writeTable([series] { return CatalogTables::seriesBatch(series); });
            const bool written = co_await std::move(writing);
            if (!written)
                co_return stopped;
            change([&series](CatalogSyncState& state) {
                state.popularSeries = series.first(qMin(series.size(), qsizetype(popularSeriesCount)));
            });
            QCoro::Task<> releasing = release(std::move(series));
            co_await std::move(releasing);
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
    QPointer self(this);
    CatalogDatabase& database = m_services.database;
    // The three reads are started together and awaited below, each in its own try, so that a
    // failure of one does not cost the home the other two.
    auto seriesReading = CatalogTables::newestSeries(database, popularSeriesCount);
    auto movieReading = CatalogTables::newestMovies(database, trendingMovieCount);
    auto liveReading = CatalogTables::firstChannels(database, liveNowCount);

    // A failing read is dropped like a failing list: the home keeps what it shows.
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
    if (!self)
        co_return;
    series = firstKept(std::move(series), [](const Series& item) { return item.name; });
    movies = firstKept(std::move(movies), [](const Movie& item) { return item.name; });
    channels = firstKept(std::move(channels), [](const LiveChannel& item) { return item.name; });
    change([&](CatalogSyncState& state) {
        // An empty list never replaces rows on the home. A failed read, an empty table and a list
        // the filter emptied are treated alike.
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
    QPointer self(this);
    try {
        // Without a recorded time this is 0, so the age below is the whole current time and the
        // catalog counts as stale.
        const qint64 last = m_services.preferences.getInt(PreferenceKeys::lastSyncTimestamp.key()).value_or(0);
        // With staleAfterMs at 86,400,000, a catalog 23 hours old (82,800,000) returns here; one
        // of exactly 24 hours is synchronised.
        if (m_services.clock.nowMs() - last < staleAfterMs)
            co_return;
        // Has to come before runFull, whose fetches start as soon as it is called.
        if (const std::shared_ptr<PlaylistClient> client = m_host.catalogSource())
            client->clearCaches();
        const bool complete = co_await runFull();
        if (!self)
            co_return;
        // Also done after an incomplete run, so the tables that were written reach the home even
        // though others failed.
        co_await loadFromDatabase();
        if (!self || !complete)
            co_return;
        // Removes the "Loading catalog…" that finishLoading left standing. After an incomplete run
        // this is not reached, and the failure text stays.
        change([](CatalogSyncState& state) { state.statusText.clear(); });
    } catch (...) {
        // A background refresh has no one to tell; the rows already shown stay.
    }
}

QCoro::Task<> CatalogSync::refreshNow()
{
    QPointer self(this);
    if (m_host.syncState().refreshing)
        co_return;
    // Set directly and not through change, which would skip it while the host is detached. No wait
    // lies between the test and this line, so a second call cannot slip in.
    m_host.syncState().refreshing = true;
    change([](CatalogSyncState& state) {
        state.statusText = refreshingText;
        state.statusIsError = false;
        state.syncFailed = false;
    });
    std::exception_ptr failure;
    try {
        if (const std::shared_ptr<PlaylistClient> client = m_host.catalogSource())
            client->clearCaches();
        const bool complete = co_await runFull();
        if (self) {
            co_await loadFromDatabase();
            // Attachment is tested here because showMessage, unlike change, does not test it.
            if (self && complete && m_host.isAttached()) {
                change([](CatalogSyncState& state) { state.statusText.clear(); });
                m_host.showMessage(refreshedText, std::chrono::seconds(4));
            }
        }
    } catch (...) {
        // Held back so that the refreshing flag is lowered first; thrown on at once, it would
        // leave the flag set and later refreshes ignored.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_host.syncState().refreshing = false;
    // Changes nothing itself; it is called for the rebuild, which shows that refreshing has ended.
    change([](CatalogSyncState&) {});
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> CatalogSync::probeAccount()
{
    QPointer self(this);
    const std::shared_ptr<PlaylistClient> client = m_host.catalogSource();
    std::exception_ptr failure;
    try {
        // A missing client takes the same way as a failed request, so both are reported by the
        // code after the handler.
        if (!client)
            throw AppException(QStringLiteral("No catalog source"));
        AccountInfo account = co_await client->getAccountInfo();
        if (!self)
            co_return;
        // If the home was closed meanwhile, change skips the callable and the account is simply
        // dropped.
        change([&account](CatalogSyncState& state) { state.account = std::move(account); });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Rows that arrived during the wait silence the failure: a home that can show its catalog is
    // not given an account error.
    if (!self || !m_host.isAttached() || m_host.syncState().hasRows())
        co_return;
    reportAccountFailure(failure);
}
