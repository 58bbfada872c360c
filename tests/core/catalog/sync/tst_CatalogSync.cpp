#include "core/ClientTestSupport.h"
#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogTables.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "core/catalog/sync/CatalogSource.h"
#include "core/catalog/sync/CatalogSync.h"
#include "core/log/AppLog.h"
#include "core/records/CatalogLanguageFilter.h"
#include "core/sources/MergedPlaylistClient.h"
#include "platform/PreferenceKeys.h"
#include "platform/http/BodyBudget.h"
#include "platform/http/HttpClient.h"
#include "support/FakeCatalogProvider.h"
#include "support/FakeClock.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr qint64 hourMs = 60 * 60 * 1000;

// A screen watching the sync: hands it its source, and records every status it publishes, every message and every
// end of a start, and the state last published.
class RecordingHost
{
public:
    std::shared_ptr<PlaylistClient> source;
    PlaylistConfig config;
    QString name;
    CatalogSyncState state;
    QStringList statuses;
    QStringList messages;
    int focusRestores = 0;

    void watch(CatalogSync& sync)
    {
        sync.setSource(CatalogSyncSource { source, config, name });
        QObject::connect(&sync, &CatalogSync::stateChanged, &sync, [this, &sync] {
            state = sync.state();
            if (statuses.isEmpty() || statuses.constLast() != state.statusText)
                statuses.append(state.statusText);
        });
        QObject::connect(&sync, &CatalogSync::messageShown, &sync,
            [this](const QString& text, std::chrono::milliseconds) { messages.append(text); });
        QObject::connect(&sync, &CatalogSync::startFinished, &sync, [this] { ++focusRestores; });
    }
};

// Xtream account A (active, index 0) and an M3U playlist B (enabled, index 1).
const QByteArray kPlaylistB = "#EXTM3U\n"
                              "#EXTINF:-1 tvg-id=\"b1\" group-title=\"B News\",B News [HD]\n"
                              "http://127.0.0.1:9/live/x/y/1.ts\n"
                              "#EXTINF:-1 group-title=\"B Films\",B Film (2020)\n"
                              "http://127.0.0.1:9/movie/x/y/2.mkv\n"
                              "#EXTINF:-1 group-title=\"B Shows\",B Show S01 E01\n"
                              "http://127.0.0.1:9/series/x/y/3.mp4\n"
                              "#EXTINF:-1 group-title=\"B Shows\",B Show S01 E02\n"
                              "http://127.0.0.1:9/series/x/y/4.mp4\n";

QList<qint64> column(CatalogDatabase& db, const QString& sql)
{
    QList<qint64> values;
    for (const CatalogRow& row : waitForTask(db.query(sql)))
        values.append(row.first().toLongLong());
    return values;
}

QStringList textColumn(CatalogDatabase& db, const QString& sql)
{
    QStringList values;
    for (const CatalogRow& row : waitForTask(db.query(sql)))
        values.append(row.first().toString());
    return values;
}

// The schema as the readers see it: every table with its columns (name, type, NOT NULL, default, key) and every
// index with its table and columns. A table refilled whole is built beside the old one and takes its place, with
// its indexes made again at the end; after any sync, complete or failed, the schema must be a fresh file's, with
// nothing of the refill left behind.
QStringList schemaOf(CatalogDatabase& db)
{
    QStringList objects;
    const CatalogRows rows = waitForTask(db.query(QStringLiteral(
        "SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name")));
    for (const CatalogRow& row : rows) {
        const QString type = row.value(QStringLiteral("type")).toString();
        const QString name = row.value(QStringLiteral("name")).toString();
        QStringList parts { type, name, row.value(QStringLiteral("tbl_name")).toString() };
        const QString details = type == QLatin1String("table")
            ? QStringLiteral(
                "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || ifnull(dflt_value, '-') || ' ' "
                "|| pk FROM pragma_table_info(?) ORDER BY cid")
            : QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno");
        for (const CatalogRow& column : waitForTask(db.query(details, { name })))
            parts.append(column.first().toString());
        objects.append(parts.join(u' '));
    }
    return objects;
}

QStringList freshSchema()
{
    TempAppFolders temp;
    CatalogDatabase fresh(temp.folders().support);
    return schemaOf(fresh);
}

QList<qint64> movieIds(const MovieList& movies)
{
    QList<qint64> ids;
    for (const Movie& movie : movies)
        ids.append(movie.streamId);
    return ids;
}

// The answers to one scripted attempt: "503", "403", "429"... (that status), "html" (a provider's error page with
// status 200), "drop" (the connection closes unanswered), or "ok" (the given list). The network stack sends a
// request once more by itself when a connection closes before any answer, so a failed attempt there takes two
// dropped connections.
QList<ScriptedAnswer> attemptAnswers(const QString& kind, const QByteArray& list = {})
{
    if (kind == QLatin1String("ok"))
        return { ScriptedAnswer::json(list) };
    if (kind == QLatin1String("html"))
        return { ScriptedAnswer::text(" <!DOCTYPE html><title>Busy</title>", "text/html") };
    if (kind == QLatin1String("drop"))
        return { ScriptedAnswer::dropped(), ScriptedAnswer::dropped() };
    return { ScriptedAnswer::withStatus(kind.toInt(), "busy") };
}

// The user agent of each attempt at an action (a request the network stack sent again counts once).
QList<QByteArray> userAgentsOf(const ScriptedHttpServer& server, const QString& action)
{
    QList<QByteArray> agents;
    for (const RecordedRequest& request : server.requests(QStringLiteral("/player_api.php"))) {
        if (request.query.queryItemValue(QStringLiteral("action")) != action)
            continue;
        if (agents.isEmpty() || agents.constLast() != request.userAgent())
            agents.append(request.userAgent());
    }
    return agents;
}

