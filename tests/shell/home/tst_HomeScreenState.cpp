/*
 * Drives HomeScreenState over real stores in temporary folders and checks its rows, the resume
 * card, the pages it asks for, the shared synchronisation, undo, artwork lookups and the Back key.
 * The Home fixture acts as the page opener, so a request lands in a list instead of on a screen,
 * and a hook can change the stores while the page counts as open. Time limits run on a FakeClock
 * and are tested to the millisecond by advancing it; spawned coroutines need the real event loop,
 * which settle() runs. A test therefore awaits a task first and settles afterwards where that task
 * leaves work behind.
 */
#include "core/catalog/names/CatalogNameRules.h"
#include "core/catalog/sync/CatalogSync.h"
#include "core/sources/PlaylistClient.h"
#include "core/stores/FavoritesStore.h"
#include "core/stores/WatchHistoryStore.h"
#include "enrichment/EnrichmentServices.h"
#include "library/LibraryServices.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "settings/ProfileStore.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "support/FakeCatalogProvider.h"
#include "support/FakeClock.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Answers pictures by title and lets a test change the history while a lookup is under way.
class FakeEnrichment : public EnrichmentServices
{
public:
    // Picture address by exact title. A title missing here is answered with "nothing found", which
    // is not the same as a failed lookup.
    QHash<QString, QString> posters;
    // Lookups as "title|type" in the order they came in. Each is noted before the hook and the
    // failure, so a lookup that throws is counted too.
    QStringList asked;
    // Called inside each lookup, after it was noted and before it is answered; a hook that should
    // act once has to guard itself.
    std::function<void()> duringLookup;
    bool fails = false;

    // A coroutine, so the exception below does not leave the call itself: it is kept in the task
    // and comes out where the caller awaits it.
    QCoro::Task<std::optional<EnrichedTitle>> enrich(QString title, QString type) override
    {
        asked << title + QLatin1Char('|') + type;
        if (duringLookup)
            duringLookup();
        if (fails)
            throw std::runtime_error("service down");
        if (!posters.contains(title))
            co_return std::nullopt;
        EnrichedTitle found;
        found.posterUrl = posters.value(title);
        co_return found;
    }
};

// Counts the times the catalog search was readied.
class CountingLibrary : public LibraryServices
{
public:
    // Read by the tests through a raw pointer, since the services own the library once it is set.
    int prepared = 0;

    // Never suspends, so the count has gone up by the time the call returns.
    QCoro::Task<> prepareCatalogSearch() override
    {
        ++prepared;
        co_return;
    }
};

PlaylistConfig xtreamConfig()
{
    PlaylistConfig config;
    config.name = QStringLiteral("Mine");
    config.server = QStringLiteral("http://127.0.0.1:9");
    config.username = QStringLiteral("alice");
    config.password = QStringLiteral("secret");
    return config;
}

// One home state over temporary folders, recording what it opens. Without a client it starts no synchronisation.
struct Home : HomePageOpener
{
    // The order of these members matters: the services take the folders and the clock when they
    // are built, and the state takes the services. Destruction runs the other way, so the state
    // goes first and the folders go last.
    TempAppFolders temp;
    FakeClock clock;
    AppServices services { temp.folders(), &clock };
    // Borrowed: the services own the object, and the pointer stays valid as long as they keep it.
    FakeEnrichment* enrichment = nullptr;
    std::unique_ptr<HomeScreenState> state;
    // Requests in the order they were made, each with the arguments the page would have received.
    QList<HomeOpenRequest> opened;
    // Runs while an opened page is "shown".
    std::function<void()> whileOpen;

    // The fake enrichment is installed before the state exists, so no lookup of the state can
    // reach another service.
    explicit Home(bool withClient = false)
    {
        auto fake = std::make_unique<FakeEnrichment>();
        enrichment = fake.get();
        services.setEnrichment(std::move(fake));
        const PlaylistConfig config = xtreamConfig();
        state = std::make_unique<HomeScreenState>(
            services, withClient ? services.makePlaylistClient(config) : nullptr, config, QStringLiteral("Mine"));
        // The fixture is its own opener and the state calls back into it later, so a Home has to
        // stay at the address where it was built.
        state->setOpener(*this);
    }

    // Passes the request on by value to a coroutine that does not suspend. It has run to its end
    // when this call returns, so for the state the page has opened and closed again by then.
    QCoro::Task<bool> open(HomeOpenRequest request) override { return recordOpen(this, std::move(request)); }

    // The request is noted before the hook runs, so a hook already finds it in the list. The
    // answer is true for whatever was asked.
    static QCoro::Task<bool> recordOpen(Home* self, HomeOpenRequest request)
    {
        self->opened << std::move(request);
        if (self->whileOpen)
            self->whileOpen();
        co_return true;
    }

    // Icon and type stand in a different order here than in the store's own call, so take care
    // when adding arguments. Position and length are fixed at 1000 of 10000 ms; a test that needs
    // others calls the store directly.
    void record(const QString& title, const QString& url, const QString& icon = {}, qint64 seriesId = 0,
        const QString& type = QStringLiteral("media"))
    {
        // A second passes before each entry, so two entries recorded here never share a time and
        // "newest first" has exactly one answer.
        clock.advance(std::chrono::seconds(1));
        services.watchHistory().record(title, url, type, icon, 1000, 10000, seriesId);
    }
    // Lets the spawned loads and passes run.
    void settle() { QTest::qWait(20); }
};

