#pragma once

#include "core/sources/PlaylistClient.h"

#include <QRegularExpression>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// One catalog source over several enabled playlists: the active playlist (the primary) answers as it is, and
// every other enabled playlist is merged in under its position in the stored playlist list. The items of the
// playlist at position n get ids shifted into a range of their own, (n + 1) x 50,000,000 + id, and category
// ids "ag<n>:<id>"; every later request for such an id or category is routed back to the playlist that owns it.
// The catalog database stores these merged ids, so routing must stay as it is for the life of the source.
//
// The scheme holds while provider ids stay below 50,000,000: a larger primary id is routed to a merged playlist.
//
// A merged client is never changed: when the playlists change, a new source is built.
//
// Failures and threads are those of PlaylistClient: a primary's failure reaches the caller as the primary's
// AppException; a merged playlist's failure is dropped where noted. Joining merged lists runs off the event loop.
class MergedPlaylistClient : public PlaylistClient
{
public:
    static constexpr qint64 idRange = 50'000'000;
    using Others = std::map<int, std::shared_ptr<PlaylistClient>>;
    using CategoryLoader = std::function<QCoro::Task<CategoryList>(PlaylistClient& client)>;

    // A merged category id read back: the playlist position and the provider's own category id.
    struct CategoryRef
    {
        int index = 0;
        QString id;
    };
    // Where an item id belongs: the position of its playlist (none for the primary) and the provider's id.
    struct IdRef
    {
        std::optional<int> index;
        qint64 localId = 0;
    };

    // Built with the primary's configuration, services and timeout as its own; its own caches stay empty.
    MergedPlaylistClient(std::shared_ptr<PlaylistClient> primary, Others others);
    ~MergedPlaylistClient() override;

    const std::shared_ptr<PlaylistClient>& primary() const { return m_primary; }
    const Others& others() const { return m_others; }
    // The merged client at that position, or null.
    std::shared_ptr<PlaylistClient> clientAt(int index) const;

    static qint64 mergedId(int index, qint64 id) { return qint64(index + 1) * idRange + id; }
    // The provider's episode id read as an integer (0 when it is not one), shifted.
    static QString mergedEpisodeId(int index, const QString& id);
    static QString mergedCategoryId(int index, const QString& id);
    // "^ag(\d+):(.*)$"; none for any other id.
    static std::optional<CategoryRef> parseCategoryId(const QString& id);
    static IdRef routeId(qint64 id);

    // The primary's categories (its failure fails the call), then each merged playlist's in ascending position,
    // asked one after another, with prefixed ids; a merged playlist that fails adds nothing. A merged client
    // given to the loader merges its own.
    QCoro::Task<CategoryList> mergeCategories(CategoryLoader loader);

    QCoro::Task<CategoryList> getLiveCategories(bool force = false) override;
    QCoro::Task<CategoryList> getVodCategories(bool force = false) override;
    QCoro::Task<CategoryList> getSeriesCategories(bool force = false) override;
    // Without a category: the primary's list (its failure fails the call), then each merged playlist's with
    // merged ids, one after another; a merged playlist that fails adds nothing. With "ag<n>:<id>": that
    // playlist's list of its category <id> (its failure reaches the caller; no playlist at n gives none).
    QCoro::Task<LiveChannelList> getLiveStreams(
        bool force = false, std::optional<QString> categoryId = std::nullopt) override;
    QCoro::Task<MovieList> getVodStreams(bool force = false, std::optional<QString> categoryId = std::nullopt) override;
    QCoro::Task<SeriesList> getSeries(bool force = false, std::optional<QString> categoryId = std::nullopt) override;
    // The merged lists above (forced), each handed to pieces whole.
    QCoro::Task<> streamLiveStreams(RecordPieces<LiveChannel> pieces) override;
    QCoro::Task<> streamVodStreams(RecordPieces<Movie> pieces) override;
    QCoro::Task<> streamSeries(RecordPieces<Series> pieces) override;
    // Routed by id; no playlist at the id's position gives an empty answer.
    QCoro::Task<SeriesSeasons> getSeriesInfo(qint64 seriesId) override;
    QCoro::Task<EpgProgramList> getShortEpg(qint64 streamId, int limit) override;
    // The primary's.
    QCoro::Task<AccountInfo> getAccountInfo() override;

    QString liveStreamUrl(qint64 streamId) const override;
    QString movieStreamUrl(qint64 streamId, const QString& extension) const override;
    QString episodeStreamUrl(qint64 episodeId, const QString& extension) const override;

    // Every held client's.
    void clearCaches() override;
    void forgetStreamLists() override;

private:
    template <typename Record>
    using StreamFetch = QCoro::Task<QList<Record>> (PlaylistClient::*)(bool, std::optional<QString>);

    template <typename Record>
    QCoro::Task<QList<Record>> mergedStreams(StreamFetch<Record> fetch, bool force, std::optional<QString> categoryId);

    std::shared_ptr<PlaylistClient> m_primary;
    Others m_others;
};
