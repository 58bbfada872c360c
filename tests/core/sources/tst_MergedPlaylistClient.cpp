/*
 * Runs a client that joins several playlists into one catalog against three fake providers, and
 * checks which provider a list, id or address is routed to. A test builds a Fixture, lets
 * buildCatalogSource turn the stored playlists into a source, calls it and compares ids, addresses
 * or request counts. The active playlist keeps its ids; another enabled one has its stream and
 * episode ids raised by 50,000,000 times its stored position plus one, and its category ids
 * prefixed with that position, as in ag1:5. The last test covers CatalogLayout, which rewrites
 * such category ids when the list or the active playlist changes.
 */
#include "core/catalog/CatalogLayout.h"
#include "core/catalog/sync/CatalogSource.h"
#include "core/sources/MergedPlaylistClient.h"
#include "platform/AppException.h"
#include "platform/http/HttpClient.h"
#include "support/FakeCatalogProvider.h"
#include "support/FakeClock.h"
#include "support/TaskWait.h"

#include <QTest>

namespace {

// active and enabled are separate flags: the active playlist becomes the primary, an enabled one
// is merged beside it, and one that is neither gets no client, although it still takes up a
// position in the list and so shifts the numbers of those after it.
Playlist playlist(const QString& id, const PlaylistConfig& config, bool active, bool enabled)
{
    Playlist result;
    result.id = id;
    result.name = config.name;
    result.config = config;
    result.isActive = active;
    result.enabled = enabled;
    return result;
}

// Keeps the order of the channels, so comparing the result also checks that the primary's channels
// come before the merged ones.
QList<qint64> liveIds(const LiveChannelList& channels)
{
    QList<qint64> ids;
    for (const LiveChannel& channel : channels)
        ids.append(channel.streamId);
    return ids;
}

// Gives one entry per channel, repeats included: two channels of category 5 give "5", "5".
QStringList categoryIdsOf(const LiveChannelList& channels)
{
    QStringList ids;
    for (const LiveChannel& channel : channels)
        ids.append(channel.categoryId);
    return ids;
}

QStringList categoryIds(const CategoryList& categories)
{
    QStringList ids;
    for (const Category& category : categories)
        ids.append(category.id);
    return ids;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// it is named after. What a test needs lives in a Fixture local to it, so the tests do not depend
// on the order they run in.
class TestMergedPlaylistClient : public QObject
{
    Q_OBJECT
private:
    // A (index 0, active), B (index 1, enabled), C (index 2, disabled), as the stored list holds them.
    struct Fixture
    {
        FakeXtreamProvider a { QStringLiteral("userA"), QStringLiteral("passA") };
        FakeXtreamProvider b { QStringLiteral("userB"), QStringLiteral("passB") };
        FakeXtreamProvider c { QStringLiteral("userC"), QStringLiteral("passC") };
        HttpClient http;
        FakeClock clock;
        // The clients get pointers to http and clock, so the Fixture has to outlive the sources
        // built from it. Declaring f before the source gives that, as locals are destroyed in
        // reverse order. The null stands where the list cache would go, so no list comes from
        // disk, and the filter keeps every name.
        PlaylistClient::Services services { &http, nullptr, &clock, [](const QString&) { return true; } };

        // A and B both use stream id 123 and category id 5, so an id that was not shifted would
        // show up as a duplicate of A's. C gets no lists: it is disabled, and its request count is
        // checked instead.
        Fixture()
        {
            a.answer(QStringLiteral("get_live_categories"), R"([{"category_id":"5","category_name":"A News"}])");
            a.answer(QStringLiteral("get_live_streams"),
                R"([{"stream_id":123,"name":"A One","category_id":"5"},{"stream_id":7,"name":"A Two","category_id":"5"}])");
            b.answer(QStringLiteral("get_live_categories"),
                R"([{"category_id":"5","category_name":"B News"},{"category_id":"6","category_name":"B Sport"}])");
            b.answer(QStringLiteral("get_live_streams"),
                R"([{"stream_id":123,"name":"B One","category_id":"5"},{"stream_id":9,"name":"B Two","category_id":"6"}])");
        }
        QList<Playlist> playlists() const
        {
            return { playlist(QStringLiteral("pl_a"), a.config(QStringLiteral("A")), true, true),
                playlist(QStringLiteral("pl_b"), b.config(QStringLiteral("B")), false, true),
                playlist(QStringLiteral("pl_c"), c.config(QStringLiteral("C")), false, false) };
        }
        std::shared_ptr<MergedPlaylistClient> source()
        {
            // buildCatalogSource picks the kind of client from the list, and the cast gives null
            // if it picked the plain one. Here B is enabled beside A, so the merged kind is
            // expected.
            auto built = buildCatalogSource(a.config(QStringLiteral("A")), playlists(), services);
            return std::dynamic_pointer_cast<MergedPlaylistClient>(built);
        }
    };

private Q_SLOTS:
    // Covers the three outcomes of buildCatalogSource: the merged client when an enabled playlist
    // stands beside the active one, the plain client when none does, and null when there is no
    // active config.
    void buildsPlainOrMergedSource()
    {
        Fixture f;
        const auto merged = f.source();
        QVERIFY(merged);
        // The single other client is B's, as the disabled C gets none. clientAt takes the position
        // in the stored list, not an index into others(), so B is found at 1, the number its ids
        // are built from.
        QCOMPARE(merged->others().size(), size_t(1));
        QVERIFY(merged->clientAt(1));
        QCOMPARE(merged->clientAt(1)->config(), f.b.config(QStringLiteral("B")));
        QCOMPARE(merged->primary()->config(), f.a.config(QStringLiteral("A")));
        QCOMPARE(merged->primary()->timeout(), catalogSourceTimeout);
        QCOMPARE(merged->clientAt(1)->timeout(), catalogSourceTimeout);

        // Only the active playlist enabled: the plain client.
        QList<Playlist> alone = f.playlists();
        alone[1].enabled = false;
        const auto plain = buildCatalogSource(f.a.config(), alone, f.services);
        QVERIFY(plain);
        QVERIFY(!std::dynamic_pointer_cast<MergedPlaylistClient>(plain));

        QVERIFY(!buildCatalogSource(std::nullopt, f.playlists(), f.services));
    }

    // B stands at index 1, so its offset is (1 + 1) * 50,000,000: 123 becomes 100,000,123 and 9
    // becomes 100,000,009, while category 5 becomes ag1:5. A's ids and the names of both pass
    // through unchanged.
    void fullListsShiftMergedIdsByPosition()
    {
        Fixture f;
        const auto merged = f.source();
        const LiveChannelList channels = waitForTask(merged->getLiveStreams());
        QCOMPARE(liveIds(channels), (QList<qint64> { 123, 7, 100'000'123, 100'000'009 }));
        QCOMPARE(categoryIdsOf(channels), (QStringList { "5", "5", "ag1:5", "ag1:6" }));
        QCOMPARE(channels.at(2).name, QStringLiteral("B One"));

        const CategoryList categories = waitForTask(merged->getLiveCategories());
        QCOMPARE(categoryIds(categories), (QStringList { "5", "ag1:5", "ag1:6" }));
        QCOMPARE(categories.at(1).name, QStringLiteral("B News"));
        QCOMPARE(f.c.server().requestCount(), 0);

        // With B first in the stored list and A active at index 2, B's range is the first.
        QList<Playlist> reordered { f.playlists().at(1), f.playlists().at(2), f.playlists().at(0) };
        // B now stands at index 0 and its offset is (0 + 1) * 50,000,000, so 123 becomes
        // 50,000,123. The first range does not start at 0 because the ids below it belong to the
        // primary, wherever that stands in the list: A keeps 123 and 7 at index 2 too.
        const auto other = std::dynamic_pointer_cast<MergedPlaylistClient>(
            buildCatalogSource(f.a.config(QStringLiteral("A")), reordered, f.services));
        QVERIFY(other);
        QCOMPARE(liveIds(waitForTask(other->getLiveStreams())), (QList<qint64> { 123, 7, 50'000'123, 50'000'009 }));
    }

    // The prefix picks the client by position, is cut off before the request and put back on the
    // answer. So ag1:5 reaches B as plain 5, and B's channel comes back as 100,000,123 in category
    // ag1:5.
    void categoryListsRouteToTheirPlaylist()
    {
        Fixture f;
        f.b.server().setHandler(
            QStringLiteral("/player_api.php?action=get_live_streams&category_id=5"), [](const RecordedRequest&) {
                return ScriptedAnswer::json(R"([{"stream_id":123,"name":"B One","category_id":"5"}])");
            });
        const auto merged = f.source();

        const LiveChannelList ofB = waitForTask(merged->getLiveStreams(false, QStringLiteral("ag1:5")));
        QCOMPARE(liveIds(ofB), QList<qint64> { 100'000'123 });
        QCOMPARE(categoryIdsOf(ofB), QStringList { "ag1:5" });
        QCOMPARE(f.b.server().lastRequest()->query.queryItemValue(QStringLiteral("category_id")), QStringLiteral("5"));

        // Position 7 has no playlist and position 2 has no client. Both give an empty list without
        // a request, and the sum over the three servers would reveal a fallback that asked A for a
        // category belonging to somebody else.
        const int before = f.a.server().requestCount() + f.b.server().requestCount() + f.c.server().requestCount();
        QVERIFY(waitForTask(merged->getLiveStreams(false, QStringLiteral("ag7:5"))).isEmpty());
        QVERIFY(waitForTask(merged->getLiveStreams(false, QStringLiteral("ag2:5"))).isEmpty()); // C is disabled
        QCOMPARE(f.a.server().requestCount() + f.b.server().requestCount() + f.c.server().requestCount(), before);

        // Any other id is the primary's, unchanged.
        f.a.server().setHandler(
            QStringLiteral("/player_api.php?action=get_live_streams&category_id=5"), [](const RecordedRequest&) {
                return ScriptedAnswer::json(R"([{"stream_id":123,"name":"A One","category_id":"5"}])");
            });
        const LiveChannelList ofA = waitForTask(merged->getLiveStreams(false, QStringLiteral("5")));
        QCOMPARE(liveIds(ofA), QList<qint64> { 123 });
        QCOMPARE(categoryIdsOf(ofA), QStringList { "5" });
    }

    // The owner can be worked out by division: 100,000,042 / 50,000,000 is 2, less one gives
    // position 1, B, and the remainder 42 is B's own id. 150,000,009 gives position 2, the
    // disabled C, and 400,000,077 gives position 7, which is empty; neither has an address. Up to
    // 49,999,999 the id is the primary's as it stands.
    void addressesRouteById_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("owner"); // "a", "b" or "" for none
        QTest::addColumn<qint64>("localId");
        QTest::newRow("live of A") << "live" << qint64(123) << "a" << qint64(123);
        QTest::newRow("live of B") << "live" << qint64(100'000'123) << "b" << qint64(123);
        QTest::newRow("live of no playlist") << "live" << qint64(150'000'001) << "" << qint64(0);
        QTest::newRow("live of disabled C") << "live" << qint64(150'000'009) << "" << qint64(0);
        QTest::newRow("just below the range") << "live" << qint64(49'999'999) << "a" << qint64(49'999'999);
        QTest::newRow("movie of B") << "movie" << qint64(100'000'042) << "b" << qint64(42);
        QTest::newRow("movie of A") << "movie" << qint64(42) << "a" << qint64(42);
        QTest::newRow("episode of B") << "episode" << qint64(100'000'077) << "b" << qint64(77);
        QTest::newRow("episode of none") << "episode" << qint64(400'000'077) << "" << qint64(0);
    }
    void addressesRouteById()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, id);
        QFETCH(QString, owner);
        QFETCH(qint64, localId);
        Fixture f;
        const auto merged = f.source();
        const PlaylistConfig a = f.a.config(QStringLiteral("A"));
        const PlaylistConfig b = f.b.config(QStringLiteral("B"));
        QString url;
        QString expected;
        // The expected address comes from the owner's own config and the local id, so the test
        // checks the routing and not the address format. Without an owner config is null and the
        // expected address is an empty string.
        const PlaylistConfig* config = owner == u"a" ? &a : owner == u"b" ? &b : nullptr;
        if (kind == u"live") {
            url = merged->liveStreamUrl(id);
            expected = config ? config->liveStreamUrl(localId) : QString();
        } else if (kind == u"movie") {
            url = merged->movieStreamUrl(id, QStringLiteral("mkv"));
            expected = config ? config->movieStreamUrl(localId, QStringLiteral("mkv")) : QString();
        } else {
            url = merged->episodeStreamUrl(id, QStringLiteral("mp4"));
            expected = config ? config->episodeStreamUrl(localId, QStringLiteral("mp4")) : QString();
        }
        QCOMPARE(url, expected);
    }

    // Both providers know a series 7; 100,000,007 asks B for it. Episode ids are text but are
    // shifted as numbers: "77" becomes "100000077", and "abc", which is no number, counts as 0 and
    // leaves the bare offset. A's episode 501 stays as it is.
    void seriesInformationRoutesAndShiftsEpisodeIds()
    {
        Fixture f;
        f.b.answerSeriesInfo(7,
            R"({"episodes":{"2":[{"id":"77","episode_num":1,"title":"Two one"}],)"
            R"("1":[{"id":"abc","episode_num":1,"title":"One one"}]}})");
        f.a.answerSeriesInfo(7, R"({"episodes":{"1":[{"id":"501","episode_num":1,"title":"A one"}]}})");
        const auto merged = f.source();

        const SeriesSeasons ofB = waitForTask(merged->getSeriesInfo(100'000'007));
        QCOMPARE(ofB.size(), 2);
        QCOMPARE(ofB.at(0).label, QStringLiteral("Season 2")); // the provider's order is kept
        QCOMPARE(ofB.at(0).episodes.at(0).id, QStringLiteral("100000077"));
        QCOMPARE(ofB.at(1).episodes.at(0).id, QStringLiteral("100000000"));
        QCOMPARE(ofB.at(1).episodes.at(0).title, QStringLiteral("One one"));

        const SeriesSeasons ofA = waitForTask(merged->getSeriesInfo(7));
        QCOMPARE(ofA.at(0).episodes.at(0).id, QStringLiteral("501"));

        // 150,000,007 falls in the range of the disabled C. With no client to ask, seasons and
        // guide come back empty instead of as an error.
        QVERIFY(waitForTask(merged->getSeriesInfo(150'000'007)).isEmpty());
        QVERIFY(waitForTask(merged->getShortEpg(150'000'007, 4)).isEmpty());
    }

    // A full list leaves out the part of a merged playlist that failed and still returns the
    // primary's. A call for one category or series of B has nothing else to return, so it throws.
    // PlaylistClient does not retry a 404, so no waits on the FakeClock are involved.
    void unreachableMergedPlaylistOnlyFailsWhatIsRoutedToIt()
    {
        Fixture f;
        f.b.failEverything(404);
        const auto merged = f.source();
        QCOMPARE(liveIds(waitForTask(merged->getLiveStreams(true))), (QList<qint64> { 123, 7 }));
        QCOMPARE(categoryIds(waitForTask(merged->getLiveCategories(true))), QStringList { "5" });
        // Caught by hand because the message is checked as well: it has to carry B's status. QFAIL
        // records the failure and returns, so the catch below does not see it.
        try {
            waitForTask(merged->getLiveStreams(true, QStringLiteral("ag1:5")));
            QFAIL("a list routed to B must report B's failure");
        } catch (const AppException& error) {
            QVERIFY(error.message().contains(QLatin1String("HTTP 404")));
        }
        QVERIFY_THROWS_EXCEPTION(AppException, waitForTask(merged->getSeriesInfo(100'000'003)));
    }

    // The counterpart of the test above: B would answer here, but a list without the primary's
    // part is not passed off as the whole. Both 404 and 401 end a call at its first attempt.
    void primaryFailureFailsTheCall()
    {
        Fixture f;
        f.a.fail(QStringLiteral("get_live_streams"), 404);
        f.a.fail(QStringLiteral("get_live_categories"), 401);
        const auto merged = f.source();
        QVERIFY_THROWS_EXCEPTION(AppException, waitForTask(merged->getLiveStreams(true)));
        QVERIFY_THROWS_EXCEPTION(AppException, waitForTask(merged->getLiveCategories(true)));
        // The account is the primary's.
        f.a.answerAccount(R"({"user_info":{"status":"Expired"}})");
        QCOMPARE(waitForTask(merged->getAccountInfo()).status, QStringLiteral("Expired"));
        QCOMPARE(f.b.requestCount(QString()), 0);
    }

    // The first colon ends the prefix, so ag12:x:y gives index 12 and id x:y, and a provider's id
    // may itself contain a colon. An id without the prefix, an index that is not a number and one
    // too large for an int, such as 99,999,999,999, parse to nothing.
    void mergedIdHelpers()
    {
        QCOMPARE(MergedPlaylistClient::mergedEpisodeId(1, QStringLiteral("abc")), QStringLiteral("100000000"));
        QCOMPARE(MergedPlaylistClient::mergedEpisodeId(1, QStringLiteral("77")), QStringLiteral("100000077"));
        QCOMPARE(MergedPlaylistClient::mergedCategoryId(1, QStringLiteral("5")), QStringLiteral("ag1:5"));
        const auto ref = MergedPlaylistClient::parseCategoryId(QStringLiteral("ag12:x:y"));
        QVERIFY(ref);
        QCOMPARE(ref->index, 12);
        QCOMPARE(ref->id, QStringLiteral("x:y"));
        QVERIFY(!MergedPlaylistClient::parseCategoryId(QStringLiteral("5")));
        QVERIFY(!MergedPlaylistClient::parseCategoryId(QStringLiteral("agx:5")));
        QVERIFY(!MergedPlaylistClient::parseCategoryId(QStringLiteral("ag99999999999:5")));
    }

    // A lock names the same playlist's category after the stored list or the active playlist changes.
    void categoryIdsFollowTheirPlaylist_data()
    {
        QTest::addColumn<QStringList>("before"); // playlist ids in stored order; "*" marks the active one
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("expected");
        // An id without a prefix belongs to the playlist that was active before. In "switch to b"
        // the 5 was a's, and a now stands unstarred at 0, which gives ag0:5, while b's ag1:6 loses
        // its prefix. When x is removed its ag1:9 is dropped, and b moves from 2 to 1, so ag2:5
        // becomes ag1:5.
        QTest::newRow("nothing moved") << QStringList { "*a", "b" } << QStringList { "*a", "b" }
                                       << QStringList { "5", "ag1:5" } << QStringList { "5", "ag1:5" };
        QTest::newRow("switch to b") << QStringList { "*a", "b" } << QStringList { "a", "*b" }
                                     << QStringList { "5", "ag1:6" } << QStringList { "ag0:5", "6" };
        QTest::newRow("earlier playlist removed")
            << QStringList { "*a", "x", "b" } << QStringList { "*a", "b" } << QStringList { "ag1:9", "ag2:5", "3" }
            << QStringList { "ag1:5", "3" };
        // The plain 1 goes with a. b becomes the active one, so ag1:2 turns into plain 2, and c
        // moves from position 2 to 1, so ag2:3 turns into ag1:3.
        QTest::newRow("active removed, first becomes active")
            << QStringList { "*a", "b", "c" } << QStringList { "*b", "c" } << QStringList { "1", "ag1:2", "ag2:3" }
            << QStringList { "2", "ag1:3" };
        QTest::newRow("position without a playlist")
            << QStringList { "*a" } << QStringList { "*a" } << QStringList { "ag4:1" } << QStringList {};
    }
    void categoryIdsFollowTheirPlaylist()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, expected);
        // Strips the star before storing the id, since remapCategoryIds finds a playlist again by
        // comparing ids between the two layouts; a star left on would make "*b" and "b" different
        // playlists.
        const auto layout = [](const QStringList& marks) {
            CatalogLayout result;
            for (const QString& mark : marks) {
                const QString id = mark.startsWith(u'*') ? mark.mid(1) : mark;
                result.playlistIds.append(id);
                if (mark.startsWith(u'*'))
                    result.activeId = id;
            }
            return result;
        };
        QCOMPARE(CatalogLayout::remapCategoryIds(ids, layout(before), layout(after)), expected);
    }
};

// Runs the tests under a QCoreApplication, which gives the network code its event loop without
// needing a display. The moc include below is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestMergedPlaylistClient)
#include "tst_MergedPlaylistClient.moc"
