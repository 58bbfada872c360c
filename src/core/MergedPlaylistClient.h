#pragma once

#include "core/PlaylistClient.h"

#include <QMap>

#include <functional>
#include <memory>

class PlaylistStore;

// A catalog source over the active playlist (the primary) and the other enabled playlists. Items of the
// playlist at position n of the stored list get ids shifted by (n + 1) × 50,000,000 and categories prefixed
// "ag<n>:", so they stay apart in one catalog; requests for such ids and categories are routed back to the
// playlist that owns them. The primary's ids pass unchanged. Unambiguous while provider ids stay below
// 50,000,000.
//
// Built anew whenever the playlists change; its own caches stay empty, the clients it holds keep theirs.
class MergedPlaylistClient : public PlaylistClient
{
public:
    static constexpr qint64 idRange = 50'000'000;
    using CategoryLoader = std::function<QCoro::Task<CategoryList>(PlaylistClient& client)>;
    using Others = QMap<int, std::shared_ptr<PlaylistClient>>;

    MergedPlaylistClient(std::shared_ptr<PlaylistClient> primary, Others others);

    const std::shared_ptr<PlaylistClient>& primary() const { return m_primary; }
    const Others& others() const { return m_others; }

    static qint64 mergedId(int index, qint64 id) { return (qint64(index) + 1) * idRange + id; }
    static QString mergedCategoryId(int index, const QString& categoryId);
    // The playlist index and the provider's category id of an "ag<n>:<id>" category, or nothing.
    static std::optional<std::pair<int, QString>> splitCategoryId(const QString& categoryId);

    // The categories of any client: the loader applied to it, or, for a merged client, its merge.
    static QCoro::Task<CategoryList> mergeCategories(PlaylistClient& client, CategoryLoader loader);
    // The primary's categories (a failure fails the call), then each merged playlist's in index order, prefixed.
    // A merged playlist that fails adds nothing.
    QCoro::Task<CategoryList> mergeCategories(CategoryLoader loader);

    QCoro::Task<CategoryList> getLiveCategories(bool force = false) override;
    QCoro::Task<CategoryList> getVodCategories(bool force = false) override;
    QCoro::Task<CategoryList> getSeriesCategories(bool force = false) override;
    QCoro::Task<LiveChannelList> getLiveStreams(bool force = false,
                                                std::optional<QString> categoryId = std::nullopt) override;
    QCoro::Task<MovieList> getVodStreams(bool force = false, std::optional<QString> categoryId = std::nullopt) override;
    QCoro::Task<SeriesList> getSeries(bool force = false, std::optional<QString> categoryId = std::nullopt) override;
    QCoro::Task<SeriesSeasons> getSeriesInfo(qint64 seriesId) override;
    QCoro::Task<EpgProgramList> getShortEpg(qint64 streamId, int limit) override;
    QCoro::Task<AccountInfo> getAccountInfo() override;
    QString liveStreamUrl(qint64 streamId) const override;
    QString movieStreamUrl(qint64 streamId, const QString& extension) const override;
    QString episodeStreamUrl(qint64 episodeId, const QString& extension) const override;
    void clearCaches() override;

    // The client that owns an id and the provider's id there; no client when the id names a playlist index
    // without one (removed or disabled since the catalog was stored).
    std::pair<PlaylistClient*, qint64> route(qint64 id) const;

private:
    template<typename Record>
    QCoro::Task<QList<Record>> mergedStreams(
        bool force, std::optional<QString> categoryId,
        std::function<QCoro::Task<QList<Record>>(PlaylistClient&, bool, std::optional<QString>)> load);

    std::shared_ptr<PlaylistClient> m_primary;
    Others m_others;
};

// The catalog source for the active configuration: the plain client of the active playlist, or a merged client
// when other stored playlists are enabled. Every client gets a 60-second timeout. Nothing without a
// configuration.
std::shared_ptr<PlaylistClient> buildCatalogSource(const std::optional<PlaylistConfig>& activeConfig,
                                                   const PlaylistStore& store, const PlaylistClient::Services& services);
