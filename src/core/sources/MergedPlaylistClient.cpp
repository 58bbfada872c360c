/*
 * Presents a primary playlist client and a set of indexed others as one client. Lists are fetched
 * from each in turn and joined, primary first; records of the others leave with ids that carry
 * their index, while the primary's stay untouched. Later calls bring these ids back, and routeId
 * or parseCategoryId finds the owner and its local id. An id is therefore good only while its
 * index still names the same client in m_others. In full lists a failing primary fails the call, a
 * failing other is left out.
 */
#include "core/sources/MergedPlaylistClient.h"

#include "platform/OffLoop.h"

#include <utility>

namespace {

// Text after the first colon is kept whole, so "ag1:a:b" gives 1 and "a:b". The dot must match
// line breaks too, or an id with one inside would not match and would be taken for the primary's.
const QRegularExpression& categoryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^ag(\\d+):(.*)$"), QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

void shift(LiveChannel& channel, int index)
{
    channel.streamId = MergedPlaylistClient::mergedId(index, channel.streamId);
    channel.categoryId = MergedPlaylistClient::mergedCategoryId(index, channel.categoryId);
}

void shift(Movie& movie, int index)
{
    movie.streamId = MergedPlaylistClient::mergedId(index, movie.streamId);
    movie.categoryId = MergedPlaylistClient::mergedCategoryId(index, movie.categoryId);
}

void shift(Series& series, int index)
{
    series.seriesId = MergedPlaylistClient::mergedId(index, series.seriesId);
    series.categoryId = MergedPlaylistClient::mergedCategoryId(index, series.categoryId);
}

// Takes the list by value: a QList shares its data until written to, and the non-const loop
// detaches it first, so a client's cached list keeps its local ids. Otherwise the next call served
// from that cache would shift them twice.
template <typename Record> QList<Record> shifted(QList<Record> records, int index)
{
    for (Record& record : records)
        shift(record, index);
    return records;
}

} // namespace

// primary must not be null: the base is initialized first and reads it, and only then is the
// pointer moved into m_primary.
MergedPlaylistClient::MergedPlaylistClient(std::shared_ptr<PlaylistClient> primary, Others others)
    : PlaylistClient(primary->config(), primary->services(), primary->timeout())
    , m_primary(std::move(primary))
    , m_others(std::move(others))
{
}

MergedPlaylistClient::~MergedPlaylistClient() = default;

// Null when no merged playlist has this index, which a stale id can bring; callers turn it into an
// empty result instead of an error.
std::shared_ptr<PlaylistClient> MergedPlaylistClient::clientAt(int index) const
{
    const auto found = m_others.find(index);
    return found == m_others.end() ? nullptr : found->second;
}

// Episode ids are text but routing works on numbers, so the id is parsed, shifted and written back
// as digits. Text that is not a number counts as 0.
QString MergedPlaylistClient::mergedEpisodeId(int index, const QString& id)
{
    bool ok = false;
    qint64 value = id.toLongLong(&ok);
    if (!ok)
        value = 0;
    return QString::number(mergedId(index, value));
}

QString MergedPlaylistClient::mergedCategoryId(int index, const QString& id)
{
    return QStringLiteral("ag") + QString::number(index) + u':' + id;
}

// Nothing means that mergedStreams passes the id on to the primary unchanged. "ag2:15" gives index
// 2 and id "15"; a plain "15" gives nothing.
std::optional<MergedPlaylistClient::CategoryRef> MergedPlaylistClient::parseCategoryId(const QString& id)
{
    const QRegularExpressionMatch match = categoryPattern().match(id);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int index = match.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt; // more digits than any position can have: no playlist owns it
    return CategoryRef { index, match.captured(2) };
}

// Ids below idRange, negative ones included, are the primary's. From there up the quotient is the
// index plus one, which keeps index 0 out of the primary's range: 3 * idRange + 42 gives index 2
// and local id 42. A local id must itself be below idRange, or the remainder loses part of it.
MergedPlaylistClient::IdRef MergedPlaylistClient::routeId(qint64 id)
{
    if (id < idRange)
        return IdRef { std::nullopt, id };
    return IdRef { int(id / idRange - 1), id % idRange };
}