QList<QByteArray> firstUserAgents(int count)
{
    QList<QByteArray> agents;
    for (int attempt = 1; attempt <= count; ++attempt)
        agents.append(PlaylistClient::userAgent(attempt));
    return agents;
}

// A list of count stream items (ids from firstId), each with a name and an address of varied text, so that it
// neither compresses much nor reads as anything but what it is. The list is left open when closed is false.
QByteArray streamItems(int count, qint64 firstId = 1, bool closed = true)
{
    QByteArray list = "[";
    for (int i = 0; i < count; ++i) {
        const QByteArray id = QByteArray::number(firstId + i);
        const QByteArray salt = QByteArray::number(quint64(firstId + i) * 0x9E3779B97F4A7C15ull, 36);
        list += QByteArray(i ? "," : "") + "{\"stream_id\":" + id + ",\"series_id\":" + id + ",\"name\":\"Item " + salt
            + "\",\"stream_icon\":\"http://img.example/" + salt + ".jpg\",\"category_id\":\"1\"}";
    }
    return closed ? list + "]" : list;
}

// An answer that never ends as far as a reader with a small bound can tell: a list that goes on for many times
// that bound, without a length, in plain text or as gzip (stored blocks, so it is as large on the wire as when
// unpacked), ending with the connection before it is complete.
ScriptedAnswer endlessAnswer(bool gzip)
{
    constexpr qint64 endlessBytes = 24 * 1024 * 1024;
    ScriptedAnswer answer = ScriptedAnswer::json(streamItems(2000, 1, false));
    answer.omitContentLength = true;
    if (!gzip) {
        answer.generatedBodyBytes = endlessBytes;
        return answer;
    }
    static const QByteArray packed = [] {
        const QByteArray items = streamItems(2000, 1, false);
        QByteArray text = items;
        for (qint64 next = 2001; text.size() < endlessBytes; next += 2000)
            text += ',' + streamItems(2000, next, false).mid(1);
        // gzip header (deflate, no name, no time), then stored blocks none of which is the last.
        QByteArray out = QByteArray::fromHex("1f8b0800000000000003");
        for (qsizetype at = 0; at < text.size(); at += 0xFFFF) {
            const quint16 length = quint16(std::min<qsizetype>(0xFFFF, text.size() - at));
            out += char(0);
            out += char(length & 0xFF);
            out += char(length >> 8);
            out += char(~length & 0xFF);
            out += char((~length >> 8) & 0xFF);
            out += text.mid(at, length);
        }
        return out;
    }();
    answer.body = packed;
    answer.headers.append({ QByteArray("Content-Encoding"), QByteArray("gzip") });
    return answer;
}

Movie movie(qint64 id, const QString& name)
{
    Movie made;
    made.streamId = id;
    made.name = name;
    return made;
}

// Hands its movies in runs, then starts again with another list.
class RestartingClient : public PlaylistClient
{
public:
    using PlaylistClient::PlaylistClient;

    QCoro::Task<> streamVodStreams(RecordPieces<Movie> pieces) override
    {
        pieces.add({ movie(1, QStringLiteral("One")), movie(2, QStringLiteral("Two")) });
        pieces.add({ movie(3, QStringLiteral("Three [HD]")) });
        pieces.restart();
        pieces.add({ movie(4, QStringLiteral("Four")) });
        pieces.add({});
        pieces.add({ movie(5, QStringLiteral("Five [HD]")) });
        co_return;
    }
};

} // namespace

class TestCatalogSync : public QObject
{
    Q_OBJECT
private:
    struct Fixture
    {
        TempAppFolders temp;
        std::unique_ptr<PreferenceStore> preferences = temp.openPreferences();
        CatalogDatabase database { temp.folders().support };
        FakeClock clock;
        HttpClient http;
        PlaylistClient::Services services { &http, nullptr, &clock, [](const QString&) { return true; } };
        FakeXtreamProvider a { QStringLiteral("user"), QStringLiteral("pass") };
        FakeM3uProvider b { kPlaylistB };

