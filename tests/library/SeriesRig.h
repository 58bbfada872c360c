/*
 * Builds a provider's JSON answers and the matching catalog rows, and joins them to the parts a
 * series screen works with. The provider and the database are filled separately: answerCategories
 * and answerSeries set what the client downloads, fillCatalog what the catalog already holds, and
 * a test may let the two differ. Playback ends in SeriesRig itself, which is the player opener and
 * keeps the arguments in played.
 */
#pragma once

// A provider with series on loopback, the catalog database that a sync of it would have filled, a watch history,
// a download manager and a player opener that records what it was asked to play: what the series and details
// screens need, with the real parts.

#include "downloads/DownloadRig.h"
#include "support/FakeCatalogProvider.h"
#include "support/ScaledClock.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogTables.h"
#include "core/sources/PlaylistClient.h"
#include "core/stores/ProfileKeySource.h"
#include "core/stores/WatchHistoryStore.h"
#include "platform/http/HttpClient.h"
#include "playback/screen/PlayerOpener.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <QCoroTask>

#include <memory>

struct DefaultProfileKeys : ProfileKeySource
{
    // The key "history" becomes "default_history".
    QString profileKey(const QString& baseKey) const override { return QStringLiteral("default_") + baseKey; }
};

inline QByteArray seriesJson(
    qint64 id, const QString& name, const QString& category, const QString& rating = "8", const QString& cover = {})
{
    // The id goes in first, then the four texts in one arg call, so a percent sign in a name is
    // not taken for a later placeholder. Nothing is escaped: the texts must not hold double quotes
    // or backslashes.
    return QStringLiteral(
        R"({"series_id":%1,"name":"%2","cover":"%3","plot":"","cast":"","director":"","genre":"Drama",)"
        R"("releaseDate":"","rating":"%4","category_id":"%5","backdrop_path":[]})")
        .arg(id)
        .arg(name, cover, rating, category)
        .toUtf8();
}

// Seasons of n episodes each, ids base + season * 100 + episode, extension mp4.
inline QByteArray seriesInfoJson(const QList<int>& episodesPerSeason, qint64 base = 1000)
{
    // With { 4, 2 } and the default base, season 1 has the ids 1101 to 1104 and season 2 has 1201
    // and 1202. An empty list gives an empty "episodes" object.
    QStringList seasons;
    for (int s = 0; s < episodesPerSeason.size(); ++s) {
        QStringList episodes;
        for (int e = 1; e <= episodesPerSeason[s]; ++e) {
            // The third episode of each season has no title, so the reader of the answer meets
            // that case too.
            const QString title = e == 3 ? QString() : QStringLiteral("Chapter %1").arg(e);
            // The episode number fills both %2 places: episode 2 also gets the duration 00:42:00.
            episodes.append(QStringLiteral(R"({"id":"%1","episode_num":%2,"title":"%3","container_extension":"mp4",)"
                                           R"("info":{"duration":"00:4%2:00"}})")
                                .arg(base + (s + 1) * 100 + e)
                                .arg(e)
                                .arg(title));
        }
        seasons.append(QStringLiteral(R"("%1":[%2])").arg(s + 1).arg(episodes.join(u',')));
    }
    return (QStringLiteral(R"({"info":{"name":"x"},"episodes":{)") + seasons.join(u',') + QStringLiteral("}}"))
        .toUtf8();
}

// The order of the members matters: the database and the preferences open in the folders of temp,
// and history refers to the preferences, profiles and clock declared above it. Destruction runs
// the other way, so the folders go last.
struct SeriesRig : PlayerOpener
{
    TempAppFolders temp;
    ScaledClock clock { 2000 }; // the client's retry waits pass at once
    HttpClient http;
    FakeXtreamProvider provider { QStringLiteral("user"), QStringLiteral("pass") };
    std::shared_ptr<PlaylistClient> client;
    CatalogDatabase database { temp.folders().support };
    std::unique_ptr<PreferenceStore> preferences = temp.openPreferences();
    DefaultProfileKeys profiles;
    WatchHistoryStore history { *preferences, profiles, clock };
    DownloadRig downloads;
    QList<PlayerScreenArgs> played;

    SeriesRig()
    {
        // The client gets the addresses of http and clock, so a shared copy of it must not be used
        // after the rig is gone.
        client = std::make_shared<PlaylistClient>(provider.config(),
            PlaylistClient::Services { &http, nullptr, &clock, [](const QString&) { return true; } });
    }

    void answerCategories(const QByteArray& json) { provider.answer(QStringLiteral("get_series_categories"), json); }
    void answerSeries(const QString& categoryId, const QByteArray& json)
    {
        // The JSON is captured by value because the handler runs later, when the caller's array
        // may no longer exist.
        provider.server().setHandler(QStringLiteral("/player_api.php?action=get_series&category_id=") + categoryId,
            [json](const RecordedRequest&) { return ScriptedAnswer::json(json); });
    }
    void fillCatalog(const CategoryList& categories, const SeriesList& series)
    {
        waitForTask(database.runBatch(CatalogTables::categoryBatch(categories, QStringLiteral("series"))));
        waitForTask(database.runBatch(CatalogTables::seriesBatch(series)));
    }
    // Finishes at once without opening a player, so a caller that awaits it goes straight on.
    QCoro::Task<> play(PlayerScreenArgs args) override
    {
        played.append(args);
        co_return;
    }
    // The extension is the one seriesInfoJson gives its episodes, so the address for 1102 belongs
    // to the episode with that id.
    QString episodeUrl(qint64 id) const { return provider.config().episodeStreamUrl(id, QStringLiteral("mp4")); }
};

inline Series makeSeries(qint64 id, const QString& name, const QString& category, const QString& rating = "8")
{
    Series series;
    series.seriesId = id;
    series.name = name;
    series.categoryId = category;
    series.rating = rating;
    series.genre = QStringLiteral("Drama");
    return series;
}

inline Category makeCategory(const QString& id, const QString& name)
{
    Category category;
    category.id = id;
    category.name = name;
    return category;
}