// loader is taken by value and lives in this coroutine's frame, since the callers below pass a
// temporary lambda and return before the task is done. A failure of the primary is not caught here
// and reaches the caller.
QCoro::Task<CategoryList> MergedPlaylistClient::mergeCategories(CategoryLoader loader)
{
    const auto self = keepAlive();
    const std::shared_ptr<PlaylistClient> primary = m_primary;
    const QList<std::pair<int, std::shared_ptr<PlaylistClient>>> others(m_others.begin(), m_others.end());
    QCoro::Task<CategoryList> primaryLoading = loader(*primary);
    CategoryList categories = co_await std::move(primaryLoading);
    for (qsizetype i = 0; i < others.size(); ++i) {
        const int index = others.at(i).first;
        const std::shared_ptr<PlaylistClient> client = others.at(i).second;
        CategoryList theirs;
        try {
            QCoro::Task<CategoryList> loading = loader(*client);
            CategoryList loaded = co_await std::move(loading);
            theirs = std::move(loaded);
        } catch (...) {
            // A merged playlist that cannot be reached leaves the others' categories to be shown.
            continue;
        }
        for (Category& category : theirs) {
            category.id = mergedCategoryId(index, category.id);
            categories.append(std::move(category));
        }
    }
    co_return categories;
}

QCoro::Task<CategoryList> MergedPlaylistClient::getLiveCategories(bool force)
{
    return mergeCategories([force](PlaylistClient& client) { return client.getLiveCategories(force); });
}

QCoro::Task<CategoryList> MergedPlaylistClient::getVodCategories(bool force)
{
    return mergeCategories([force](PlaylistClient& client) { return client.getVodCategories(force); });
}

QCoro::Task<CategoryList> MergedPlaylistClient::getSeriesCategories(bool force)
{
    return mergeCategories([force](PlaylistClient& client) { return client.getSeriesCategories(force); });
}

// With a category, one client is asked and its failure reaches the caller. Without one, the
// clients are asked in turn and their lists joined. fetch points to the PlaylistClient method to
// call, so the three kinds of list share this path.
template <typename Record>
QCoro::Task<QList<Record>> MergedPlaylistClient::mergedStreams(
    StreamFetch<Record> fetch, bool force, std::optional<QString> categoryId)
{
    const auto self = keepAlive();
    const std::shared_ptr<PlaylistClient> primary = m_primary;
    const QList<std::pair<int, std::shared_ptr<PlaylistClient>>> others(m_others.begin(), m_others.end());
    if (categoryId) {
        const std::optional<CategoryRef> ref = parseCategoryId(*categoryId);
        if (!ref) {
            QCoro::Task<QList<Record>> fetching = ((*primary).*fetch)(force, categoryId);
            QList<Record> own = co_await std::move(fetching);
            co_return own;
        }
        const std::shared_ptr<PlaylistClient> client = clientAt(ref->index);
        if (!client)
            co_return QList<Record>();
        const int index = ref->index;
        QCoro::Task<QList<Record>> fetching = ((*client).*fetch)(force, std::optional<QString>(ref->id));
        QList<Record> theirs = co_await std::move(fetching);
        QList<Record> merged = shifted(std::move(theirs), index);
        co_return merged;
    }
    QCoro::Task<QList<Record>> primaryFetching = ((*primary).*fetch)(force, std::optional<QString>());
    QList<Record> records = co_await std::move(primaryFetching);
    // Collected first and joined later, so that no records are copied on the event loop between
    // the fetches.
    QList<std::pair<int, QList<Record>>> parts;
    for (qsizetype i = 0; i < others.size(); ++i) {
        const int index = others.at(i).first;
        const std::shared_ptr<PlaylistClient> client = others.at(i).second;
        try {
            QCoro::Task<QList<Record>> fetching = ((*client).*fetch)(force, std::optional<QString>());
            QList<Record> fetched = co_await std::move(fetching);
            parts.append({ index, std::move(fetched) });
        } catch (...) {
            // An unreachable merged playlist adds nothing to the full list.
        }
    }
    // With nothing to join, the primary's list goes out without a trip to the pool.
    if (parts.isEmpty())
        co_return records;
    // The lists are shared with the clients' caches, so joining them copies every record: hundreds of thousands
    // of them, which is done on the pool.
    auto merge = [records = std::move(records), parts = std::move(parts)]() mutable {
        for (auto& [index, theirs] : parts)
            records.append(shifted(std::exchange(theirs, {}), index));
        return std::move(records);
    };
    auto merging = runOffLoop(std::move(merge));
    QList<Record> merged = co_await std::move(merging);
    co_return merged;
}