        Fixture()
        {
            a.answer(QStringLiteral("get_live_categories"), R"([{"category_id":"1","category_name":"A News"}])");
            a.answer(QStringLiteral("get_live_streams"),
                R"([{"stream_id":11,"name":"A One [HD]","category_id":"1","epg_channel_id":"a1"},)"
                R"({"stream_id":12,"name":"A Two","category_id":"1"}])");
            a.answer(QStringLiteral("get_vod_categories"), R"([{"category_id":"2","category_name":"A Films"}])");
            a.answer(QStringLiteral("get_vod_streams"),
                R"([{"stream_id":21,"name":"FR - Le Film [HD]","category_id":"2","container_extension":"mkv"},)"
                R"({"stream_id":22,"name":"The Film","category_id":"2","tmdb":"603"}])");
            a.answer(QStringLiteral("get_series_categories"), R"([{"category_id":"3","category_name":"A Shows"}])");
            a.answer(QStringLiteral("get_series"), R"([{"series_id":31,"name":"A Show [HD]","category_id":"3"}])");
            CatalogNameRules::replace({ *NameRule::compile(QStringLiteral("\\s*\\[hd\\]"), QStringLiteral("i"), {}) });
        }
        ~Fixture()
        {
            CatalogNameRules::clear();
            CatalogLanguageFilter::setSetting(QString());
        }
        QList<Playlist> playlists() const
        {
            Playlist first;
            first.id = QStringLiteral("pl_a");
            first.name = QStringLiteral("A");
            first.config = a.config(QStringLiteral("A"));
            first.isActive = true;
            Playlist second;
            second.id = QStringLiteral("pl_b");
            second.name = QStringLiteral("B");
            second.config = b.config(QStringLiteral("B"));
            return { first, second };
        }
        std::unique_ptr<RecordingHost> host()
        {
            auto made = std::make_unique<RecordingHost>();
            made->config = a.config(QStringLiteral("A"));
            made->name = QStringLiteral("A");
            made->source = buildCatalogSource(made->config, playlists(), services);
            return made;
        }
        CatalogSync::Services syncServices() { return { database, *preferences, clock }; }
        std::optional<qint64> lastSync() const { return preferences->getInt(PreferenceKeys::lastSyncTimestamp.key()); }
    };

private Q_SLOTS:
    void firstStartFillsTheCatalogFromBothPlaylists()
    {
        Fixture f;
        auto host = f.host();
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        QSignalSpy synchronised(&sync, &CatalogSync::synchronised);
        waitForTask(sync.start());

        QCOMPARE(synchronised.count(), 1);
        QCOMPARE(host->statuses, (QStringList { CatalogSync::checkingText, CatalogSync::loadingText, QString() }));
        QVERIFY(!host->state.loading);
        QVERIFY(!host->state.statusIsError);
        QCOMPARE(host->focusRestores, 1);
        QCOMPARE(f.lastSync(), f.clock.nowMs());
        QVERIFY(AppLog::memoryText().contains(
            QStringLiteral("active=\"A\" server=") + f.a.config().server + QStringLiteral(" user=us***")));

        // B's rows under its merged ids and categories, exactly as B's own client gives them.
        auto plainB = std::make_shared<PlaylistClient>(f.b.config(), f.services);
        const LiveChannelList liveB = waitForTask(plainB->getLiveStreams());
        const MovieList moviesB = waitForTask(plainB->getVodStreams());
        const SeriesList seriesB = waitForTask(plainB->getSeries());
        QCOMPARE(liveB.size(), 1);
        QCOMPARE(moviesB.size(), 1);
        QCOMPARE(seriesB.size(), 1);
        QCOMPARE(column(f.database, QStringLiteral("SELECT stream_id FROM live ORDER BY rowid")),
            (QList<qint64> { 11, 12, 100'000'000 + liveB.at(0).streamId }));
        QCOMPARE(column(f.database, QStringLiteral("SELECT stream_id FROM movies ORDER BY rowid")),
            (QList<qint64> { 21, 22, 100'000'000 + moviesB.at(0).streamId }));
        QCOMPARE(column(f.database, QStringLiteral("SELECT series_id FROM series ORDER BY rowid")),
            (QList<qint64> { 31, 100'000'000 + seriesB.at(0).seriesId }));
        QCOMPARE(textColumn(f.database, QStringLiteral("SELECT category_id FROM live ORDER BY rowid")),
            (QStringList { "1", "1", "ag1:" + liveB.at(0).categoryId }));
        QCOMPARE(textColumn(f.database, QStringLiteral("SELECT id FROM categories WHERE type = 'live' ORDER BY rowid")),
            (QStringList { "1", "ag1:B News" }));
        QCOMPARE(textColumn(f.database, QStringLiteral("SELECT id FROM categories WHERE type = 'vod' ORDER BY rowid")),
            (QStringList { "2", "ag1:B Films" }));
        QCOMPARE(
            textColumn(f.database, QStringLiteral("SELECT id FROM categories WHERE type = 'series' ORDER BY rowid")),
            (QStringList { "3", "ag1:B Shows" }));

        // clean_name: the name rules, then lower case; tmdb and container as the Part's row table says.
        QCOMPARE(textColumn(f.database, QStringLiteral("SELECT clean_name FROM live ORDER BY rowid")),
            (QStringList { "a one", "a two", "b news" }));
        QCOMPARE(textColumn(f.database, QStringLiteral("SELECT clean_name FROM movies ORDER BY rowid")).first(),
            QStringLiteral("fr - le film"));
        QCOMPARE(textColumn(f.database, QStringLiteral("SELECT tmdb_id FROM movies ORDER BY rowid")),
            (QStringList { "", "603", "" }));
        QCOMPARE(textColumn(f.database, QStringLiteral("SELECT name FROM series ORDER BY rowid")).first(),
            QStringLiteral("A Show [HD]"));

        // The home rows: the lists as received.
        QCOMPARE(
            movieIds(host->state.trendingMovies), (QList<qint64> { 21, 22, 100'000'000 + moviesB.at(0).streamId }));
        QCOMPARE(host->state.liveNow.size(), 3);
        QCOMPARE(host->state.popularSeries.size(), 2);
        QVERIFY(host->state.account);
        QCOMPARE(host->state.account->status, QStringLiteral("Active"));
    }

    void restartWithinADayAsksOnlyForTheAccount()
    {
        Fixture f;
        {
            auto host = f.host();
            CatalogSync sync(f.syncServices());
            host->watch(sync);
            waitForTask(sync.start());
        }
        f.a.server().clearRequests();
        f.b.server().clearRequests();
        f.clock.advance(std::chrono::milliseconds(23 * hourMs));
        CatalogLanguageFilter::setSetting(QStringLiteral("en"));

        auto host = f.host();
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        QSignalSpy synchronised(&sync, &CatalogSync::synchronised);
        waitForTask(sync.start());
        QTRY_VERIFY(host->state.account.has_value());
        QTest::qWait(50); // a background refresh, if one were started, would have asked by now
        QCOMPARE(synchronised.count(), 0);
        QCOMPARE(f.a.server().requestCount(), 1);
        QCOMPARE(f.a.requestCount(QString()), 1);
        QCOMPARE(f.b.server().requestCount(), 0);
        QCOMPARE(host->statuses, (QStringList { CatalogSync::checkingText, QString() }));
        // Newest ids first, then the language filter: "FR - Le Film" is dropped after the limit.
        QCOMPARE(movieIds(host->state.trendingMovies).mid(1), (QList<qint64> { 22 }));
        QVERIFY(movieIds(host->state.trendingMovies).first() > MergedPlaylistClient::idRange);
    }

