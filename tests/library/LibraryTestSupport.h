/*
 * Catalog data for library tests, without a provider on the network. ListedClient overrides the
 * list requests and answers them from public members, which a test fills before it hands the
 * client to the code under test. The stream and series requests pass through note(), which records
 * them and can make them fail. The fixture functions build single rows, and writeCatalog puts such
 * rows straight into a database, with no client involved.
 */
#pragma once

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogTables.h"
#include "core/sources/PlaylistClient.h"
#include "support/TaskWait.h"

#include <QHash>
#include <QStringList>

// A provider whose lists are in memory; it counts which categories were asked for, and fails from a given
// number of list requests on when told to.
class ListedClient : public PlaylistClient
{
public:
    ListedClient()
        : PlaylistClient(testConfig(), Services {})
    {
    }

    static PlaylistConfig testConfig()
    {
        PlaylistConfig config;
        config.name = QStringLiteral("Test");
        config.server = QStringLiteral("http://127.0.0.1:9");
        config.username = QStringLiteral("user");
        config.password = QStringLiteral("pass");
        return config;
    }

    CategoryList liveCategories, vodCategories, seriesCategories;
    QHash<QString, LiveChannelList> channels;
    QHash<QString, MovieList> movies;
    QHash<QString, SeriesList> series;
    // Category list requests are not recorded here, so they don't count towards failFromRequest
    // either.
    QStringList asked; // "live:<id>", "vod:<id>", "series:<id>"
    int failFromRequest = -1; // the request number (from 0) that fails first; -1 never

    // as_const makes the result a copy, so the member keeps its list for the next request.
    QCoro::Task<CategoryList> getLiveCategories(bool) override { co_return std::as_const(liveCategories); }
    QCoro::Task<CategoryList> getVodCategories(bool) override { co_return std::as_const(vodCategories); }
    QCoro::Task<CategoryList> getSeriesCategories(bool) override { co_return std::as_const(seriesCategories); }
    QCoro::Task<LiveChannelList> getLiveStreams(bool, std::optional<QString> id) override
    {
        // A request without a category is recorded as the bare prefix and looks up the empty key.
        // A key that was not filled gives an empty list, not an error.
        note(QStringLiteral("live:") + id.value_or(QString()));
        co_return channels.value(id.value_or(QString()));
    }
    QCoro::Task<MovieList> getVodStreams(bool, std::optional<QString> id) override
    {
        note(QStringLiteral("vod:") + id.value_or(QString()));
        co_return movies.value(id.value_or(QString()));
    }
    QCoro::Task<SeriesList> getSeries(bool, std::optional<QString> id) override
    {
        note(QStringLiteral("series:") + id.value_or(QString()));
        co_return series.value(id.value_or(QString()));
    }

private:
    void note(const QString& what)
    {
        // A refused request is not appended, so the count stays put and later ones fail too: with
        // 2, two requests succeed and the third and after throw. The throw happens inside the
        // calling coroutine and reaches whoever awaits its task.
        if (failFromRequest >= 0 && asked.size() >= failFromRequest)
            throw AppException(QStringLiteral("provider down"));
        asked.append(what);
    }
};

inline Movie fixtureMovie(
    qint64 id, const QString& name, const QString& category = QStringLiteral("1"), const QString& rating = QString())
{
    Movie movie;
    movie.streamId = id;
    movie.name = name;
    movie.icon = QStringLiteral("http://127.0.0.1:9/%1.jpg").arg(id);
    movie.categoryId = category;
    movie.rating = rating;
    return movie;
}

inline LiveChannel fixtureChannel(qint64 id, const QString& name)
{
    LiveChannel channel;
    channel.streamId = id;
    channel.name = name;
    channel.categoryId = QStringLiteral("1");
    return channel;
}

inline Series fixtureSeries(qint64 id, const QString& name, const QString& genre = QString())
{
    Series item;
    item.seriesId = id;
    item.name = name;
    item.genre = genre;
    item.categoryId = QStringLiteral("1");
    return item;
}

// Writes the three tables through the sync's own batches.
inline void writeCatalog(
    CatalogDatabase& database, const LiveChannelList& live, const MovieList& movies, const SeriesList& series = {})
{
    // Each batch is waited for before the next starts, so the rows can be read once this returns.
    waitForTask(database.runBatch(CatalogTables::liveBatch(live)));
    waitForTask(database.runBatch(CatalogTables::movieBatch(movies)));
    waitForTask(database.runBatch(CatalogTables::seriesBatch(series)));
}
