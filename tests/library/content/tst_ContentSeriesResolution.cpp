// Which catalog series a details page opened from a watched episode belongs to, over a loopback provider and a
// real catalog database: a database match whose name is another show's is rejected and never tried, the scan of
// the provider's series lists finds the show (a failing category passed over), a candidate that holds the watched
// episode wins over one that does not, and when none does the first one skipped is taken after all, with the first
// cover any skipped one had. Each decision is logged under "match".

#include "library/SeriesRig.h"

#include "core/log/AppLog.h"
#include "library/content/ContentDetailsState.h"

#include <QtTest>

namespace {

// One series of the provider's lists: its category, and whether its seasons hold the watched episode.
struct ListedSeries
{
    QString category;
    qint64 id = 0;
    QString name;
    QString cover;
    bool hasEpisode = false;
};

struct Scenario
{
    QList<Series> catalog; // rows of the catalog database
    QList<qint64> catalogWithEpisode; // which of them hold the watched episode
    QList<ListedSeries> listed; // the provider's series lists, by category "1" then "2"
    QString failingCategory; // a category whose list the provider refuses
    qint64 accepted = 0;
    QString cover; // the accepted series' cover
    QList<qint64> tried; // the series whose seasons were asked for, in order
    QStringList logged; // lines of the "match" log, in order
};

// The watched episode: season 2, episode 5 of its show, episode id 1205.
const QString watchedTitle = QStringLiteral("Blue Harbor - S02E05 - Breakage");
constexpr qint64 watchedEpisode = 1205;

Series catalogSeries(qint64 id, const QString& name, const QString& cover = {})
{
    Series series = makeSeries(id, name, QStringLiteral("1"));
    series.cover = cover;
    return series;
}

QList<qint64> seriesInfoAsked(SeriesRig& rig)
{
    QList<qint64> ids;
    for (const RecordedRequest& request : rig.provider.server().requests(QStringLiteral("/player_api.php"))) {
        if (request.query.queryItemValue(QStringLiteral("action")) == QLatin1String("get_series_info"))
            ids << request.query.queryItemValue(QStringLiteral("series_id")).toLongLong();
    }
    return ids;
}

QStringList matchLines()
{
    QStringList lines;
    for (const QString& line : AppLog::memoryText().split(u'\n')) {
        const qsizetype at = line.indexOf(QLatin1String("[match] "));
        if (at >= 0)
            lines << line.mid(at + 8);
    }
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(Scenario)

class ContentSeriesResolutionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLog::reset(); }

