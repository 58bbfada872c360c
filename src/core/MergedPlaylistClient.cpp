/*
 * Presents one primary playlist client and any number of others as a single catalog. Records from
 * the others get their numeric ids moved into a range of their own and their category ids
 * prefixed, both derived from the playlist's index, while the primary's ids stay as they are.
 * Later calls for a category, series, programme guide or stream address undo that mapping to find
 * the owning client and its local id. When whole lists are merged, a failure of the primary
 * reaches the caller, but a failure of another client only leaves out its part.
 * buildCatalogSource() decides whether merging is needed at all.
 */
#include "core/MergedPlaylistClient.h"

#include "core/PlaylistStore.h"

#include <QRegularExpression>

namespace {

constexpr std::chrono::milliseconds kSourceTimeout{60'000};

// Declared without a body: only the three record types specialised below can be merged, and any
// other fails to build.
template<typename Record>
void shift(Record& record, int index);

template<>
void shift(LiveChannel& record, int index)
{
    record.streamId = MergedPlaylistClient::mergedId(index, record.streamId);
    record.categoryId = MergedPlaylistClient::mergedCategoryId(index, record.categoryId);
}

template<>
void shift(Movie& record, int index)
{
    record.streamId = MergedPlaylistClient::mergedId(index, record.streamId);
    record.categoryId = MergedPlaylistClient::mergedCategoryId(index, record.categoryId);
}

template<>
void shift(Series& record, int index)
{
    record.seriesId = MergedPlaylistClient::mergedId(index, record.seriesId);
    record.categoryId = MergedPlaylistClient::mergedCategoryId(index, record.categoryId);
}

// Takes the list by value, so the ids are changed in place on its own copy and the loaded list can
// be moved in.
template<typename Record>
QList<Record> shifted(QList<Record> records, int index)
{
    for (Record& record : records)
        shift(record, index);
    return records;
}

} // namespace

// The base class is built before the members, so primary is still set when its config, services
// and timeout are read; it must not be null.
MergedPlaylistClient::MergedPlaylistClient(std::shared_ptr<PlaylistClient> primary, Others others)
    : PlaylistClient(primary->config(), primary->services(), primary->timeout())
    , m_primary(std::move(primary))
    , m_others(std::move(others))
{
}

// Index 2 and category "15" give "ag2:15", which splitCategoryId() turns back into 2 and "15".
QString MergedPlaylistClient::mergedCategoryId(int index, const QString& categoryId)
{
    return QStringLiteral("ag") + QString::number(index) + QLatin1Char(':') + categoryId;
}

std::optional<std::pair<int, QString>> MergedPlaylistClient::splitCategoryId(const QString& categoryId)
{
    // The dot must match line breaks too, since the rest of the id is the provider's own text.
    // Only the first colon after the digits separates, so "ag2:a:b" gives 2 and "a:b".
    static const QRegularExpression pattern(QStringLiteral("^ag(\\d+):(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(categoryId);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int index = match.captured(1).toInt(&ok);
    // Digits too large for an int fail here, and the id is then treated as one of the primary's.
    if (!ok)
        return std::nullopt;
    return std::pair{index, match.captured(2)};
}

// Finds the client that owns a merged id, and the id that client knows it by. Ids below idRange
// belong to the primary; above that, the quotient less one is the index, so 3 * idRange + 42 leads
// to index 2 and local id 42. The client is null when no playlist has that index, and callers must
// check for it.
std::pair<PlaylistClient*, qint64> MergedPlaylistClient::route(qint64 id) const
{
    if (id < idRange)
        return {m_primary.get(), id};
    const qint64 index = id / idRange - 1;
    const auto found = m_others.constFind(int(index));
    // The lookup above used a narrowed index, which could match a wrong playlist by chance; the
    // comparison on the full value rejects that.
    if (index > std::numeric_limits<int>::max() || found == m_others.constEnd())
        return {nullptr, 0};
    return {found->get(), id % idRange};
}

QCoro::Task<CategoryList> MergedPlaylistClient::mergeCategories(PlaylistClient& client, CategoryLoader loader)
{
    // A client that is itself merged runs the loader over its own parts, so nested categories
    // carry one prefix for each level.
    if (auto* merged = dynamic_cast<MergedPlaylistClient*>(&client))
        co_return co_await merged->mergeCategories(std::move(loader));
    co_return co_await loader(client);
}

QCoro::Task<CategoryList> MergedPlaylistClient::mergeCategories(CategoryLoader loader)
{
    // Held in the coroutine's frame until it ends, because the members are used again after each
    // suspension.
    auto alive = keepAlive();
    // Outside the try block: without the primary's categories the whole call fails.
    CategoryList categories = co_await mergeCategories(*m_primary, loader);
    for (auto it = m_others.cbegin(); it != m_others.cend(); ++it) {
        try {
            const CategoryList theirs = co_await mergeCategories(**it, loader);
            for (Category category : theirs) {
                category.id = mergedCategoryId(it.key(), category.id);
                categories.append(std::move(category));
            }
        } catch (const std::exception&) {
            // A merged playlist that cannot answer only leaves its categories out.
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

// Shared body of the three list calls. A prefixed category asks only its owner, any other category
// only the primary, and no category asks every client in turn and joins the results.
template<typename Record>
QCoro::Task<QList<Record>> MergedPlaylistClient::mergedStreams(
    bool force, std::optional<QString> categoryId,
    std::function<QCoro::Task<QList<Record>>(PlaylistClient&, bool, std::optional<QString>)> load)
{
    auto alive = keepAlive();
    if (categoryId) {
        if (const auto split = splitCategoryId(*categoryId)) {
            const auto found = m_others.constFind(split->first);
            // A category of a playlist that is no longer merged yields an empty list, not an
            // error.
            if (found == m_others.constEnd())
                co_return QList<Record>{};
            // A copy of the shared pointer keeps the client alive while its list loads. Unlike in
            // the full merge below, its failure reaches the caller.
            auto owner = *found;
            co_return shifted(co_await load(*owner, force, split->second), split->first);
        }
        co_return co_await load(*m_primary, force, categoryId);
    }
    QList<Record> records = co_await load(*m_primary, force, std::nullopt);
    for (auto it = m_others.cbegin(); it != m_others.cend(); ++it) {
        try {
            records.append(shifted(co_await load(**it, force, std::nullopt), it.key()));
        } catch (const std::exception&) {
            // A merged playlist that cannot answer only leaves its items out.
        }
    }
    co_return records;
}

QCoro::Task<LiveChannelList> MergedPlaylistClient::getLiveStreams(bool force, std::optional<QString> categoryId)
{
    return mergedStreams<LiveChannel>(force, std::move(categoryId),
                                      [](PlaylistClient& client, bool f, std::optional<QString> c) {
                                          return client.getLiveStreams(f, std::move(c));
                                      });
}

QCoro::Task<MovieList> MergedPlaylistClient::getVodStreams(bool force, std::optional<QString> categoryId)
{
    return mergedStreams<Movie>(force, std::move(categoryId),
                                [](PlaylistClient& client, bool f, std::optional<QString> c) {
                                    return client.getVodStreams(f, std::move(c));
                                });
}

QCoro::Task<SeriesList> MergedPlaylistClient::getSeries(bool force, std::optional<QString> categoryId)
{
    return mergedStreams<Series>(force, std::move(categoryId),
                                 [](PlaylistClient& client, bool f, std::optional<QString> c) {
                                     return client.getSeries(f, std::move(c));
                                 });
}

QCoro::Task<SeriesSeasons> MergedPlaylistClient::getSeriesInfo(qint64 seriesId)
{
    auto alive = keepAlive();
    const auto [client, localId] = route(seriesId);
    if (!client)
        co_return SeriesSeasons{};
    SeriesSeasons seasons = co_await client->getSeriesInfo(localId);
    // The primary's episode ids need no change.
    if (seriesId < idRange)
        co_return seasons;
    // The same arithmetic as in route(), which has already found this index, so the cast cannot
    // overflow.
    const int index = int(seriesId / idRange - 1);
    for (SeasonEpisodes& season : seasons) {
        for (Episode& episode : season.episodes) {
            bool ok = false;
            const qint64 number = episode.id.toLongLong(&ok);
            // Episode ids are moved into the playlist's range so that episodeStreamUrl() can route
            // them later. An id that is not a number is treated as 0.
            episode.id = QString::number(mergedId(index, ok ? number : 0));
        }
    }
    co_return seasons;
}

QCoro::Task<EpgProgramList> MergedPlaylistClient::getShortEpg(qint64 streamId, int limit)
{
    auto alive = keepAlive();
    const auto [client, localId] = route(streamId);
    if (!client)
        co_return EpgProgramList{};
    co_return co_await client->getShortEpg(localId, limit);
}

QCoro::Task<AccountInfo> MergedPlaylistClient::getAccountInfo()
{
    // The account shown is the primary's alone; the others are not asked.
    return m_primary->getAccountInfo();
}

QString MergedPlaylistClient::liveStreamUrl(qint64 streamId) const
{
    const auto [client, localId] = route(streamId);
    // An id without an owner gives an empty address, as in the two methods below.
    return client ? client->liveStreamUrl(localId) : QString();
}

QString MergedPlaylistClient::movieStreamUrl(qint64 streamId, const QString& extension) const
{
    const auto [client, localId] = route(streamId);
    return client ? client->movieStreamUrl(localId, extension) : QString();
}

QString MergedPlaylistClient::episodeStreamUrl(qint64 episodeId, const QString& extension) const
{
    const auto [client, localId] = route(episodeId);
    return client ? client->episodeStreamUrl(localId, extension) : QString();
}

void MergedPlaylistClient::clearCaches()
{
    m_primary->clearCaches();
    for (const auto& client : std::as_const(m_others))
        client->clearCaches();
}

// Returns null without an active configuration, and the plain primary when no other playlist is
// enabled. Ids of the primary are the same either way, since merging leaves them unshifted.
std::shared_ptr<PlaylistClient> buildCatalogSource(const std::optional<PlaylistConfig>& activeConfig,
                                                   const PlaylistStore& store, const PlaylistClient::Services& services)
{
    if (!activeConfig)
        return nullptr;
    auto primary = std::make_shared<PlaylistClient>(*activeConfig, services, kSourceTimeout);
    MergedPlaylistClient::Others others;
    const QList<Playlist> playlists = store.load();
    for (int index = 0; index < playlists.size(); ++index) {
        const Playlist& playlist = playlists.at(index);
        // The key is the position in the full stored list, counting skipped playlists: with an
        // active, a disabled and an enabled one, the last gets index 2. Reordering the stored
        // playlists therefore changes the merged ids.
        if (playlist.enabled && !playlist.isActive)
            others.insert(index, std::make_shared<PlaylistClient>(playlist.config, services, kSourceTimeout));
    }
    if (others.isEmpty())
        return primary;
    return std::make_shared<MergedPlaylistClient>(std::move(primary), std::move(others));
}
