#pragma once

#include "core/records/AccountInfo.h"
#include "core/records/Category.h"
#include "core/records/EpgProgram.h"
#include "core/records/Episode.h"
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"
#include "core/records/fields/JsonRead.h"
#include "core/records/playlists/PlaylistConfig.h"
#include "core/sources/InFlightCalls.h"
#include "core/sources/json/RecordPieces.h"
#include "core/sources/m3u/M3uEntry.h"
#include "core/sources/m3u/M3uIndex.h"
#include "core/sources/m3u/M3uRecords.h"
#include "core/sources/text/TextEncoding.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BodyBudget;
class Clock;
class HttpClient;
class ListCache;

// The client of one playlist's provider. For an Xtream Codes account it reads the player API with one retry
// routine, keeps the lists in memory and in the disk list cache, and builds stream addresses; for an M3U
// playlist (username "__m3u__") it loads and indexes the whole playlist once and answers every operation from
// that index.
//
// Create it with std::make_shared: a call in progress keeps its client alive, so a client replaced while a
// screen still awaits it does not vanish under the call.
//
// Overlapping calls for the same list share one request (and one parse): the first starts it, later ones wait
// for its result. Forced and unforced calls share only with their own kind. Every M3U load shares the load in
// progress, forced or not, since that load is as fresh as a new one would be.
//
// Failures: a task that fails throws AppException with the text a screen shows. The request routine retries
// every HTTP failure and then throws "HTTP <status> from provider", the blocked-provider text (403, 456) or
// "Network unreachable — could not contact provider."; never an address. A provider answer of the wrong shape
// and an M3U playlist that cannot be read or holds no channels throw too. No task reports a failure as an empty
// list, except getShortEpg, which never throws.
//
// Threads: calls are made on the event loop and every task resumes there; the caches change only there. The
// reading of large lists and bodies (JSON items, M3U text, charset checks) runs off the event loop.
class PlaylistClient : public std::enable_shared_from_this<PlaylistClient>
{
public:
    using NameFilter = std::function<bool(const QString& name)>;

    // What the client uses of the app. Without a list cache nothing is kept on disk; without a clock the
    // system clock times the retry waits; without a name filter the app's CatalogLanguageFilter decides. The
    // body budget bounds the answers of every client that shares it together (the lists of a sync, of merged
    // playlists); without one each answer is bounded alone.
    struct Services
    {
        HttpClient* http = nullptr;
        ListCache* listCache = nullptr;
        Clock* clock = nullptr;
        NameFilter keeps;
        BodyBudget* bodyBudget = nullptr;
    };