    void theShowIsFound_data()
    {
        QTest::addColumn<Scenario>("scenario");
        const QString harbor = QStringLiteral("\"Blue Harbor - S02E05 - Breakage\"");

        Scenario scan;
        scan.listed = { { "1", 201, "Other Show", {}, true }, { "2", 305, "Blue Harbor", "http://art/305.png", true } };
        scan.accepted = 305;
        scan.cover = QStringLiteral("http://art/305.png");
        scan.tried = { 305 };
        scan.logged = { "title \"blue harbor\" name-matched series \"Blue Harbor\" (id=305)",
            "accepted seriesId=305 for " + harbor };
        QTest::newRow("the provider's lists") << scan;

        Scenario failing = scan;
        failing.listed.prepend({ "1", 202, "Blue Harbor", {}, true });
        failing.failingCategory = QStringLiteral("1");
        QTest::newRow("a failing category passed over") << failing;

        // "blue harbors" holds "blue harbor", but shares one word of two with it: another show.
        Scenario rejected;
        rejected.catalog = { catalogSeries(77, "Blue Harbors") };
        rejected.catalogWithEpisode = { 77 };
        rejected.listed = { { "1", 305, "Blue Harbor", "http://art/305.png", true } };
        rejected.accepted = 305;
        rejected.cover = QStringLiteral("http://art/305.png");
        rejected.tried = { 305 };
        rejected.logged = { "REJECTED db match seriesId=77 (\"Blue Harbors\") for title \"Blue Harbor\"",
            "title \"blue harbor\" name-matched series \"Blue Harbor\" (id=305)",
            "accepted seriesId=305 for " + harbor };
        QTest::newRow("a database match of another show") << rejected;

        Scenario preferred;
        preferred.listed
            = { { "1", 501, "Blue Harbor", {}, false }, { "2", 502, "Blue Harbor", "http://art/502.png", true } };
        preferred.accepted = 502;
        preferred.cover = QStringLiteral("http://art/502.png");
        preferred.tried = { 501, 502 };
        preferred.logged = { "title \"blue harbor\" name-matched series \"Blue Harbor\" (id=501)",
            "seriesId=501 matches by name but lacks watched episode 1205 — skipping",
            "title \"blue harbor\" name-matched series \"Blue Harbor\" (id=502)",
            "accepted seriesId=502 for " + harbor };
        QTest::newRow("the one with the episode") << preferred;

        // Neither holds the episode: the first one skipped is taken, with the first cover a skipped one had.
        Scenario fallback = preferred;
        fallback.listed[1].hasEpisode = false;
        fallback.accepted = 501;
        fallback.cover = QStringLiteral("http://art/502.png");
        fallback.tried = { 501, 502, 501 };
        fallback.logged = { "title \"blue harbor\" name-matched series \"Blue Harbor\" (id=501)",
            "seriesId=501 matches by name but lacks watched episode 1205 — skipping",
            "title \"blue harbor\" name-matched series \"Blue Harbor\" (id=502)",
            "seriesId=502 matches by name but lacks watched episode 1205 — skipping",
            "no candidate contains episode 1205; falling back to seriesId=501", "accepted seriesId=501 for " + harbor };
        QTest::newRow("the fallback") << fallback;

        // The database's candidate lacks the episode and the scan finds nothing better: it comes back at the end,
        // with the cover the catalog has for it.
        Scenario databaseFallback;
        databaseFallback.catalog = { catalogSeries(601, "Blue Harbor", "http://art/601.png") };
        databaseFallback.listed = { { "1", 201, "Other Show", {}, true } };
        databaseFallback.accepted = 601;
        databaseFallback.cover = QStringLiteral("http://art/601.png");
        databaseFallback.tried = { 601, 601 };
        databaseFallback.logged = { "seriesId=601 matches by name but lacks watched episode 1205 — skipping",
            "no candidate contains episode 1205; falling back to seriesId=601", "accepted seriesId=601 for " + harbor };
        QTest::newRow("the database's candidate as the fallback") << databaseFallback;
    }
    void theShowIsFound()
    {
        QFETCH(Scenario, scenario);
        SeriesRig rig;
        rig.fillCatalog({ makeCategory("1", "Drama") }, scenario.catalog);
        for (const Series& series : std::as_const(scenario.catalog)) {
            const bool has = scenario.catalogWithEpisode.contains(series.seriesId);
            rig.provider.answerSeriesInfo(
                series.seriesId, seriesInfoJson(has ? QList<int> { 4, 5 } : QList<int> { 4 }));
        }
        rig.answerCategories("[{\"category_id\":\"1\",\"category_name\":\"Drama\",\"parent_id\":0},"
                             "{\"category_id\":\"2\",\"category_name\":\"Crime\",\"parent_id\":0}]");
        QHash<QString, QByteArrayList> lists;
        for (const ListedSeries& series : std::as_const(scenario.listed)) {
            lists[series.category] << seriesJson(series.id, series.name, series.category, "8", series.cover);
            rig.provider.answerSeriesInfo(
                series.id, seriesInfoJson(series.hasEpisode ? QList<int> { 4, 5 } : QList<int> { 4 }));
        }
        for (const QString& category : { QStringLiteral("1"), QStringLiteral("2") })
            rig.answerSeries(category, '[' + lists.value(category).join(',') + ']');
        if (!scenario.failingCategory.isEmpty()) {
            rig.provider.server().setHandler(
                QStringLiteral("/player_api.php?action=get_series&category_id=") + scenario.failingCategory,
                [](const RecordedRequest&) { return ScriptedAnswer::withStatus(500, "down"); });
        }

        ContentDetailsArgs args;
        args.title = watchedTitle;
        args.streamUrl = rig.episodeUrl(watchedEpisode);
        args.client = rig.client;
        args.config = rig.provider.config();
        ContentDetailsState::Services services;
        services.database = &rig.database;
        services.preferences = rig.preferences.get();
        services.history = &rig.history;
        services.downloads = &rig.downloads.manager;
        services.clock = &rig.clock;
        ContentDetailsState state(args, services);
        waitForTask(state.loadDetails(), 60000);

        QVERIFY(!state.loadFailed());
        QCOMPARE(state.watchedEpisodeId(), std::optional<QString>(QStringLiteral("1205")));
        QCOMPARE(state.seasons().isEmpty(), false);
        QCOMPARE(matchLines(), scenario.logged);
        QCOMPARE(seriesInfoAsked(rig), scenario.tried);
        QVERIFY(state.resolvedSeries());
        QCOMPARE(state.resolvedSeries()->seriesId, scenario.accepted);
        QCOMPARE(state.resolvedSeries()->cover, scenario.cover);
        QCOMPARE(state.resolvedSeries()->name, watchedTitle);
    }
};

QTEST_MAIN(ContentSeriesResolutionTest)
#include "tst_ContentSeriesResolution.moc"