// Keeps the order, so comparing the result checks the sorting as well as the content.
QStringList titlesOf(const QList<WatchHistoryEntry>& entries)
{
    QStringList titles;
    for (const WatchHistoryEntry& e : entries)
        titles << e.title;
    return titles;
}

// Name and picture follow from the id: 41 gives "Fav 41" and f41.png. The address stays empty
// unless given, which leaves it to the state to build one or do without.
FavoriteItem favorite(qint64 id, const QString& type, const QString& url = {})
{
    FavoriteItem item;
    item.id = id;
    item.name = QStringLiteral("Fav %1").arg(id);
    item.icon = QStringLiteral("http://127.0.0.1/f%1.png").arg(id);
    item.type = type;
    item.url = url;
    return item;
}

// Sets neither type nor duration; both keep their defaults.
WatchHistoryEntry historyEntry(const QString& url, qint64 positionMs = 0, qint64 seriesId = 0)
{
    WatchHistoryEntry e;
    e.title = QStringLiteral("Watched");
    e.url = url;
    e.icon = QStringLiteral("http://127.0.0.1/w.png");
    e.positionMs = positionMs;
    e.seriesId = seriesId;
    return e;
}

} // namespace

// Lets a test table carry the action as a column and QFETCH read it back. The macro specialises a
// Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(std::function<QCoro::Task<>(HomeScreenState&)>)