    static constexpr std::chrono::milliseconds defaultTimeout { 90'000 };
    static constexpr int attempts = 5;
    // The largest answer (a provider list, a playlist) the client takes: a server that streams without end
    // must not fill memory. Larger answers fail with "Response too large".
    static constexpr qint64 maxResponseBytes = qint64(512) * 1024 * 1024;

    PlaylistClient(PlaylistConfig config, Services services, std::chrono::milliseconds timeout = defaultTimeout);
    PlaylistClient(const PlaylistClient&) = delete;
    PlaylistClient& operator=(const PlaylistClient&) = delete;
    virtual ~PlaylistClient();

    const PlaylistConfig& config() const { return m_config; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    const Services& services() const { return m_services; }
    // server (as stored) + "_" + username; prefixes every disk cache key.
    QString sourceKey() const;
    // The User-Agent of attempt n (1 to 5); the fifth is the HTTP client's own.
    static QByteArray userAgent(int attempt);

    // Lists, in the provider's (or the playlist's) order. force bypasses the in-memory and disk caches.
    virtual QCoro::Task<CategoryList> getLiveCategories(bool force = false);
    virtual QCoro::Task<CategoryList> getVodCategories(bool force = false);
    virtual QCoro::Task<CategoryList> getSeriesCategories(bool force = false);
    // Without a category: every stream, cached under "all".
    virtual QCoro::Task<LiveChannelList> getLiveStreams(
        bool force = false, std::optional<QString> categoryId = std::nullopt);
    virtual QCoro::Task<MovieList> getVodStreams(bool force = false, std::optional<QString> categoryId = std::nullopt);
    virtual QCoro::Task<SeriesList> getSeries(bool force = false, std::optional<QString> categoryId = std::nullopt);
    // The same lists without a category, read as a forced call reads them but handed to pieces run by run while
    // they are read, instead of being returned: the catalog sync writes each run while the next is read. The name
    // filter applies to every run, and the disk list cache gets the text as after a forced call; the in-memory
    // cache is neither read nor filled. pieces is called off the event loop (or on it, for an M3U playlist,
    // which is loaded whole). Throws as the calls above do; what pieces was given then counts for nothing. A
    // subclass that answers the calls above itself answers these too (wholeListInPieces does).
    virtual QCoro::Task<> streamLiveStreams(RecordPieces<LiveChannel> pieces);
    virtual QCoro::Task<> streamVodStreams(RecordPieces<Movie> pieces);
    virtual QCoro::Task<> streamSeries(RecordPieces<Series> pieces);
    // Seasons labelled "Season " + the provider's key, in the provider's order (M3U: ascending season numbers).
    virtual QCoro::Task<SeriesSeasons> getSeriesInfo(qint64 seriesId);
    // Never fails: any error gives an empty list.
    virtual QCoro::Task<EpgProgramList> getShortEpg(qint64 streamId, int limit);
    virtual QCoro::Task<AccountInfo> getAccountInfo();

    virtual QString liveStreamUrl(qint64 streamId) const;
    virtual QString movieStreamUrl(qint64 streamId, const QString& extension) const;
    virtual QString episodeStreamUrl(qint64 episodeId, const QString& extension) const;

    // Forgets the in-memory lists and starts emptying the disk list cache. A loaded M3U playlist stays loaded.
    virtual void clearCaches();
    // Forgets the in-memory stream lists only: the categories, the disk list cache and a loaded M3U playlist
    // stay. The catalog sync calls it once it has written the lists to the catalog, which is where the app reads
    // them from; kept here as well, a catalog's lists would hold some hundred megabytes for the rest of the run. A
    // later call without force reads the disk list cache (or the provider) again.
    virtual void forgetStreamLists();

    // The request routine: five attempts with rotating user agents and growing waits; see the .cpp.
    QCoro::Task<QString> httpGetText(QString url);
    // The same, giving the validated bytes and their encoding instead of a decoded copy.
    QCoro::Task<EncodedText> httpGetEncodedText(QString url);
    // Anything but a JSON object fails.
    QCoro::Task<Json> fetchJsonObject(QString url);
    // A category list: the disk cache entry sourceKey + "_" + cacheKey when not forced and it holds a list; else the
    // fetched list, its text written to the disk cache (without waiting) when it is a non-empty list. Read item by
    // item off the event loop, as the stream lists are, never as a tree of the whole list: malformed and too deep
    // items are skipped and counted as readJsonItems says; a list none of whose items reads fails; "null" and "{}"
    // give no categories; any other answer that is not a list, or not JSON, fails.
    QCoro::Task<CategoryList> fetchCategoriesCached(QString url, QString cacheKey, bool force);
    // A stream list read straight into records (LiveChannel, Movie or Series) item by item, off the event loop,
    // without a tree of the whole list: malformed items are skipped and counted as readJsonItems says. The disk
    // cache entry is read when not forced; the disk cache gets the list's text when it is a non-empty array.
    template <typename Record> QCoro::Task<QList<Record>> fetchRecordsCached(QString url, QString cacheKey, bool force);
    // The forced form of fetchRecordsCached, the records handed to pieces as they are read.
    template <typename Record>
    QCoro::Task<> fetchRecordsInPieces(QString url, QString cacheKey, RecordPieces<Record> pieces);

    // M3U: the whole playlist, loaded on first use (or when forced) from its URL or local file.
    QCoro::Task<M3uEntryList> loadM3u(bool force = false);
    void indexM3uEntries(const M3uEntryList& entries);
    static CategoryList m3uCategories(const QStringList& groupTitles) { return categoriesOfGroups(groupTitles); }
    const std::optional<M3uEntryList>& m3uEntries() const { return m_m3uEntries; }
    const M3uIndex& m3uIndex() const { return m_m3uIndex; }

protected:
    // A whole list handed to pieces as one run, for sources that cannot read theirs run by run.
    template <typename Record>
    static QCoro::Task<> wholeListInPieces(QCoro::Task<QList<Record>> list, RecordPieces<Record> pieces);
    // Keeps this client alive across the suspension points of a call, when it is owned by a shared_ptr.
    std::shared_ptr<PlaylistClient> keepAlive() { return weak_from_this().lock(); }
    bool keeps(const QString& name) const;
    // The name filter that keeps() applies, as a value that can be used off the event loop.
    NameFilter nameFilter() const;
    Clock& clock() const;
    // apiUrl + "&action=" + action, + "&category_id=" + the id when given.
    QString actionUrl(const QString& action, const std::optional<QString>& categoryId = std::nullopt) const;

private:
    QCoro::Task<CategoryList> xtreamCategories(
        std::optional<CategoryList>& cache, QString action, QString cacheKey, bool force);
    template <typename Record>
    QCoro::Task<QList<Record>> xtreamStreams(QHash<QString, QList<Record>>& cache, InFlightCalls<QList<Record>>& calls,
        QString action, QString kindKey, bool force, std::optional<QString> categoryId);
    template <typename Record> QCoro::Task<QList<Record>> keptByName(QList<Record> records) const;
    template <typename Record> RecordPieces<Record> keptByName(RecordPieces<Record> pieces) const;

    QCoro::Task<M3uEntryList> loadM3uNow();
    QCoro::Task<CategoryList> m3uLiveCategories(bool force);
    // The categories named by groups of the loaded M3U playlist (movies or series).
    QCoro::Task<CategoryList> m3uGroupCategories(
        bool force, QStringList (*groupsOf)(const M3uEntryList& entries, const M3uIndex& index));
    QCoro::Task<LiveChannelList> m3uLiveStreams(bool force, std::optional<QString> categoryId);
    QCoro::Task<MovieList> m3uVodStreams(bool force, std::optional<QString> categoryId);
    QCoro::Task<SeriesList> m3uSeries(bool force, std::optional<QString> categoryId);

    PlaylistConfig m_config;
    Services m_services;
    std::chrono::milliseconds m_timeout;

    std::optional<CategoryList> m_liveCategories;
    std::optional<CategoryList> m_vodCategories;
    std::optional<CategoryList> m_seriesCategories;
    QHash<QString, LiveChannelList> m_liveStreamCache;
    QHash<QString, MovieList> m_vodStreamCache;
    QHash<QString, SeriesList> m_seriesCache;

    // The entry list doubles as the map from entry index to address.
    std::optional<M3uEntryList> m_m3uEntries;
    M3uIndex m_m3uIndex;

    InFlightCalls<CategoryList> m_categoryCalls;
    InFlightCalls<LiveChannelList> m_liveCalls;
    InFlightCalls<MovieList> m_vodCalls;
    InFlightCalls<SeriesList> m_seriesCalls;
    InFlightCalls<M3uEntryList> m_m3uLoads;
};