    void aRestartTakesTheRowsReadAheadWhileTheyStillHold_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("shownAtOnce");
        QTest::addColumn<bool>("film22Shown");
        QTest::newRow("nothing ran between") << QString() << true << true;
        QTest::newRow("a read ran between") << QStringLiteral("SELECT COUNT(*) FROM movies") << true << true;
        QTest::newRow("a movie went between")
            << QStringLiteral("DELETE FROM movies WHERE stream_id = 22") << false << false;
    }

    void aRestartTakesTheRowsReadAheadWhileTheyStillHold()
    {
        // The program reads the home's rows while its window is being made. The start takes them without a
        // turn of the event loop (they reach the window's first frame), unless the stream tables changed since:
        // then it reads them again and shows what the catalog holds now.
        QFETCH(QString, between);
        QFETCH(bool, shownAtOnce);
        QFETCH(bool, film22Shown);
        Fixture f;
        {
            auto host = f.host();
            CatalogSync sync(f.syncServices());
            host->watch(sync);
            waitForTask(sync.start());
        }

        auto host = f.host();
        CatalogSync sync(f.syncServices());
        QList<MovieList> told;
        connect(&sync, &CatalogSync::rowsReadAhead, this,
            [&told](const SeriesList&, const MovieList& movies, const LiveChannelList&) { told << movies; });
        sync.readAhead();
        if (!between.isEmpty())
            waitForTask(f.database.query(between));
        // Every statement issued so far has run and been answered.
        waitForTask(f.database.open());
        // What was read ahead is told once it has all arrived, before the start (its pictures are made meanwhile),
        // as it was read.
        QTRY_COMPARE(told.size(), 1);
        QVERIFY(movieIds(told.constFirst()).contains(22));
        host->watch(sync);

        auto starting = sync.start();
        QCOMPARE(!host->state.trendingMovies.isEmpty() && !host->state.loading, shownAtOnce);
        waitForTask(std::move(starting));
        QVERIFY(!host->state.loading);
        QCOMPARE(movieIds(host->state.trendingMovies).contains(22), film22Shown);
        QCOMPARE(host->statuses, (QStringList { CatalogSync::checkingText, QString() }));
    }

    void restartAfterADayRefreshesInTheBackground()
    {
        Fixture f;
        {
            auto host = f.host();
            CatalogSync sync(f.syncServices());
            host->watch(sync);
            waitForTask(sync.start());
        }
        f.a.answer(QStringLiteral("get_vod_streams"), R"([{"stream_id":23,"name":"Newer Film","category_id":"2"}])");
        f.clock.advance(std::chrono::milliseconds(24 * hourMs));
        const qint64 restartedAt = f.clock.nowMs();

        auto host = f.host();
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        QSignalSpy synchronised(&sync, &CatalogSync::synchronised);
        waitForTask(sync.start());
        // First the stored rows, then the refreshed ones; "Loading catalog…" shows the whole time between.
        QVERIFY(movieIds(host->state.trendingMovies).contains(21));
        QVERIFY(!host->state.loading);
        QCOMPARE(host->state.statusText, CatalogSync::loadingText);
        QTRY_COMPARE(f.lastSync(), std::optional<qint64>(restartedAt));
        QTRY_COMPARE(host->statuses.constLast(), QString());
        QCOMPARE(host->statuses, (QStringList { CatalogSync::checkingText, CatalogSync::loadingText, QString() }));
        QVERIFY(!movieIds(host->state.trendingMovies).contains(21));
        QVERIFY(movieIds(host->state.trendingMovies).contains(23));
        QTRY_COMPARE(synchronised.count(), 1);
        QCOMPARE(column(f.database, QStringLiteral("SELECT stream_id FROM movies WHERE stream_id < 50000000")),
            QList<qint64> { 23 });
    }

    // The account check fails while the first synchronisation runs, and the synchronisation then succeeds: the
    // catalog is there, so the account failure goes with the loading status.
    void anAccountFailureGivesWayToAFullCatalog()
    {
        Fixture f;
        f.a.server().enqueue(QStringLiteral("/player_api.php"), ScriptedAnswer::withStatus(401, "no"));
        // The lists arrive only after the account check has failed over an empty catalog.
        for (const QString action : { "get_live_categories", "get_live_streams", "get_vod_categories",
                 "get_vod_streams", "get_series_categories", "get_series" }) {
            ScriptedAnswer late = ScriptedAnswer::json(action.endsWith(QLatin1String("categories"))
                    ? R"([{"category_id":"1","category_name":"A"}])"
                    : R"([{"stream_id":1,"series_id":1,"name":"One","category_id":"1"}])");
            late.headerDelayMs = 300;
            f.a.server().enqueue(QStringLiteral("/player_api.php?action=") + action, late);
        }
        auto host = f.host();
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        waitForTask(sync.start());

        QVERIFY2(host->statuses.contains(CatalogSync::failureText(
                     CatalogSync::accountFailurePrefix, QStringLiteral("Exception: HTTP 401 from provider: no"))),
            qPrintable(host->statuses.join(QLatin1Char('|'))));
        QVERIFY(host->state.hasRows());
        QCOMPARE(host->state.statusText, QString());
        QVERIFY(!host->state.statusIsError);
    }

    void failedListsAreReportedAndKeepTheSyncTime_data()
    {
        QTest::addColumn<QStringList>("failing"); // actions answered with 404
        QTest::addColumn<bool>("rowsShown");
        QTest::newRow("every list") << QStringList { "get_live_categories", "get_live_streams", "get_vod_categories",
            "get_vod_streams", "get_series_categories", "get_series" }
                                    << false; // the primary's failure fails the merge
        QTest::newRow("one list") << QStringList { "get_vod_streams" } << true;
    }
    void failedListsAreReportedAndKeepTheSyncTime()
    {
        QFETCH(QStringList, failing);
        QFETCH(bool, rowsShown);
        Fixture f;
        f.preferences->setInt(PreferenceKeys::lastSyncTimestamp.key(), 1234);
        for (const QString& action : failing)
            f.a.fail(action, 404);
        auto host = f.host();
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        waitForTask(sync.start());

        QCOMPARE(f.lastSync(), std::optional<qint64>(1234));
        QCOMPARE(host->state.statusText,
            CatalogSync::failureText(
                CatalogSync::syncFailurePrefix, QStringLiteral("Exception: HTTP 404 from provider: refused")));
        QVERIFY(host->state.statusIsError);
        QVERIFY(host->state.syncFailed);
        QVERIFY(!host->state.loading);
        QCOMPARE(host->state.hasRows(), rowsShown);
        // The lists that arrived are written all the same.
        QCOMPARE(column(f.database, QStringLiteral("SELECT COUNT(*) FROM live")).first(), failing.size() == 1 ? 3 : 0);
    }

    // The provider's retry waits run on the injected clock while the other lists go on; the time stored is the
    // clock's time at the end, after the waits.
    void retriedListCompletesTheSync_data()
    {
        QTest::addColumn<QStringList>("attempts"); // answers to get_vod_streams before the list itself
        QTest::addColumn<QList<qint64>>("waits");
        QTest::newRow("rate limited") << QStringList { "503", "429" } << QList<qint64> { 600, 1200 };
        QTest::newRow("error page, then no connection") << QStringList { "html", "drop" } << QList<qint64> { 400, 800 };
        QTest::newRow("four failures") << QStringList { "502", "drop", "456", "html" }
                                       << QList<qint64> { 600, 800, 1800, 1600 };
    }
    void retriedListCompletesTheSync()
    {
        QFETCH(QStringList, attempts);
        QFETCH(QList<qint64>, waits);
        Fixture f;
        const QByteArray movies = R"([{"stream_id":24,"name":"Late Film","category_id":"2"}])";
        QList<ScriptedAnswer> answers;
        for (const QString& kind : attempts)
            answers.append(attemptAnswers(kind));
        answers.append(attemptAnswers(QStringLiteral("ok"), movies));
        f.a.server().enqueue(QStringLiteral("/player_api.php?action=get_vod_streams"), answers);
        const qint64 startedAt = f.clock.nowMs();

        auto host = f.host();
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        QList<qint64> passed;
        runPassingWaits(sync.start(), f.clock, &passed);

        QCOMPARE(passed, waits);
        QCOMPARE(
            userAgentsOf(f.a.server(), QStringLiteral("get_vod_streams")), firstUserAgents(int(attempts.size()) + 1));
        QCOMPARE(host->statuses, (QStringList { CatalogSync::checkingText, CatalogSync::loadingText, QString() }));
        QVERIFY(!host->state.statusIsError);
        QVERIFY(!host->state.syncFailed);
        qint64 waited = 0;
        for (const qint64 wait : waits)
            waited += wait;
        QCOMPARE(f.lastSync(), std::optional<qint64>(startedAt + waited));
        QCOMPARE(column(f.database, QStringLiteral("SELECT stream_id FROM movies WHERE stream_id < 50000000")),
            QList<qint64> { 24 });
        QCOMPARE(movieIds(host->state.trendingMovies).first(), 24);
        QCOMPARE(column(f.database, QStringLiteral("SELECT COUNT(*) FROM live")).first(), 3);
        QCOMPARE(column(f.database, QStringLiteral("SELECT COUNT(*) FROM series")).first(), 2);
        QCOMPARE(column(f.database, QStringLiteral("SELECT COUNT(*) FROM categories")).first(), 6);
    }

    // Five failed attempts fail the list after every wait of the ladder: the refresh reports it, writes the other
    // lists, and keeps the old movies and the time of the last complete synchronisation.
    void listFailingEveryAttemptFailsTheSync_data()
    {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<QList<qint64>>("waits");
        QTest::addColumn<QString>("status");
        QTest::newRow("503") << "503" << QList<qint64> { 600, 1200, 1800, 2400, 3000 }
                             << "Catalog sync failed: Exception: HTTP 503 from provider: busy";
        QTest::newRow("403") << "403" << QList<qint64> { 600, 1200, 1800, 2400, 3000 }
                             << "Catalog sync failed: HTTP 403. Provider rejected this URL or connection.";
        QTest::newRow("no connection") << "drop" << QList<qint64> { 400, 800, 1200, 1600, 2000 }
                                       << "Catalog sync failed: Exception: Network unreachable — could not contact "
                                          "provider.";
    }
    void listFailingEveryAttemptFailsTheSync()
    {
        QFETCH(QString, attempt);
        QFETCH(QList<qint64>, waits);
        QFETCH(QString, status);
        Fixture f;
        auto host = f.host();
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        waitForTask(sync.start());
        const std::optional<qint64> syncedAt = f.lastSync();
        QVERIFY(syncedAt);
        const QList<qint64> oldMovies
            = column(f.database, QStringLiteral("SELECT stream_id FROM movies ORDER BY rowid"));
        f.a.answer(QStringLiteral("get_live_streams"), R"([{"stream_id":13,"name":"A Three","category_id":"1"}])");
        f.a.server().enqueue(QStringLiteral("/player_api.php?action=get_vod_streams"), attemptAnswers(attempt));
        f.a.server().clearRequests();
        host->statuses.clear();

        QList<qint64> passed;
        runPassingWaits(sync.refreshNow(), f.clock, &passed);

        QCOMPARE(passed, waits);
        QCOMPARE(userAgentsOf(f.a.server(), QStringLiteral("get_vod_streams")), firstUserAgents(5));
        QCOMPARE(host->statuses, (QStringList { CatalogSync::refreshingText, CatalogSync::loadingText, status }));
        QVERIFY(host->state.statusIsError);
        QVERIFY(host->state.syncFailed);
        QVERIFY(!host->state.refreshing);
        QVERIFY(host->messages.isEmpty());
        QCOMPARE(f.lastSync(), syncedAt);
        QCOMPARE(column(f.database, QStringLiteral("SELECT stream_id FROM movies ORDER BY rowid")), oldMovies);
        QCOMPARE(column(f.database, QStringLiteral("SELECT stream_id FROM live WHERE stream_id < 50000000")),
            QList<qint64> { 13 });
    }

    // Stream lists that hold items of which not one reads (a broken or hostile answer) fail like a failed request:
    // the catalog keeps what it had, the time of the last synchronisation stays, and the home says why. A list
    // that is really empty still empties its table. The same through the piecewise reader (one playlist) and the
    // whole-list reader (merged playlists).
    void listsOfOnlyUnreadableItemsKeepTheCatalog_data()
    {
        QTest::addColumn<QByteArray>("list"); // every stream list's answer
        QTest::addColumn<bool>("merged");
        QTest::addColumn<int>("items");
        const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
        const QByteArray deepObject = QByteArray("{\"stream_id\":1,\"series_id\":1,\"info\":") + deep + '}';
        const QList<std::tuple<const char*, QByteArray, int>> lists {
            { "all too deep", '[' + deepObject + ',' + deepObject + ']', 2 },
            { "all nested lists", '[' + deep + ',' + deep + ']', 2 },
            { "all not objects", R"([1,"two",null,true,[3]])", 5 },
            { "all without a usable id",
                R"([{"stream_id":0,"series_id":0,"name":"zero"},{"stream_id":"x1","series_id":"x1","name":"text"},)"
                R"({"name":"none"},{"stream_id":-4,"series_id":-4,"name":"negative"}])",
                4 },
        };
        for (const auto& [name, list, items] : lists) {
            QTest::addRow("%s, one playlist", name) << list << false << items;
            QTest::addRow("%s, merged", name) << list << true << items;
        }
    }
    void listsOfOnlyUnreadableItemsKeepTheCatalog()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, merged);
        QFETCH(int, items);
        Fixture f;
        auto host = f.host();
        if (!merged)
            host->source = buildCatalogSource(host->config, {}, f.services);
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        waitForTask(sync.start());
        const std::optional<qint64> syncedAt = f.lastSync();
        QVERIFY(syncedAt);
        const QString counts = QStringLiteral("SELECT (SELECT COUNT(*) FROM live) * 10000 + (SELECT COUNT(*) FROM "
                                              "movies) * 100 + (SELECT COUNT(*) FROM series)");
        const QList<qint64> before = column(f.database, counts);
        QVERIFY(before.first() % 100 > 0 && before.first() / 100 % 100 > 0 && before.first() / 10000 > 0);

        for (const char* action : { "get_live_streams", "get_vod_streams", "get_series" })
            f.a.answer(QString::fromLatin1(action), list);
        waitForTask(sync.refreshNow(), 60000);

        QCOMPARE(column(f.database, counts), before);
        QCOMPARE(f.lastSync(), syncedAt);
        QVERIFY(host->state.syncFailed);
        QVERIFY(host->state.statusIsError);
        QVERIFY(host->messages.isEmpty());
        QCOMPARE(host->state.statusText,
            CatalogSync::failureText(CatalogSync::syncFailurePrefix,
                QStringLiteral("Exception: Unreadable provider list: none of its %1 items could be read").arg(items)));

        // A list that is really empty is a catalog without those streams.
        f.a.answer(QStringLiteral("get_vod_streams"), "[]");
        waitForTask(sync.refreshNow(), 60000);
        QCOMPARE(column(f.database, QStringLiteral("SELECT COUNT(*) FROM movies WHERE stream_id < 50000000")),
            QList<qint64> { 0 });
        QCOMPARE(column(f.database, QStringLiteral("SELECT COUNT(*) FROM live")).first(), before.first() / 10000);
    }

    // Answers that never end, for all six lists at once: all of them held together stay within one bound (a small
    // one here), every list fails as too large, and the catalog keeps what it had.
    void endlessListsFailTogetherWithinOneBound_data()
    {
        QTest::addColumn<bool>("gzip");
        QTest::newRow("plain") << false;
        QTest::newRow("gzip") << true;
    }
    void endlessListsFailTogetherWithinOneBound()
    {
        QFETCH(bool, gzip);
        Fixture f;
        BodyBudget budget(1024 * 1024);
        f.services.bodyBudget = &budget;
        auto host = f.host();
        host->source = buildCatalogSource(host->config, {}, f.services);
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        waitForTask(sync.start());
        const std::optional<qint64> syncedAt = f.lastSync();
        QVERIFY(syncedAt);
        const QString counts = QStringLiteral("SELECT (SELECT COUNT(*) FROM live) * 10000 + (SELECT COUNT(*) FROM "
                                              "movies) * 100 + (SELECT COUNT(*) FROM series)");
        const QList<qint64> before = column(f.database, counts);

        for (const char* action : { "get_live_categories", "get_live_streams", "get_vod_categories", "get_vod_streams",
                 "get_series_categories", "get_series" }) {
            f.a.server().setHandler(QStringLiteral("/player_api.php?action=") + QLatin1String(action),
                [gzip](const RecordedRequest&) { return endlessAnswer(gzip); });
        }
        waitForTask(sync.refreshNow(), 60000);

        QCOMPARE(host->state.statusText, QStringLiteral("Catalog sync failed: Exception: Response too large"));
        QVERIFY(host->state.syncFailed);
        QCOMPARE(column(f.database, counts), before);
        QCOMPARE(column(f.database, QStringLiteral("SELECT COUNT(*) FROM categories")).first(), 3);
        QCOMPARE(f.lastSync(), syncedAt);
        QVERIFY(budget.peakBytes() <= budget.capacity());
        // Too large is final: no list is asked for again.
        QCOMPARE(f.a.requestCount(QStringLiteral("get_vod_streams")), 2);
    }

    // Lists that each fit the bound but together do not are read one at a time, and all of them arrive.
    void listsTogetherOverTheBoundAreReadInTurn()
    {
        Fixture f;
        BodyBudget budget(1024 * 1024);
        f.services.bodyBudget = &budget;
        const QByteArray list = streamItems(3500);
        QVERIFY(3 * list.size() > budget.capacity() && list.size() < budget.capacity() / 2);
        for (const char* action : { "get_live_streams", "get_vod_streams", "get_series" })
            f.a.answer(QString::fromLatin1(action), list);
        auto host = f.host();
        host->source = buildCatalogSource(host->config, {}, f.services);
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        QVERIFY(waitForTask(sync.runFull(), 60000));
        QVERIFY(!host->state.syncFailed);
        QCOMPARE(column(f.database, QStringLiteral("SELECT COUNT(*) FROM movies")).first(), 3500);
        QCOMPARE(column(f.database, QStringLiteral("SELECT COUNT(*) FROM series")).first(), 3500);
        QCOMPARE(column(f.database, QStringLiteral("SELECT COUNT(*) FROM live")).first(), 3500);
        QVERIFY(budget.peakBytes() <= budget.capacity());
    }

    void emptyCatalogAfterTotalFailureShowsTheErrorNotLoading()
    {
        Fixture f;
        f.a.failEverything(401);
        auto host = f.host();
        host->source = buildCatalogSource(host->config, {}, f.services); // A alone
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        waitForTask(sync.start());
        QTRY_VERIFY(!host->state.loading);
        QVERIFY(host->state.statusIsError);
        QVERIFY(host->state.statusText.endsWith(QStringLiteral(": HTTP 401. Username or password was rejected.")));
        QVERIFY(host->state.statusText != CatalogSync::loadingText);
        QVERIFY(!f.lastSync());
        QVERIFY(!waitForTask(f.database.countRows()));
    }

    void replacedSourceStopsWriting()
    {
        Fixture f;
        waitForTask(f.database.execute(
            QStringLiteral("INSERT INTO movies (stream_id, name, clean_name) VALUES (999, 'Old', 'old')")));
        f.a.server().setHandler(QStringLiteral("/player_api.php?action=get_vod_streams"), [](const RecordedRequest&) {
            ScriptedAnswer answer = ScriptedAnswer::json(R"([{"stream_id":21,"name":"New","category_id":"2"}])");
            answer.headerDelayMs = 300;
            return answer;
        });
        auto host = f.host();
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        bool finished = false;
        bool complete = true;
        auto running = [](CatalogSync& sync, bool& finished, bool& complete) -> QCoro::Task<> {
            const bool result = co_await sync.runFull();
            complete = result;
            finished = true;
        }(sync, finished, complete);
        QTRY_COMPARE(f.a.requestCount(QStringLiteral("get_vod_streams")), 1);
        sync.setSource(CatalogSyncSource { nullptr, PlaylistConfig(), QStringLiteral("B") }); // the root moved on
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        QVERIFY(!complete);
        QCOMPARE(column(f.database, QStringLiteral("SELECT stream_id FROM movies")), QList<qint64> { 999 });
        QVERIFY(!f.lastSync());
        // Nothing of the old source's work reaches what is published for the new one.
        QVERIFY(!sync.state().statusIsError);
        QVERIFY(!sync.state().hasRows());
    }

    // A list of some megabytes is written while it is read, run by run: the table ends up holding exactly what a
    // plain read of the list gives, in its order, and a list that fails part way leaves the old rows.
    void aLargeListIsWrittenWhileItIsRead_data()
    {
        QTest::addColumn<QByteArray>("tail"); // what follows the generated items
        QTest::addColumn<bool>("fails");
        QTest::newRow("plain") << QByteArray("]") << false;
        QTest::newRow("cut short") << QByteArray(",{\"stream_id\":999999,\"na") << true;
        // A broken value among good items (a proxy's or a server's text spliced into the answer): the list is not
        // JSON, and the catalog keeps what it had rather than the items around it.
        QTest::newRow("broken value among good items")
            << QByteArray(R"(,{"stream_id":999998,"name":"x","added":nul},{"stream_id":999997,"name":"y"}])") << true;
    }

    void aLargeListIsWrittenWhileItIsRead()
    {
        QFETCH(QByteArray, tail);
        QFETCH(bool, fails);
        Fixture f;
        waitForTask(f.database.execute(
            QStringLiteral("INSERT INTO movies (stream_id, name, clean_name) VALUES (999, 'Old', 'old')")));
        QByteArray list = "[";
        for (int i = 0; i < 16000; ++i) {
            list += QByteArray(i ? "," : "") + "{\"stream_id\":" + QByteArray::number(i + 1) + ",\"name\":\"Film "
                + QByteArray::number(i) + (i % 3 ? " [HD]" : "")
                + "\",\"stream_icon\":\"http:\\/\\/img.example\\/posters\\/" + QByteArray::number(i)
                + ".jpg\",\"category_id\":\"2\",\"container_extension\":\"mkv\",\"rating\":\"7.5\"}";
        }
        // The first movie again, last: the later row must win, so the runs must be written in the list's order.
        list += R"(,{"stream_id":1,"name":"Film again"})";
        QVERIFY(list.size() > 2 * 1024 * 1024); // several runs
        list += tail;
        f.a.answer(QStringLiteral("get_vod_streams"), list);
        auto host = f.host();
        host->source = buildCatalogSource(host->config, {}, f.services); // A alone: its own reader
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        const bool complete = waitForTask(sync.runFull(), 60000);
        QCOMPARE(complete, !fails);
        QCOMPARE(schemaOf(f.database), freshSchema());
        if (fails) {
            QCOMPARE(column(f.database, QStringLiteral("SELECT stream_id FROM movies")), QList<qint64> { 999 });
            QVERIFY(host->state.syncFailed);
            return;
        }
        auto plain = std::make_shared<PlaylistClient>(host->config, f.services);
        const MovieList movies = waitForTask(plain->getVodStreams(true));
        QCOMPARE(movies.size(), 16001);
        // Rows are kept by id; a later movie of the same id replaces the earlier one.
        QMap<qint64, QString> cleanNames;
        for (const Movie& movie : movies)
            cleanNames.insert(movie.streamId, CatalogTables::cleanName(movie.name));
        QCOMPARE(cleanNames.value(1), QStringLiteral("film again"));
        QCOMPARE(
            column(f.database, QStringLiteral("SELECT stream_id FROM movies ORDER BY stream_id")), cleanNames.keys());
        QCOMPARE(textColumn(f.database, QStringLiteral("SELECT clean_name FROM movies ORDER BY stream_id")),
            QStringList(cleanNames.values()));
        QCOMPARE(movieIds(host->state.trendingMovies), movieIds(movies.first(CatalogSync::trendingMovieCount)));
    }

    // A source that hands a list in runs and then starts it again (as the reader does when a list needs its tree
    // reader after all): the table and the home hold the list as handed the last time, once.
    void aListHandedAgainReplacesWhatWasWritten()
    {
        Fixture f;
        waitForTask(f.database.execute(
            QStringLiteral("INSERT INTO movies (stream_id, name, clean_name) VALUES (999, 'Old', 'old')")));
        auto host = f.host();
        host->source = std::make_shared<RestartingClient>(host->config, f.services);
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        QVERIFY(waitForTask(sync.runFull()));
        QCOMPARE(schemaOf(f.database), freshSchema());
        QCOMPARE(column(f.database, QStringLiteral("SELECT stream_id FROM movies ORDER BY rowid")),
            (QList<qint64> { 4, 5 }));
        QCOMPARE(textColumn(f.database, QStringLiteral("SELECT clean_name FROM movies ORDER BY rowid")),
            (QStringList { "four", "five" }));
        QCOMPARE(movieIds(host->state.trendingMovies), (QList<qint64> { 4, 5 }));
    }

    void manualRefresh()
    {
        Fixture f;
        auto host = f.host();
        CatalogSync sync(f.syncServices());
        host->watch(sync);
        waitForTask(sync.start());
        host->statuses.clear();
        QSignalSpy synchronised(&sync, &CatalogSync::synchronised);

        auto first = sync.refreshNow();
        QVERIFY(host->state.refreshing);
        waitForTask(sync.refreshNow()); // a second press while one runs does nothing
        waitForTask(std::move(first));
        QCOMPARE(host->statuses, (QStringList { CatalogSync::refreshingText, CatalogSync::loadingText, QString() }));
        QCOMPARE(host->messages, QStringList { CatalogSync::refreshedText });
        QVERIFY(!host->state.refreshing);
        QCOMPARE(synchronised.count(), 1);
        QCOMPARE(f.a.requestCount(QStringLiteral("get_live_streams")), 2);

        // A refresh whose lists fail is no success.
        f.a.fail(QStringLiteral("get_live_streams"), 404);
        waitForTask(sync.refreshNow());
        QCOMPARE(host->messages.size(), 1);
        QVERIFY(host->state.statusText.startsWith(CatalogSync::syncFailurePrefix));
        QVERIFY(host->state.syncFailed);
        // Tables were replaced all the same: what is derived from them is made again.
        QCOMPARE(synchronised.count(), 2);
    }

    void failureTexts_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("403") << "Exception: Provider blocked the request (HTTP 403). Wait."
                             << "Catalog sync failed: HTTP 403. Provider rejected this URL or connection.";
        QTest::newRow("401") << "Exception: HTTP 401 from provider"
                             << "Catalog sync failed: HTTP 401. Username or password was rejected.";
        QTest::newRow("other") << "Exception: Network unreachable"
                               << "Catalog sync failed: Exception: Network unreachable";
    }
    void failureTexts()
    {
        QFETCH(QString, error);
        QFETCH(QString, expected);
        QCOMPARE(CatalogSync::failureText(CatalogSync::syncFailurePrefix, error), expected);
    }

    void maskedUsernames()
    {
        QCOMPARE(CatalogSync::maskedUsername(QStringLiteral("x")), QStringLiteral("x***"));
        QCOMPARE(CatalogSync::maskedUsername(QStringLiteral("alice")), QStringLiteral("al***"));
        QCOMPARE(CatalogSync::maskedUsername(QString()), QString());
        PlaylistConfig m3u { {}, QStringLiteral("http://h/get.php?username=alice&password=secret"),
            PlaylistConfig::m3uMarker, {} };
        const QString line = CatalogSync::playlistLogLine(QString(), m3u);
        QVERIFY(line.startsWith(QStringLiteral("active=\"\" server=")));
        QVERIFY(!line.contains(QLatin1String("secret")));
        QVERIFY(line.endsWith(QStringLiteral(" user=__***")));
    }
};

QTEST_GUILESS_MAIN(TestCatalogSync)
#include "tst_CatalogSync.moc"
