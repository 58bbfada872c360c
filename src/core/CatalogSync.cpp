/*
 * Fills the catalog tables from the active playlist and keeps the home screen's lists and status
 * text in step. A start shows stored rows at once and refreshes them in the background when they
 * are old; without rows it waits for a full sync. That sync runs six tasks side by side, each
 * downloading a list, building its SQL batch on a worker thread and writing its table. Task
 * failures travel as values up to one outcome, which decides the status text and the timestamp.
 * Since the screen can go away during any wait, attachment is checked again before the home state
 * is changed.
 */
#include "core/CatalogSync.h"

#include "core/AppLog.h"
#include "core/CatalogBatch.h"
#include "core/CatalogDatabase.h"
#include "core/CatalogLanguageFilter.h"
#include "core/CatalogNameRules.h"
#include "core/CatalogRowReaders.h"
#include "core/CredentialRedaction.h"
#include "core/ListCache.h"
#include "core/MergedPlaylistClient.h"
#include "core/PlaylistClient.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "settings/PreferenceKeys.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

const QString CatalogSync::checkingText = QStringLiteral("Checking playlist URL...");
const QString CatalogSync::loadingText = QStringLiteral("Loading catalog…");
const QString CatalogSync::refreshingText = QStringLiteral("Refreshing playlist…");
const QString CatalogSync::refreshedText = QStringLiteral("Playlist refreshed.");
const QString CatalogSync::syncFailedPrefix = QStringLiteral("Catalog sync failed");
const QString CatalogSync::accountFailedPrefix = QStringLiteral("Account check failed");