QCoro::Task<LiveChannelList> MergedPlaylistClient::getLiveStreams(bool force, std::optional<QString> categoryId)
{
    return mergedStreams<LiveChannel>(&PlaylistClient::getLiveStreams, force, std::move(categoryId));
}

QCoro::Task<MovieList> MergedPlaylistClient::getVodStreams(bool force, std::optional<QString> categoryId)
{
    return mergedStreams<Movie>(&PlaylistClient::getVodStreams, force, std::move(categoryId));
}

QCoro::Task<SeriesList> MergedPlaylistClient::getSeries(bool force, std::optional<QString> categoryId)
{
    return mergedStreams<Series>(&PlaylistClient::getSeries, force, std::move(categoryId));
}

// Pieces are taken from the finished merged list, so none arrives before each client has answered
// or failed, and the records already carry their merged ids.
QCoro::Task<> MergedPlaylistClient::streamLiveStreams(RecordPieces<LiveChannel> pieces)
{
    return wholeListInPieces(getLiveStreams(true), std::move(pieces));
}

QCoro::Task<> MergedPlaylistClient::streamVodStreams(RecordPieces<Movie> pieces)
{
    return wholeListInPieces(getVodStreams(true), std::move(pieces));
}

QCoro::Task<> MergedPlaylistClient::streamSeries(RecordPieces<Series> pieces)
{
    return wholeListInPieces(getSeries(true), std::move(pieces));
}

// Episode ids of a merged playlist are shifted on the way out, so that episodeStreamUrl can later
// find the same client.
QCoro::Task<SeriesSeasons> MergedPlaylistClient::getSeriesInfo(qint64 seriesId)
{
    const auto self = keepAlive();
    const IdRef ref = routeId(seriesId);
    if (!ref.index) {
        SeriesSeasons own = co_await m_primary->getSeriesInfo(seriesId);
        co_return own;
    }
    const std::shared_ptr<PlaylistClient> client = clientAt(*ref.index);
    if (!client)
        co_return SeriesSeasons();
    SeriesSeasons seasons = co_await client->getSeriesInfo(ref.localId);
    for (SeasonEpisodes& season : seasons) {
        for (Episode& episode : season.episodes)
            episode.id = mergedEpisodeId(*ref.index, episode.id);
    }
    co_return seasons;
}

QCoro::Task<EpgProgramList> MergedPlaylistClient::getShortEpg(qint64 streamId, int limit)
{
    const auto self = keepAlive();
    const IdRef ref = routeId(streamId);
    // For the primary localId equals the given id, so one call below serves both cases.
    const std::shared_ptr<PlaylistClient> client = ref.index ? clientAt(*ref.index) : m_primary;
    if (!client)
        co_return EpgProgramList();
    EpgProgramList programs = co_await client->getShortEpg(ref.localId, limit);
    co_return programs;
}

QCoro::Task<AccountInfo> MergedPlaylistClient::getAccountInfo()
{
    return m_primary->getAccountInfo();
}

// The owning client builds the address, and it knows the stream only by its local id. The result
// is empty when no client has the index; the movie and episode versions work alike.
QString MergedPlaylistClient::liveStreamUrl(qint64 streamId) const
{
    const IdRef ref = routeId(streamId);
    const std::shared_ptr<PlaylistClient> client = ref.index ? clientAt(*ref.index) : m_primary;
    return client ? client->liveStreamUrl(ref.localId) : QString();
}

QString MergedPlaylistClient::movieStreamUrl(qint64 streamId, const QString& extension) const
{
    const IdRef ref = routeId(streamId);
    const std::shared_ptr<PlaylistClient> client = ref.index ? clientAt(*ref.index) : m_primary;
    return client ? client->movieStreamUrl(ref.localId, extension) : QString();
}

QString MergedPlaylistClient::episodeStreamUrl(qint64 episodeId, const QString& extension) const
{
    const IdRef ref = routeId(episodeId);
    const std::shared_ptr<PlaylistClient> client = ref.index ? clientAt(*ref.index) : m_primary;
    return client ? client->episodeStreamUrl(ref.localId, extension) : QString();
}

// Passed on to each client, since the joined lists are not stored here.
void MergedPlaylistClient::clearCaches()
{
    m_primary->clearCaches();
    for (const auto& entry : m_others)
        entry.second->clearCaches();
}

void MergedPlaylistClient::forgetStreamLists()
{
    m_primary->forgetStreamLists();
    for (const auto& entry : m_others)
        entry.second->forgetStreamLists();
}