class TestHomeScreenState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test and each data row. The name rules are static, so the rule set by
    // artworkSkipsTitlesTheRulesEmpty would otherwise still apply to the titles of later tests.
    void cleanup() { CatalogNameRules::clear(); }

    void startLoadsTheProfileRows()
    {
        Home home;
        ProfileStore& profiles = home.services.profiles();
        profiles.add(Profile { QStringLiteral("kid"), QStringLiteral("Kid"), QStringLiteral("🐼"), true });
        // Has to come before the entries are recorded: history and favorites go to the profile
        // that is active at that moment, as the empty rows of the default profile show at the end.
        profiles.setActive(QStringLiteral("kid"));
        home.record(QStringLiteral("Show - S01E01"), QStringLiteral("http://h/series/1.mkv"));
        home.record(QStringLiteral("Show - S01E02"), QStringLiteral("http://h/series/2.mkv"));
        home.record(QStringLiteral("Film"), QStringLiteral("http://h/movie/3.mkv"));
        home.services.favorites().add(favorite(1, QStringLiteral("live")));
        home.services.favorites().add(favorite(2, QStringLiteral("movie")));

        QSignalSpy focus(home.state.get(), &HomeScreenState::focusRestoreRequested);
        home.state->onStart();
        home.settle();
        QCOMPARE(home.state->profile()->id, QStringLiteral("kid"));
        // Three entries give two rows: both episodes belong to "Show" and the newer one, S01E02,
        // stands for them. "Film" was recorded last and so comes first.
        QCOMPARE(titlesOf(home.state->continueWatching()), (QStringList { "Film", "Show - S01E02" }));
        QCOMPARE(home.state->favorites().size(), 2);
        // The favorite added last leads the row, whatever its kind.
        QCOMPARE(home.state->favorites().first().id, 2);
        QVERIFY(focus.count() >= 1);

        // Another profile's rows after a switch.
        profiles.setActive(QStringLiteral("default"));
        // The profile is read first, then its rows. Each load is awaited on its own, so no
        // settle() is needed before the checks.
        waitForTask(home.state->refreshProfile());
        waitForTask(home.state->loadContinueWatching());
        waitForTask(home.state->loadFavorites());
        QCOMPARE(home.state->profile()->id, QStringLiteral("default"));
        QVERIFY(home.state->continueWatching().isEmpty());
        QVERIFY(home.state->favorites().isEmpty());
    }

    void unknownActiveProfileFallsBackToTheFirst()
    {
        Home home;
        home.services.profiles().add(
            Profile { QStringLiteral("p2"), QStringLiteral("Two"), QStringLiteral("🦊"), false });
        // No profile has this id. The default profile exists without being added and stands before
        // "p2", so it is the one taken.
        home.services.profiles().setActive(QStringLiteral("gone"));
        waitForTask(home.state->refreshProfile());
        QCOMPARE(home.state->profile()->id, QStringLiteral("default"));
    }

    void resumeCard_data()
    {
        // An empty optional means the setting was never written, which is a different case from a
        // stored false.
        QTest::addColumn<std::optional<bool>>("resumeSetting");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        const QString url = QStringLiteral("http://h/live/a/b/1.ts");
        QTest::newRow("never stored counts as on") << std::optional<bool>() << url << QStringLiteral("News") << true;
        QTest::newRow("stored on") << std::optional<bool>(true) << url << QStringLiteral("News") << true;
        QTest::newRow("stored off") << std::optional<bool>(false) << url << QStringLiteral("News") << false;
        // Address and name are both needed: with either one empty the card stays away, even though
        // the setting counts as on.
        QTest::newRow("empty url") << std::optional<bool>() << QString() << QStringLiteral("News") << false;
        QTest::newRow("empty name") << std::optional<bool>() << url << QString() << false;
    }
    void resumeCard()
    {
        QFETCH(std::optional<bool>, resumeSetting);
        QFETCH(QString, url);
        QFETCH(QString, name);
        QFETCH(bool, shown);
        Home home;
        PreferenceStore& preferences = home.services.preferences();
        // Writing nothing for an empty optional keeps the key absent, so the first row really
        // tests the default.
        if (resumeSetting)
            preferences.setBool(PreferenceKeys::settingResumeLastChannel.key(), *resumeSetting);
        preferences.setString(PreferenceKeys::lastLiveChannelUrl.key(), url);
        preferences.setString(PreferenceKeys::lastLiveChannelName.key(), name);

        // The settings are read here and the card's time starts to run, so the preferences have to
        // be written before this line.
        waitForTask(home.state->loadStartupSettings());
        QCOMPARE(home.state->showResumeCard(), shown);
        // Asking before leaving was never stored in this test, so this checks that it is on by
        // default.
        QVERIFY(home.state->confirmExit());
        if (!shown)
            return;
        QCOMPARE(home.state->lastChannelName().value(), name);
        // The card lasts five seconds from the load: it is still there at 4999 ms and gone at
        // exactly 5000 ms.
        home.clock.advance(std::chrono::milliseconds(4999));
        QVERIFY(home.state->showResumeCard());
        home.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!home.state->showResumeCard());
    }

    void openResumeChannelHidesTheCardAndPlays()
    {
        Home home;
        home.services.preferences().setString(
            PreferenceKeys::lastLiveChannelUrl.key(), QStringLiteral("http://h/live/1.ts"));
        home.services.preferences().setString(PreferenceKeys::lastLiveChannelName.key(), QStringLiteral("News"));
        waitForTask(home.state->loadStartupSettings());
        waitForTask(home.state->openResumeChannel());
        QVERIFY(!home.state->showResumeCard());
        QCOMPARE(home.opened.size(), 1);
        // std::get throws when the request holds another kind of page, so a wrong page fails the
        // test here.
        const auto& args = std::get<PlayerScreenArgs>(home.opened.first());
        QCOMPARE(args.title, QStringLiteral("News"));
        QCOMPARE(args.url, QStringLiteral("http://h/live/1.ts"));
        // The preferences hold an address and a name for the last channel but no picture, so the
        // player is given none.
        QVERIFY(args.icon.isEmpty());
    }

    // Each action with what it opens: the player's or the details page's title, url, picture, position and
    // series id.
    void openActions_data()
    {
        using Action = std::function<QCoro::Task<>(HomeScreenState&)>;
        // An action is stored as a function over the state because each row runs on a home that is
        // built later, in openActions.
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("player");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("seriesId");
        QTest::addColumn<QString>("rawName");
        // The start of a live address: server, "live", user name and password as in xtreamConfig.
        // The stream id and ".ts" follow, so channel 11 ends in 11.ts.
        const QString live = QStringLiteral("http://127.0.0.1:9/live/alice/secret/");

        // Name and display name differ on purpose: the player's title has to be "News HD", not
        // "UK: News HD".
        LiveChannel channel;
        channel.streamId = 11;
        channel.name = QStringLiteral("UK: News HD");
        channel.displayName = QStringLiteral("News HD");
        channel.icon = QStringLiteral("http://i/11.png");
        QTest::newRow("live channel") << Action([channel](HomeScreenState& s) { return s.openLiveChannel(channel); })
                                      << true << QStringLiteral("News HD") << live + QStringLiteral("11.ts")
                                      << QStringLiteral("http://i/11.png") << qint64(0) << qint64(0) << QString();
        // The spaces around the name tell two fields apart: the title is trimmed to "The Film",
        // while the raw name keeps them. The extension ends up in the address, giving 21.mp4.
        Movie movie;
        movie.streamId = 21;
        movie.name = QStringLiteral("  The Film ");
        movie.icon = QStringLiteral("http://i/21.png");
        movie.containerExtension = QStringLiteral("mp4");
        QTest::newRow("movie") << Action([movie](HomeScreenState& s) { return s.openMovie(movie); }) << false
                               << QStringLiteral("The Film")
                               << QStringLiteral("http://127.0.0.1:9/movie/alice/secret/21.mp4")
                               << QStringLiteral("http://i/21.png") << qint64(0) << qint64(0)
                               << QStringLiteral("  The Film ");
        // A series has no stream of its own, so the address stays empty and the details page gets
        // the series id 31 instead.
        Series series;
        series.seriesId = 31;
        series.name = QStringLiteral("The Show");
        series.cover = QStringLiteral("http://i/31.png");
        QTest::newRow("series") << Action([series](HomeScreenState& s) { return s.openSeries(series); }) << false
                                << QStringLiteral("The Show") << QString() << QStringLiteral("http://i/31.png")
                                << qint64(0) << qint64(31) << QStringLiteral("The Show");
        // With no stored address, one is built from the favorite's id, just as for a channel.
        QTest::newRow("live favorite without url")
            << Action([](HomeScreenState& s) { return s.openFavorite(favorite(41, QStringLiteral("live"))); }) << true
            << QStringLiteral("Fav 41") << live + QStringLiteral("41.ts") << QStringLiteral("http://127.0.0.1/f41.png")
            << qint64(0) << qint64(0) << QString();
        // A stored address wins; a built one would start with the server of xtreamConfig.
        QTest::newRow("live favorite with url") << Action([](HomeScreenState& s) {
            return s.openFavorite(favorite(42, QStringLiteral("live"), QStringLiteral("http://m3u/42.ts")));
        }) << true << QStringLiteral("Fav 42") << QStringLiteral("http://m3u/42.ts")
                                                << QStringLiteral("http://127.0.0.1/f42.png") << qint64(0) << qint64(0)
                                                << QString();
        // Unlike a live favorite, a movie favorite gets no built address: the details page opens
        // with an empty one. Its id is not passed on as a series id either.
        QTest::newRow("movie favorite without url")
            << Action([](HomeScreenState& s) { return s.openFavorite(favorite(43, QStringLiteral("movie"))); }) << false
            << QStringLiteral("Fav 43") << QString() << QStringLiteral("http://127.0.0.1/f43.png") << qint64(0)
            << qint64(0) << QString();
        // For this kind the favorite's id is the series id, so 44 turns up in the seriesId column.
        QTest::newRow("series favorite") << Action([](HomeScreenState& s) {
            return s.openFavorite(favorite(44, QStringLiteral("series")));
        }) << false << QStringLiteral("Fav 44")
                                         << QString() << QStringLiteral("http://127.0.0.1/f44.png") << qint64(0)
                                         << qint64(44) << QString();
        // The stored position of 900 is dropped, as a live stream starts at 0. The entry carries
        // no type, so the live kind has to show in its other fields, such as the "/live/" in its
        // address.
        QTest::newRow("live history entry plays at once") << Action([](HomeScreenState& s) {
            return s.openHistoryEntry(historyEntry("http://h/live/a/b/5.ts", 900));
        }) << true << QStringLiteral("Watched") << QStringLiteral("http://h/live/a/b/5.ts")
                                                          << QStringLiteral("http://127.0.0.1/w.png") << qint64(0)
                                                          << qint64(0) << QString();
        // The details page receives position 900 and series id 8 from the entry, so it can offer
        // to go on from there. The raw name stays empty because an entry has a title only.
        QTest::newRow("other history entry opens its details at the position")
            << Action([](HomeScreenState& s) {
                   return s.openHistoryEntry(historyEntry("http://h/series/a/b/6.mkv", 900, 8));
               })
            << false << QStringLiteral("Watched") << QStringLiteral("http://h/series/a/b/6.mkv")
            << QStringLiteral("http://127.0.0.1/w.png") << qint64(900) << qint64(8) << QString();
        // Goes straight to the player, without the details page, and keeps the position.
        QTest::newRow("resume") << Action(
            [](HomeScreenState& s) { return s.resumeHistoryEntry(historyEntry("http://h/movie/7.mkv", 900, 8)); })
                                << true << QStringLiteral("Watched") << QStringLiteral("http://h/movie/7.mkv")
                                << QStringLiteral("http://127.0.0.1/w.png") << qint64(900) << qint64(8) << QString();
        // The same entry as in the resume row, but the position is 0; the series id is kept, so
        // starting over loses nothing but the place.
        QTest::newRow("restart") << Action(
            [](HomeScreenState& s) { return s.restartHistoryEntry(historyEntry("http://h/movie/7.mkv", 900, 8)); })
                                 << true << QStringLiteral("Watched") << QStringLiteral("http://h/movie/7.mkv")
                                 << QStringLiteral("http://127.0.0.1/w.png") << qint64(0) << qint64(8) << QString();
    }
    void openActions()
    {
        using Action = std::function<QCoro::Task<>(HomeScreenState&)>;
        QFETCH(Action, action);
        QFETCH(bool, player);
        QFETCH(QString, title);
        QFETCH(QString, url);
        QFETCH(QString, picture);
        QFETCH(qint64, position);
        QFETCH(qint64, seriesId);
        QFETCH(QString, rawName);
        // Built with a client, so the comparison of clients at the end of the details branch is
        // not one between two nulls.
        Home home(true);
        waitForTask(action(*home.state));
        QCOMPARE(home.opened.size(), 1);
        const HomeOpenRequest& request = home.opened.first();
        // Checked before std::get, so that a wrong kind of page is reported as such and not as an
        // exception.
        QCOMPARE(std::holds_alternative<PlayerScreenArgs>(request), player);
        if (player) {
            // The rawName column has no counterpart in the player's arguments; the player rows
            // leave it empty and it is not compared here.
            const auto& args = std::get<PlayerScreenArgs>(request);
            QCOMPARE(args.title, title);
            QCOMPARE(args.url, url);
            QCOMPARE(args.icon, picture);
            QCOMPARE(args.resumePositionMs, position);
            QCOMPARE(args.seriesId, seriesId);
            // What the home opens plays by itself: there is no list to step through, and the
            // player gets neither a live stream id nor a client, only the config.
            QCOMPARE(args.startIndex, 0);
            QVERIFY(!args.queue && !args.liveStreamId && !args.client);
            QCOMPARE(args.config.name, QStringLiteral("Mine"));
        } else {
            const auto& args = std::get<ContentDetailsArgs>(request);
            QCOMPARE(args.title, title);
            QCOMPARE(args.streamUrl, url);
            QCOMPARE(args.coverUrl, picture);
            QCOMPARE(args.resumePositionMs, position);
            QCOMPARE(args.seriesId, seriesId);
            QCOMPARE(args.rawName, rawName);
            QCOMPARE(args.client, home.state->client());
        }
    }

    void favoriteOfAnotherKindOpensNothing()
    {
        Home home(true);
        // The task still ends normally for a kind it does not know; there is just no request.
        waitForTask(home.state->openFavorite(favorite(1, QStringLiteral("radio"))));
        QVERIFY(home.opened.isEmpty());
    }

    // The program's one synchronisation works for the home that started it last: that home shows its rows,
    // status and end of start; a home whose source it has left shows nothing more of it and refreshes nothing.
    // Every full synchronisation readies the search.
    void aHomeFollowsTheSynchronisationOfItsOwnSourceOnly()
    {
        // Only the services of this fixture are used. Its own state is never started, and the two
        // homes under test are built beside it over the same services, hence over the same
        // synchronisation.
        Home home;
        auto counting = std::make_unique<CountingLibrary>();
        CountingLibrary* library = counting.get();
        home.services.setLibrary(std::move(counting));
        // Every list the synchronisation fetches gets an answer, and all but the movies are empty,
        // so the movie row alone shows who follows what.
        FakeXtreamProvider provider { QStringLiteral("user"), QStringLiteral("pass") };
        provider.answer(QStringLiteral("get_live_categories"), "[]");
        provider.answer(QStringLiteral("get_live_streams"), "[]");
        provider.answer(QStringLiteral("get_vod_categories"), "[]");
        provider.answer(QStringLiteral("get_vod_streams"),
            "[{\"stream_id\":21,\"name\":\"Film One\"},{\"stream_id\":22,\"name\":\"Film Two\"}]");
        provider.answer(QStringLiteral("get_series_categories"), "[]");
        provider.answer(QStringLiteral("get_series"), "[]");
        const PlaylistConfig config = provider.config(QStringLiteral("A"));
        // Compares ids in row order, because here the order tells where the rows came from.
        auto movieIds = [](const HomeScreenState& state) {
            QList<qint64> ids;
            for (const Movie& movie : state.trendingMovies())
                ids << movie.streamId;
            return ids;
        };

        HomeScreenState first(home.services, home.services.makePlaylistClient(config), config, QStringLiteral("A"));
        QSignalSpy firstFocus(&first, &HomeScreenState::focusRestoreRequested);
        first.onStart();
        // onStart returns before the lists have arrived, so the end of loading is polled while the
        // event loop serves the requests.
        QTRY_VERIFY(!first.loading());
        // On the first run the rows stand in the order of the provider's answer, 21 before 22.
        QCOMPARE(movieIds(first), (QList<qint64> { 21, 22 }));
        QCOMPARE(first.statusText(), QString());
        QCOMPARE(firstFocus.count(), 2); // at its start, and once the synchronisation's start has ended
        QCOMPARE(library->prepared, 1);

        // A second home (another source): the first keeps what it shows and no longer asks for anything.
        HomeScreenState second(home.services, home.services.makePlaylistClient(config), config, QStringLiteral("B"));
        second.onStart();
        QTRY_VERIFY(!second.loading());
        QCOMPARE(movieIds(second), (QList<qint64> { 22, 21 })); // from the database now: newest first
        waitForTask(second.refreshNow());
        QTRY_VERIFY(!second.refreshing());
        // Two in all: the start and the refresh of the second home together cost one request more
        // than the first home's start.
        QCOMPARE(provider.requestCount(QStringLiteral("get_vod_streams")), 2);
        QCOMPARE(library->prepared, 2);
        // The first home has lost the synchronisation, so its refresh ends without a request: the
        // count stays at 2 and its rows keep the old order.
        waitForTask(first.refreshNow());
        QCOMPARE(provider.requestCount(QStringLiteral("get_vod_streams")), 2);
        QCOMPARE(movieIds(first), (QList<qint64> { 21, 22 }));
        QVERIFY(!first.refreshing());
        QCOMPARE(firstFocus.count(), 2);

        // The catalog emptied for another playlist: no home follows the synchronisation any more.
        home.services.catalogSync().clearSource();
        // Now even the home that started last has no source to refresh. The task ends, nothing is
        // fetched, and the rows on show stay as they were.
        waitForTask(second.refreshNow());
        QCOMPARE(provider.requestCount(QStringLiteral("get_vod_streams")), 2);
        QCOMPARE(movieIds(second), (QList<qint64> { 22, 21 }));
    }

    void rowsAreReadAgainWhenAnOpenedPageCloses()
    {
        Home home;
        // Runs while the movie page counts as open. Both changes go to the stores directly, so the
        // state can learn of them only by reading its rows again.
        home.whileOpen = [&home] {
            home.record(QStringLiteral("Played meanwhile"), QStringLiteral("http://h/movie/9.mkv"));
            home.services.favorites().add(favorite(5, QStringLiteral("movie")));
        };
        QSignalSpy focus(home.state.get(), &HomeScreenState::focusRestoreRequested);
        // An empty movie will do, as the opened page itself is not looked at.
        waitForTask(home.state->openMovie(Movie {}));
        // The rows are read by tasks that go on after openMovie has ended.
        home.settle();
        QCOMPARE(titlesOf(home.state->continueWatching()), QStringList { "Played meanwhile" });
        QCOMPARE(home.state->favorites().size(), 1);
        // One request for focus per closed page, although two rows were read again.
        QCOMPARE(focus.count(), 1);
    }

    void removeAndClear()
    {
        Home home;
        home.record(QStringLiteral("A"), QStringLiteral("http://h/movie/a.mkv"));
        home.record(QStringLiteral("B"), QStringLiteral("http://h/movie/b.mkv"));
        waitForTask(home.state->loadContinueWatching());
        // The newest entry stands first, so this removes "B".
        waitForTask(home.state->removeContinueWatchingEntry(home.state->continueWatching().first()));
        home.settle();
        QCOMPARE(titlesOf(home.state->continueWatching()), QStringList { "A" });
        // The store is checked next to the row: an entry missing from the row alone would come
        // back at the next load.
        QCOMPARE(titlesOf(home.services.watchHistory().loadAll()), QStringList { "A" });

        waitForTask(home.state->clearContinueWatching());
        QVERIFY(home.state->continueWatching().isEmpty());
        // Clearing takes the key itself away; an empty list stored under it would fail here.
        QVERIFY(!home.services.preferences().keys().contains(home.services.watchHistory().storageKey()));
    }

    void clearOffersUndo_data()
    {
        QTest::addColumn<int>("waitedMs");
        QTest::addColumn<bool>("restored");
        QTest::newRow("undone at once") << 0 << true;
        // The offer lasts eight seconds of the fake clock: 7999 ms is inside, and 8000 ms is
        // already too late.
        QTest::newRow("undone just in time") << 7999 << true;
        QTest::newRow("too late") << 8000 << false;
    }
    void clearOffersUndo()
    {
        QFETCH(int, waitedMs);
        QFETCH(bool, restored);
        Home home;
        home.record(
            QStringLiteral("Heat"), QStringLiteral("http://h/movie/heat.mkv"), QStringLiteral("http://i/h.png"));
        // The next entry bypasses the fixture's record(), which would have moved the clock, so the
        // step is made by hand to keep the two times apart.
        home.clock.advance(std::chrono::seconds(1));
        // Recorded directly to get its own position, length and series id: 754'000 of 2'600'000 ms
        // in series 42. Defaults lost on the way back would be noticed.
        home.services.watchHistory().record(QStringLiteral("Show - S01E02"), QStringLiteral("http://h/series/2.mkv"),
            QStringLiteral("series"), QStringLiteral("http://i/s.png"), 754'000, 2'600'000, 42);
        // A completed entry stays in the row, and its flag is one more thing the undo has to bring
        // back.
        home.services.watchHistory().markCompleted(QStringLiteral("http://h/movie/heat.mkv"));
        const QString key = home.services.watchHistory().storageKey();
        // The raw stored strings are taken before the clearing, so one comparison later covers
        // every stored field. Both entries already have a picture, so the artwork pass after the
        // load has nothing to write and the copy stays current.
        const QStringList stored = home.services.preferences().stringListOr(key);
        waitForTask(home.state->loadContinueWatching());
        home.settle();
        const QList<WatchHistoryEntry> shown = home.state->continueWatching();
        QCOMPARE(shown.size(), 2);

        // The signal carries the message, the label of its button and how long the offer stands,
        // in that order.
        QSignalSpy offered(home.state.get(), &HomeScreenState::clearUndoOffered);
        waitForTask(home.state->clearContinueWatching());
        QVERIFY(home.state->continueWatching().isEmpty());
        QVERIFY(home.services.watchHistory().loadAll().isEmpty());
        QCOMPARE(offered.count(), 1);
        QCOMPARE(offered.first().at(0).toString(), QStringLiteral("Continue Watching cleared"));
        QCOMPARE(offered.first().at(1).toString(), QStringLiteral("Undo"));
        QCOMPARE(offered.first().at(2).value<std::chrono::milliseconds>(), std::chrono::milliseconds(8000));

        home.clock.advance(std::chrono::milliseconds(waitedMs));
        // The return value tells whether anything was restored, so a late call answers false and
        // is not an error.
        QCOMPARE(home.state->undoClearContinueWatching(), restored);
        // Lets the row be read again after the store was refilled.
        home.settle();
        if (restored) {
            // Every entry as it was stored: position, duration, series, picture, completed flag and time.
            QCOMPARE(home.services.preferences().stringListOr(key), stored);
            QCOMPARE(titlesOf(home.state->continueWatching()), titlesOf(shown));
            QCOMPARE(home.state->continueWatching().first().positionMs, 754'000);
            QCOMPARE(home.state->continueWatching().first().seriesId, 42);
            // "Heat" is the older entry and therefore the last one; it was marked completed before
            // the clearing.
            QVERIFY(home.state->continueWatching().last().completed);
        } else {
            // A late undo leaves store and row as empty as the clearing made them.
            QVERIFY(home.services.watchHistory().loadAll().isEmpty());
            QVERIFY(home.state->continueWatching().isEmpty());
        }
        // The offer is used once.
        QVERIFY(!home.state->undoClearContinueWatching());
    }

    void aSecondClearKeepsWhatTheFirstTookAway()
    {
        Home home;
        home.record(QStringLiteral("Heat"), QStringLiteral("http://h/movie/heat.mkv"));
        // The first offer starts here and on its own would end after eight seconds.
        waitForTask(home.state->clearContinueWatching());
        home.clock.advance(std::chrono::seconds(5));
        // Something played meanwhile is cleared again; the new offer runs its own eight seconds.
        home.record(QStringLiteral("Ronin"), QStringLiteral("http://h/movie/ronin.mkv"));
        waitForTask(home.state->clearContinueWatching());
        // Counted from the first clearing, "Ronin" is recorded and cleared at 6 s, and the undo
        // comes at 13 s. That is past the first offer's end at 8 s but before the second one's at
        // 14 s, so both entries must come back through the second offer.
        home.clock.advance(std::chrono::seconds(7));
        QVERIFY(home.state->undoClearContinueWatching());
        home.settle();
        QCOMPARE(titlesOf(home.services.watchHistory().loadAll()), (QStringList { "Ronin", "Heat" }));
    }

    void missingArtworkFromTheCatalogThenTheService()
    {
        Home home;
        Series show;
        show.name = QStringLiteral("BIG SHOW");
        show.cover = QStringLiteral("http://i/show.png");
        Series coverless;
        // Shares its name with the other series apart from the case, but has no cover. It is put
        // first in the list, so a search that stops at the first name that fits would find no
        // picture.
        coverless.name = QStringLiteral("Big Show");
        // The catalog rows are set by hand, since this home has no client and fetches none.
        home.state->syncState().popularSeries = { coverless, show };
        Movie film;
        film.name = QStringLiteral("Heat");
        film.icon = QStringLiteral("http://i/heat.png");
        home.state->syncState().trendingMovies = { film };
        // The only title the service knows; for "Nowhere" it finds nothing, and the entry has to
        // stay without a picture.
        home.enrichment->posters.insert(QStringLiteral("Odd Film"), QStringLiteral("http://i/odd.png"));

        home.record(
            QStringLiteral("Odd Film"), QStringLiteral("http://h/movie/odd.mkv"), {}, 0, QStringLiteral("movie"));
        home.record(QStringLiteral("Heat"), QStringLiteral("http://h/movie/heat.mkv"));
        // Brings its own picture, so neither the catalog nor the service may replace it.
        home.record(
            QStringLiteral("Has One"), QStringLiteral("http://h/movie/has.mkv"), QStringLiteral("http://i/has.png"));
        home.record(QStringLiteral("Big Show - S01E02"), QStringLiteral("http://h/series/2.mkv"), {}, 0,
            QStringLiteral("series"));
        // Type and address disagree here: the address says movie, the type says series. The
        // service is asked for "Nowhere|tv", so the kind comes from the type. As the newest entry
        // it is also the first to be looked up.
        home.record(
            QStringLiteral("Nowhere"), QStringLiteral("http://h/movie/none.mkv"), {}, 0, QStringLiteral("series"));

        waitForTask(home.state->loadContinueWatching());
        // The pictures are filled in by a pass that goes on after the load has ended.
        home.settle();
        // Read from the store, to show that the pictures were saved and not merely put on the row.
        QHash<QString, QString> pictures;
        for (const WatchHistoryEntry& e : home.services.watchHistory().loadAll())
            pictures.insert(e.title, e.icon);
        // "big show - s01e02" holds "big show": the first match has no cover and is passed over.
        QCOMPARE(pictures.value("Big Show - S01E02"), QStringLiteral("http://i/show.png"));
        QCOMPARE(pictures.value("Heat"), QStringLiteral("http://i/heat.png"));
        QCOMPARE(pictures.value("Odd Film"), QStringLiteral("http://i/odd.png"));
        QCOMPARE(pictures.value("Has One"), QStringLiteral("http://i/has.png"));
        QCOMPARE(pictures.value("Nowhere"), QString());
        // Only the entries the catalog could not serve reached the service, with their kind.
        QCOMPARE(home.enrichment->asked, (QStringList { "Nowhere|tv", "Odd Film|movie" }));
        // A new picture moves its entry to the front; the row follows the store.
        QCOMPARE(home.state->continueWatching().first().title, QStringLiteral("Odd Film"));
        // "Odd Film" was recorded first and would stand last without its new picture. The count is
        // still five, so saving a picture replaces the entry and does not add a second one.
        QCOMPARE(home.state->continueWatching().size(), 5);
    }

    void artworkSkipsTitlesTheRulesEmpty()
    {
        Home home;
        // The rule replaces a title that stands wholly between two bars with nothing, so "|VIP|"
        // becomes empty. The bars are escaped because a bare one means "or" in a regular
        // expression.
        CatalogNameRules::replace({ NameRule::compile(QStringLiteral("^\\|.*\\|$"), QString(), QString()).value() });
        home.record(QStringLiteral("|VIP|"), QStringLiteral("http://h/movie/vip.mkv"));
        waitForTask(home.state->loadContinueWatching());
        home.settle();
        // The fake notes a lookup even when it has no answer, so an empty list proves that none
        // was made.
        QVERIFY(home.enrichment->asked.isEmpty());
    }

    void artworkPassLeavesRemovedAndClearedEntriesGone_data()
    {
        QTest::addColumn<bool>("clearAll");
        QTest::newRow("removed") << false;
        QTest::newRow("cleared") << true;
    }
    void artworkPassLeavesRemovedAndClearedEntriesGone()
    {
        QFETCH(bool, clearAll);
        Home home;
        home.enrichment->posters.insert(QStringLiteral("Gone"), QStringLiteral("http://i/gone.png"));
        home.enrichment->posters.insert(QStringLiteral("Kept"), QStringLiteral("http://i/kept.png"));
        // "Gone" is recorded last and the pass takes the newest entry first, so "Gone" is being
        // looked up when the hook strikes and "Kept" is still to come.
        home.record(QStringLiteral("Kept"), QStringLiteral("http://h/movie/kept.mkv"));
        home.record(QStringLiteral("Gone"), QStringLiteral("http://h/movie/gone.mkv"));
        HomeScreenState* state = home.state.get();
        bool changed = false;
        // The hook runs for each lookup but may change the history once only. The flag is set
        // before the change, so a lookup that begins during the nested wait passes straight
        // through.
        home.enrichment->duringLookup = [&home, &changed, state, clearAll] {
            if (std::exchange(changed, true))
                return;
            // Clearing goes through the state, whereas the single entry is removed in the store
            // behind its back; the pass has to notice both.
            if (clearAll)
                waitForTask(state->clearContinueWatching());
            else
                home.services.watchHistory().removeByUrl(QStringLiteral("http://h/movie/gone.mkv"));
        };
        waitForTask(home.state->loadContinueWatching());
        // The lookup still returns a picture for "Gone". Saving it without looking at the history
        // again would bring the entry back.
        home.settle();
        const QList<WatchHistoryEntry> stored = home.services.watchHistory().loadAll();
        if (clearAll) {
            // The pass stopped: nothing came back, not even the entry it had not reached.
            QVERIFY(stored.isEmpty());
            QVERIFY(home.state->continueWatching().isEmpty());
        } else {
            // After a single removal the pass goes on: "Kept" gets its picture although the entry
            // before it had vanished.
            QCOMPARE(titlesOf(stored), QStringList { "Kept" });
            QCOMPARE(stored.first().icon, QStringLiteral("http://i/kept.png"));
        }
    }

    void failedLookupGoesOnWithTheNextEntry()
    {
        Home home;
        // Makes both lookups throw; a pass ended by the first exception would ask only once.
        home.enrichment->fails = true;
        home.record(QStringLiteral("One"), QStringLiteral("http://h/movie/1.mkv"));
        home.record(QStringLiteral("Two"), QStringLiteral("http://h/movie/2.mkv"));
        waitForTask(home.state->loadContinueWatching());
        home.settle();
        QCOMPARE(home.enrichment->asked.size(), 2);
        // No picture was saved, so no entry moved to the front and the order is that of recording,
        // newest first.
        QCOMPARE(titlesOf(home.state->continueWatching()), (QStringList { "Two", "One" }));
    }

    void backGoesHomeThenAsksBeforeLeaving()
    {
        Home home;
        QSignalSpy exits(home.state.get(), &HomeScreenState::exitRequested);
        QSignalSpy messages(home.state.get(), &HomeScreenState::messageShown);
        // From another tab, Back returns to the first one and does not count as the first press
        // towards leaving: no message appears.
        home.state->setTabIndex(2);
        home.state->onBackPressed();
        QCOMPARE(home.state->tabIndex(), 0);
        QCOMPARE(messages.count(), 0);

        home.state->onBackPressed();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Press back again to exit"));
        // The message stays for as long as the second press counts, so the user sees how long the
        // chance lasts.
        QCOMPARE(messages.first().at(1).value<std::chrono::milliseconds>(), std::chrono::milliseconds(2000));
        // Two seconds later it asks again; within two seconds the second Back leaves.
        home.clock.advance(std::chrono::milliseconds(2000));
        home.state->onBackPressed();
        QCOMPARE(messages.count(), 2);
        QCOMPARE(exits.count(), 0);
        // Counted from the second message, not from the first: the press that came too late has
        // opened a new window, and 1999 ms lies just inside it.
        home.clock.advance(std::chrono::milliseconds(1999));
        home.state->onBackPressed();
        QCOMPARE(exits.count(), 1);
    }

    void backLeavesAtOnceWithoutConfirmation()
    {
        Home home;
        // Has to be stored before the settings are loaded, because Back goes by what the load has
        // read.
        home.services.preferences().setBool(PreferenceKeys::settingConfirmExit.key(), false);
        waitForTask(home.state->loadStartupSettings());
        QSignalSpy exits(home.state.get(), &HomeScreenState::exitRequested);
        home.state->onBackPressed();
        QCOMPARE(exits.count(), 1);
    }
};

// A QCoreApplication without a display is enough: the tests need an event loop for timers, network
// and coroutines, but no window. The moc output is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestHomeScreenState)
#include "tst_HomeScreenState.moc"