namespace {

const QString kLogTag = QStringLiteral("playlist");

// What one of the six sync tasks ended with (a task's own failure, kept so the others run on).
struct TaskResult
{
    // Null when the task succeeded.
    std::exception_ptr error;
};

// Lower-casing comes last, so the name rules see the name in its own case.
QString cleanName(const QString& name)
{
    return applyNameRules(name).toLower();
}

// The batches are built off the event loop: cleaning a hundred thousand names with the name rules takes far
// longer than a frame. They read only the records handed to them and the rules' snapshot.
CatalogBatch liveBatch(const LiveChannelList& channels)
{
    // A batch replaces the whole table: the DELETE has to come first, or it would remove the rows
    // just inserted.
    CatalogBatch batch;
    // One statement more than there are channels, for the DELETE, and six values for each channel:
    // 1000 channels reserve 1001 statements and 6000 values. The factor follows the number of
    // columns in the insert.
    batch.reserve(channels.size() + 1, channels.size() * 6);
    batch.add(QStringLiteral("DELETE FROM live"));
    // With OR REPLACE, a record that repeats a unique key takes the earlier one's place instead of
    // failing the statement. The order of the values below has to match this column list.
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO live (stream_id, name, clean_name, icon, category_id, "
                                          "epg_id) VALUES (?, ?, ?, ?, ?, ?)");
    for (const LiveChannel& channel : channels)
        batch.add(insert, {channel.streamId, channel.name, cleanName(channel.name), channel.icon, channel.categoryId,
                           channel.epgChannelId});
    return batch;
}

CatalogBatch movieBatch(const MovieList& movies)
{
    CatalogBatch batch;
    // Eight values a movie, one for each placeholder below.
    batch.reserve(movies.size() + 1, movies.size() * 8);
    batch.add(QStringLiteral("DELETE FROM movies"));
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO movies (stream_id, name, clean_name, icon, rating, "
                                          "category_id, container_ext, tmdb_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Movie& movie : movies)
        batch.add(insert, {movie.streamId, movie.name, cleanName(movie.name), movie.icon, movie.rating,
                           movie.categoryId, movie.containerExtension, movie.tmdbId.value_or(QString())});
    return batch;
}

CatalogBatch seriesBatch(const SeriesList& list)
{
    CatalogBatch batch;
    // Ten values a series, one for each placeholder below.
    batch.reserve(list.size() + 1, list.size() * 10);
    batch.add(QStringLiteral("DELETE FROM series"));
    const QString insert = QStringLiteral(
        "INSERT OR REPLACE INTO series (series_id, name, clean_name, cover, plot, cast_info, genre, rating, "
        "category_id, tmdb_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Series& series : list)
        batch.add(insert, {series.seriesId, series.name, cleanName(series.name), series.cover, series.plot,
                           series.cast, series.genre, series.rating, series.categoryId,
                           series.tmdbId.value_or(QString())});
    return batch;
}

// The live, vod and series categories share one table, so the DELETE is limited to this type;
// without that, each of the three category tasks would wipe what the others wrote.
CatalogBatch categoryBatch(const CategoryList& categories, const QString& type)
{
    CatalogBatch batch;
    batch.add(QStringLiteral("DELETE FROM categories WHERE type = ?"), {type});
    const QString insert = QStringLiteral(
        "INSERT OR REPLACE INTO categories (id, name, clean_name, type, parent_id) VALUES (?, ?, ?, ?, ?)");
    for (const Category& category : categories)
        batch.add(insert, {category.id, category.name, cleanName(category.name), type, category.parentId});
    return batch;
}

// Writes one table, unless the catalog source was replaced meanwhile: a new home screen then owns the catalog.
QCoro::Task<> writeTable(CatalogDatabase& database, std::shared_ptr<CatalogSyncHost> host, QFuture<CatalogBatch> built)
{
    // The source can change while the worker builds the batch, so ownership is checked after this
    // wait and right before the write. The exception ends up in the calling task's result, which
    // makes the sync count as failed and keeps its timestamp from being saved.
    CatalogBatch batch = co_await qCoro(built).waitForFinished();
    if (!host->ownsCurrentSource())
        throw AppException(QStringLiteral("The catalog source was replaced"));
    co_await database.runBatch(std::move(batch));
}

// The type picks both the list that is downloaded and the rows that are replaced. "live" and "vod"
// are matched by name; any other value loads the series categories.
QCoro::Task<TaskResult> syncCategories(CatalogDatabase& database, std::shared_ptr<CatalogSyncHost> host,
                                               std::shared_ptr<PlaylistClient> client, QString type)
{
    try {
        const QString kind = type;
        // The loader is handed to the merge, which applies it to a client passed in, so it must
        // use its parameter and not the outer client. It captures the kind by value.
        const MergedPlaylistClient::CategoryLoader loader = [kind](PlaylistClient& each) {
            if (kind == QLatin1String("live"))
                return each.getLiveCategories(true);
            if (kind == QLatin1String("vod"))
                return each.getVodCategories(true);
            return each.getSeriesCategories(true);
        };
        const CategoryList categories = co_await MergedPlaylistClient::mergeCategories(*client, loader);
        co_await writeTable(database, host, QtConcurrent::run([categories, kind] { return categoryBatch(categories, kind); }));
        co_return TaskResult{};
    } catch (...) {
        co_return TaskResult{std::current_exception()};
    }
}

// Downloads, writes, then updates the screen, in that order: a failed download or write jumps to
// the catch and leaves the home list as it was.
QCoro::Task<TaskResult> syncLive(CatalogDatabase& database, std::shared_ptr<CatalogSyncHost> host,
                                         std::shared_ptr<PlaylistClient> client)
{
    try {
        const LiveChannelList channels = co_await client->getLiveStreams(true);
        co_await writeTable(database, host, QtConcurrent::run([channels] { return liveBatch(channels); }));
        // QList's first(n) needs n to be within the list, hence the qMin: with three channels the
        // home list gets three. The list keeps the download's order here.
        if (host->isAttached())
            host->update([&](CatalogHomeState& state) { state.liveNow = channels.first(qMin(channels.size(), qsizetype(CatalogSync::homeChannels))); });
        co_return TaskResult{};
    } catch (...) {
        co_return TaskResult{std::current_exception()};
    }
}

// Same steps as syncLive. The worker's lambda takes its own copy of the list, which is cheap
// because QList shares its data until one side changes it.
QCoro::Task<TaskResult> syncMovies(CatalogDatabase& database, std::shared_ptr<CatalogSyncHost> host,
                                           std::shared_ptr<PlaylistClient> client)
{
    try {
        const MovieList movies = co_await client->getVodStreams(true);
        co_await writeTable(database, host, QtConcurrent::run([movies] { return movieBatch(movies); }));
        if (host->isAttached())
            host->update([&](CatalogHomeState& state) { state.trendingMovies = movies.first(qMin(movies.size(), qsizetype(CatalogSync::homeMovies))); });
        co_return TaskResult{};
    } catch (...) {
        co_return TaskResult{std::current_exception()};
    }
}

// Same steps as syncLive, for the series table and the popular series.
QCoro::Task<TaskResult> syncSeries(CatalogDatabase& database, std::shared_ptr<CatalogSyncHost> host,
                                           std::shared_ptr<PlaylistClient> client)
{
    try {
        const SeriesList series = co_await client->getSeries(true);
        co_await writeTable(database, host, QtConcurrent::run([series] { return seriesBatch(series); }));
        if (host->isAttached())
            host->update([&](CatalogHomeState& state) { state.popularSeries = series.first(qMin(series.size(), qsizetype(CatalogSync::homeSeries))); });
        co_return TaskResult{};
    } catch (...) {
        co_return TaskResult{std::current_exception()};
    }
}

// Runs one query and turns its rows into records, dropping those whose name the language filter
// refuses. The query's LIMIT has been applied by then, so dropped rows are not made up for and the
// list can be shorter than the limit. The SQL text is taken by value because callers pass a
// temporary that is gone while the read is still waiting.
template<typename Record>
QCoro::Task<QList<Record>> readRows(CatalogDatabase& database, QString sql, Record (*fromRow)(const CatalogRow&))
{
    QList<Record> records;
    try {
        const CatalogRows rows = co_await database.query(sql);
        for (const CatalogRow& row : rows) {
            Record record = fromRow(row);
            if (CatalogLanguageFilter::keeps(record.name))
                records.append(std::move(record));
        }
    } catch (const std::exception&) {
        // A failing read leaves the home list as it was.
        records.clear();
    }
    co_return records;
}

// Rethrows the stored exception to find its type, so error must not be null. AppException is tried
// before std::exception to get its own text.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// listCache may be null. The coroutines use these members again after they have waited, so this
// object has to outlive those it started.
CatalogSync::CatalogSync(CatalogDatabase& database, PreferenceStore& preferences, Clock& clock, ListCache* listCache)
    : m_database(database)
    , m_preferences(preferences)
    , m_clock(clock)
    , m_listCache(listCache)
{
}

// The status code is searched for anywhere in the error's text. For 403 and 401 a fixed
// explanation replaces that text; any other error is appended as it is, so "timed out" becomes
// "Catalog sync failed: timed out".
QString CatalogSync::failureText(const QString& prefix, std::exception_ptr error)
{
    const QString text = errorText(error);
    if (text.contains(QStringLiteral("HTTP 403")))
        return prefix + QStringLiteral(": HTTP 403. Provider rejected this URL or connection.");
    if (text.contains(QStringLiteral("HTTP 401")))
        return prefix + QStringLiteral(": HTTP 401. Username or password was rejected.");
    return prefix + QStringLiteral(": ") + text;
}

// Makes the playlist's log line without the full user name: "alice" becomes "al***", and an empty
// name stays empty, which shows that none was set.
QString CatalogSync::describePlaylist(const QString& playlistName, const PlaylistConfig& config)
{
    const QString& user = config.username;
    const QString maskedUser = user.isEmpty() ? QString() : user.left(2) + QStringLiteral("***");
    // All three values go into one arg() call, which fills the places in a single pass: a playlist
    // name that contains "%2" is not filled in again.
    return QStringLiteral("active=\"%1\" server=%2 user=%3")
        .arg(playlistName, redactCredentials(config.server), maskedUser);
}

// Does nothing once the screen is detached. An empty text clears the status line.
void CatalogSync::setStatus(CatalogSyncHost& host, const QString& text, bool isError)
{
    if (!host.isAttached())
        return;
    host.update([&](CatalogHomeState& state) {
        state.statusText = text;
        state.statusIsError = isError;
    });
}

// Both refresh paths call this before runFull. Without an active client there is nothing to clear.
void CatalogSync::clearClientCaches(CatalogSyncHost& host)
{
    // A merged client clears every client it holds; each client also starts emptying the list cache.
    if (auto client = host.client())
        client->clearCaches();
}

// Brings up the catalog for a home screen. The shared pointer is held by value so that the host
// stays alive across every wait, here and in the spawned tasks.
QCoro::Task<> CatalogSync::start(std::shared_ptr<CatalogSyncHost> host)
{
    AppLog::log(kLogTag, describePlaylist(host->playlistName(), host->config()));
    if (host->isAttached()) {
        host->update([](CatalogHomeState& state) {
            state.loading = true;
            state.statusText = checkingText;
            state.statusIsError = false;
        });
    }
    // Not awaited: a slow or failing account check must not hold up the catalog.
    spawn(probeAccount(host), kLogTag);

    bool syncFailed = false;
    // With rows stored, the screen is filled from them first and the age check goes on by itself.
    // With none there is nothing to show, so the full sync is awaited and loading stays on until
    // it ends.
    if (co_await m_database.countRows()) {
        co_await loadFromDatabase(host);
        spawn(refreshIfStale(host), kLogTag);
    } else {
        syncFailed = !(co_await runFull(host)).succeeded();
    }
    if (!host->isAttached())
        co_return;
    // Reached on both paths, so loading is switched off after a failed sync as well.
    host->update([syncFailed](CatalogHomeState& state) {
        state.loading = false;
        // A failed sync keeps its message even beside the rows of the lists that did arrive.
        if (state.hasRows() && !syncFailed)
            state.statusText.clear();
    });
    host->restoreFocus();
}

// Syncs all tables and reports failure through the returned Outcome, so callers have to check it
// rather than wait for an exception. It also writes the log line and the error status itself.
QCoro::Task<CatalogSync::Outcome> CatalogSync::runFull(std::shared_ptr<CatalogSyncHost> host)
{
    Outcome outcome;
    try {
        setStatus(*host, loadingText, false);
        const std::shared_ptr<PlaylistClient> client = host->client();
        if (!client)
            throw AppException(QStringLiteral("No playlist is active"));
        // All six start at once and run side by side; each keeps its own failure, so one never stops another.
        auto liveCategories = syncCategories(m_database, host, client, QStringLiteral("live"));
        auto live = syncLive(m_database, host, client);
        auto vodCategories = syncCategories(m_database, host, client, QStringLiteral("vod"));
        auto movies = syncMovies(m_database, host, client);
        auto seriesCategories = syncCategories(m_database, host, client, QStringLiteral("series"));
        auto series = syncSeries(m_database, host, client);
        // Awaited one by one (not through a loop over a temporary list: GCC 12 keeps such temporaries badly
        // across suspension points).
        const TaskResult results[] = {co_await std::move(liveCategories), co_await std::move(live),
                                      co_await std::move(vodCategories), co_await std::move(movies),
                                      co_await std::move(seriesCategories), co_await std::move(series)};
        // The error kept is the first in the order of the array, not the first in time: if live
        // and movies both fail, the live one is reported. Tables that were written stay written.
        for (const TaskResult& result : results) {
            if (result.error && !outcome.error)
                outcome.error = result.error;
        }
        // Saved only when all six tasks succeeded. After a partial failure the old timestamp
        // stays, so a later start can still find the catalog stale and try again.
        if (outcome.succeeded())
            m_preferences.setInt(PreferenceKeys::lastSyncTimestamp.key(), m_clock.nowMs());
    } catch (...) {
        outcome.error = std::current_exception();
    }
    if (!outcome.succeeded()) {
        AppLog::log(kLogTag, QStringLiteral("catalog sync failed: ") + redactCredentials(errorText(outcome.error)));
        setStatus(*host, failureText(syncFailedPrefix, outcome.error), true);
    }
    co_return outcome;
}

// Fills the three home lists from the tables. The reads are all started before the first is
// awaited, and the screen is updated once, when every result is there.
QCoro::Task<> CatalogSync::loadFromDatabase(std::shared_ptr<CatalogSyncHost> host)
{
    auto series = readRows<Series>(m_database,
                                   QStringLiteral("SELECT * FROM series ORDER BY series_id DESC LIMIT %1").arg(homeSeries),
                                   &seriesFromRow);
    auto movies = readRows<Movie>(m_database,
                                  QStringLiteral("SELECT * FROM movies ORDER BY stream_id DESC LIMIT %1").arg(homeMovies),
                                  &movieFromRow);
    auto live = readRows<LiveChannel>(m_database, QStringLiteral("SELECT * FROM live LIMIT %1").arg(homeChannels),
                                      &liveChannelFromRow);
    const SeriesList seriesRows = co_await std::move(series);
    const MovieList movieRows = co_await std::move(movies);
    const LiveChannelList liveRows = co_await std::move(live);
    if (!host->isAttached())
        co_return;
    // An empty result can mean an empty table, rows that were all filtered out, or a failed read;
    // in each case the list already shown stays.
    host->update([&](CatalogHomeState& state) {
        if (!seriesRows.isEmpty())
            state.popularSeries = seriesRows;
        if (!movieRows.isEmpty())
            state.trendingMovies = movieRows;
        if (!liveRows.isEmpty())
            state.liveNow = liveRows;
    });
}

QCoro::Task<> CatalogSync::refreshIfStale(std::shared_ptr<CatalogSyncHost> host)
{
    try {
        // Without a saved timestamp this is 0, which makes the catalog look decades old and forces
        // a sync. An age of exactly staleAfterMs counts as stale too.
        const qint64 last = m_preferences.intOr(PreferenceKeys::lastSyncTimestamp.key(), 0);
        if (m_clock.nowMs() - last < staleAfterMs)
            co_return;
        clearClientCaches(*host);
        const Outcome outcome = co_await runFull(host);
        // Done even after a failed sync, since some tables may have new rows. It also replaces the
        // lists the tasks set in download order with those read from the database: series and
        // movies by highest id, with the language filter applied.
        co_await loadFromDatabase(host);
        // After a failure the status is left alone, so the message runFull set stays readable.
        if (outcome.succeeded())
            setStatus(*host, QString(), false);
    } catch (const std::exception&) {
        // A background refresh that cannot run leaves the catalog as it is; the next start tries again.
    }
}

// The refresh a caller waits for: it ignores the catalog's age and reports success with a message.
// A failed sync shows in the status text; other exceptions reach the caller.
QCoro::Task<> CatalogSync::refreshNow(std::shared_ptr<CatalogSyncHost> host)
{
    // The flag is tested and set with no wait in between, so a second call during a refresh of an
    // attached screen returns at once.
    if (host->state().refreshing)
        co_return;
    if (host->isAttached()) {
        host->update([](CatalogHomeState& state) {
            state.refreshing = true;
            state.statusText = refreshingText;
            state.statusIsError = false;
        });
    }
    // Held back until the refreshing flag is cleared; thrown straight away, it would leave the
    // flag set and block later refreshes.
    std::exception_ptr failure;
    try {
        clearClientCaches(*host);
        const Outcome outcome = co_await runFull(host);
        co_await loadFromDatabase(host);
        if (host->isAttached() && outcome.succeeded()) {
            setStatus(*host, QString(), false);
            host->showMessage(refreshedText, std::chrono::seconds(4));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (host->isAttached())
        host->update([](CatalogHomeState& state) { state.refreshing = false; });
    if (failure)
        std::rethrow_exception(failure);
}

// Fetches the account details for the home state. A missing client is thrown as an exception so
// that it takes the same way to the status text as a failed request.
QCoro::Task<> CatalogSync::probeAccount(std::shared_ptr<CatalogSyncHost> host)
{
    try {
        const std::shared_ptr<PlaylistClient> client = host->client();
        if (!client)
            throw AppException(QStringLiteral("No playlist is active"));
        const AccountInfo account = co_await client->getAccountInfo();
        if (host->isAttached())
            host->update([&](CatalogHomeState& state) { state.account = account; });
    } catch (...) {
        // With rows on screen the catalog is usable, so a failed account check stays silent; the
        // rows are looked at when the check fails, not when it began.
        if (host->isAttached() && !host->state().hasRows())
            setStatus(*host, failureText(accountFailedPrefix, std::current_exception()), true);
    }
}

// Empties the list cache if one was given, and otherwise completes at once. The clients' own
// caches are left to clearClientCaches.
QCoro::Task<> CatalogSync::clearCaches()
{
    if (m_listCache)
        co_await m_listCache->clear();
}
