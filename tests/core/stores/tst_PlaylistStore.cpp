/*
 * Checks how the playlist store keeps its list in the preferences, how it reads Xtream links, and
 * how it carries older stored values over. Each store test builds its own PreferenceStore and
 * FakeClock, hands both to a PlaylistStore, changes the list through the store and then reads it
 * back. Some checks go through load(), which shows only the playlists that decode, and others
 * through the raw text under "playlists_list", which also shows what load() leaves out. The clock
 * moves only when told to, so ids made from it can be predicted.
 */
#include "core/catalog/CatalogDatabase.h"
#include "core/input/PlaylistInput.h"
#include "core/stores/PlaylistStore.h"
#include "platform/JsonListElements.h"
#include "platform/PreferenceStore.h"
#include "support/FakeClock.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QTest>

namespace {

// Fills each field with a fixed value, so that a test varies only the id and, where it matters,
// the server.
Playlist xtream(const QString& id, const QString& server = QStringLiteral("http://a.example:8080"))
{
    Playlist playlist;
    playlist.id = id;
    playlist.name = QStringLiteral("Name ") + id;
    playlist.config = PlaylistConfig { QStringLiteral("cfg"), server, QStringLiteral("user"), QStringLiteral("pass") };
    playlist.addedAt = QDateTime::fromMSecsSinceEpoch(1000);
    return playlist;
}

// Folds order and active mark into one list that a single comparison can check: an active "a"
// followed by "b" gives { "a*", "b" }.
QStringList ids(const QList<Playlist>& playlists)
{
    QStringList result;
    for (const Playlist& playlist : playlists)
        result.append(playlist.id + (playlist.isActive ? QStringLiteral("*") : QString()));
    return result;
}

} // namespace

class TestPlaylistStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Adds pl_0 to pl_9, which must all be accepted. The first gets the active mark without any
    // call to setActive().
    void theFirstPlaylistIsActiveAndTheEleventhIsRefused()
    {
        PreferenceStore preferences;
        FakeClock clock;
        PlaylistStore store(preferences, clock);
        for (int i = 0; i < 10; ++i)
            QVERIFY(store.add(xtream(QStringLiteral("pl_%1").arg(i))));
        QCOMPARE(ids(store.load()).first(), QStringLiteral("pl_0*"));
        // The raw text is compared, not the loaded list, so a refused add that still rewrote the
        // value would show.
        const QString before = preferences.stringOr(QStringLiteral("playlists_list"), {});
        QVERIFY(!store.add(xtream(QStringLiteral("pl_10"))));
        QCOMPARE(preferences.stringOr(QStringLiteral("playlists_list"), {}), before);
    }

    // Ids made within one millisecond, by this store or by another over the same preferences, never clash.
    void idsMadeInOneMillisecondDiffer()
    {
        PreferenceStore preferences;
        FakeClock clock;
        PlaylistStore store(preferences, clock);
        PlaylistStore other(preferences, clock);
        const QString first = store.newPlaylistId();
        QCOMPARE(first, QStringLiteral("pl_%1").arg(clock.nowMs()));
        // Nothing has been added yet and the clock stands still, so neither the list nor the time
        // tells the two ids apart. The store has to remember what it handed out.
        const QString second = store.newPlaylistId();
        QVERIFY(second != first);
        store.add(xtream(first));
        store.add(xtream(second));
        // The other store handed out neither id. It can learn of them only from the shared
        // preferences, which is why both are added first.
        const QString third = other.newPlaylistId();
        QVERIFY(third != first && third != second);
        store.add(xtream(third));
        QCOMPARE(ids(store.load()), QStringList({ first + "*", second, third }));
    }

    // Removing "b", which is not active, leaves the mark on "c". Removing "c" itself moves the
    // mark to the first playlist left.
    void removingTheActivePlaylistActivatesTheFirst()
    {
        PreferenceStore preferences;
        FakeClock clock;
        PlaylistStore store(preferences, clock);
        store.add(xtream("a"));
        store.add(xtream("b"));
        store.add(xtream("c"));
        store.setActive("c");
        store.remove("b");
        QCOMPARE(ids(store.load()), QStringList({ "a", "c*" }));
        store.remove("c");
        QCOMPARE(ids(store.load()), QStringList({ "a*" }));
    }

    void activeMarksTheFirstWhenNoneIs()
    {
        PreferenceStore preferences;
        FakeClock clock;
        PlaylistStore store(preferences, clock);
        store.add(xtream("a"));
        store.add(xtream("b"));
        // An id that matches no playlist takes the mark away from "a" and gives it to none, which
        // sets up the state under test.
        store.setActive("unknown");
        // load() reports the list as it is stored and does not choose an active playlist.
        QCOMPARE(ids(store.load()), QStringList({ "a", "b" }));
        QCOMPARE(store.active()->id, QStringLiteral("a"));
        QVERIFY(store.active()->isActive);
        // The choice made by active() was written back, so a plain load() now sees the mark as
        // well.
        QCOMPARE(ids(store.load()), QStringList({ "a*", "b" }));
    }

    // An element that does not decode keeps its place on every write and counts toward the ten; a value that is
    // not a list at all is kept aside before anything replaces it.
    void anUnreadableElementIsSkippedAndKeptInPlace()
    {
        PreferenceStore preferences;
        FakeClock clock;
        PlaylistStore store(preferences, clock);
        // The unreadable element stands between two good ones, so a write that moved it to either
        // end would be noticed.
        preferences.setString(QStringLiteral("playlists_list"),
            QStringLiteral("[{\"id\":\"a\",\"isActive\":true},{\"id\":\"bad\",\"addedAt\":\"yesterday\"},"
                           "{\"id\":\"c\"}]"));
        QCOMPARE(ids(store.load()), QStringList({ "a*", "c" }));
        // Four different writers run one after the other. The list given to save() holds only "a"
        // and "c", so the store has to take the unreadable element from the stored text again.
        store.setEnabled("c", false);
        store.save(store.load());
        store.remove("a");
        store.add(xtream("d"));
        // Parses the stored text afresh on each call, so it shows the state after the latest
        // write, with the elements that load() skips.
        const auto stored = [&preferences] {
            return Json::parse(preferences.stringOr(QStringLiteral("playlists_list"), {}).toStdString());
        };
        // The stored list is now the bad element, "c" and "d": three elements, of which load()
        // returns two.
        QCOMPARE(int(stored().size()), 3);
        // The text is compared with its keys in their first order, "id" before "addedAt", so a
        // rewrite that sorted the keys would fail here.
        QCOMPARE(QString::fromStdString(stored().at(0).dump()),
            QStringLiteral("{\"id\":\"bad\",\"addedAt\":\"yesterday\"}"));
        QCOMPARE(stored().at(1).at("enabled").get<bool>(), false);
        // The mark of the removed "a" went to "c", the first playlist that can be read, and not to
        // the element stored ahead of it.
        QCOMPARE(ids(store.load()), QStringList({ "c*", "d" }));

        // Three stored elements and seven more make ten. load() shows nine of them, yet the next
        // add is refused, because the limit counts stored elements.
        for (int i = 0; i < 7; ++i)
            QVERIFY(store.add(xtream(QStringLiteral("pl_%1").arg(i))));
        QCOMPARE(store.load().size(), 9);
        QVERIFY(!store.add(xtream(QStringLiteral("pl_10"))));
        QCOMPARE(int(stored().size()), 10);
    }

    void aValueThatIsNotAListIsKeptAside()
    {
        PreferenceStore preferences;
        FakeClock clock;
        PlaylistStore store(preferences, clock);
        // The text breaks off after a comma, so the value as a whole does not parse and not even
        // "a" can be taken from it.
        const QString damaged = QStringLiteral("[{\"id\":\"a\"},");
        preferences.setString(QStringLiteral("playlists_list"), damaged);
        QVERIFY(store.load().isEmpty());
        QVERIFY(store.add(xtream("b")));
        QCOMPARE(ids(store.load()), QStringList({ "b*" }));
        // The add started a new list, and the damaged text is still there, unchanged, under a key
        // of its own.
        QCOMPARE(preferences.getString(QStringLiteral("playlists_list.unreadable")), damaged);
    }

    // An element nested far too deep to read is one unreadable element like any other: the playlists beside it
    // are read (also after the preferences file is opened again), and every write puts it back, as it was, in
    // its place; it counts toward the ten.
    void aDeepElementHidesNoPlaylist_data()
    {
        // The columns "before" and "after" hold the elements on either side of the deep one, empty
        // where there is none. "deepAt" is the index the deep element must still have at the end.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("deepAt");
        const QString good = QStringLiteral("{\"id\":\"a\",\"name\":\"Good\",\"isActive\":true}");
        QTest::newRow("deep list after a playlist") << good << QString() << 1;
        QTest::newRow("deep list before a playlist") << QString() << good << 0;
        // The word "object" in the row name matters: the test reads it to choose between nested
        // objects and nested lists.
        QTest::newRow("deep object between playlists")
            << good << QStringLiteral("{\"id\":\"z\",\"name\":\"Other\"}") << 1;
    }

    void aDeepElementHidesNoPlaylist()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, deepAt);
        // The nested list comes to 200,000 characters and the nested object to 600,001, five for
        // each opening, one for each closing and the 1 in the middle.
        const int levels = 100'000;
        const QString deep = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("object"))
            ? QStringLiteral("{\"k\":").repeated(levels) + QStringLiteral("1") + QStringLiteral("}").repeated(levels)
            : QStringLiteral("[").repeated(levels) + QStringLiteral("]").repeated(levels);
        QStringList elements { deep };
        if (!before.isEmpty())
            elements.prepend(before);
        if (!after.isEmpty())
            elements.append(after);
        // The deep element has no "id" key, so the filter leaves just the playlists that load() is
        // expected to return.
        const QStringList readable = QStringList(elements).filter(QStringLiteral("\"id\""));

        TempAppFolders temp;
        const QString file = temp.root() + QStringLiteral("/preferences.json");
        {
            // The inner scope ends this store before the next one opens the same file, so what is
            // read below has been through the file.
            PreferenceStore preferences(file);
            preferences.setString(QStringLiteral("playlists_list"), u'[' + elements.join(u',') + u']');
        }
        PreferenceStore preferences(file);
        FakeClock clock;
        PlaylistStore store(preferences, clock);
        QCOMPARE(store.load().size(), readable.size());
        QCOMPARE(store.active()->name, QStringLiteral("Good"));

        // The first readable playlist is "Good" in each row, even where the deep element is stored
        // ahead of it. The last check below relies on that.
        store.setEnabled(store.load().first().id, false);
        // Counting starts at the number of elements, the deep one included: from two elements
        // eight adds fill the list, from three elements seven.
        for (int i = int(elements.size()); i < PlaylistStore::maxPlaylists; ++i)
            QVERIFY(store.add(xtream(QStringLiteral("pl_%1").arg(i))));
        QVERIFY(!store.add(xtream(QStringLiteral("pl_10"))));
        QCOMPARE(store.load().size(), PlaylistStore::maxPlaylists - 1);

        // The earlier store is still open here, so its writes must have reached the file without
        // waiting for its end.
        PreferenceStore reopened(file);
        const QByteArray stored = reopened.stringOr(QStringLiteral("playlists_list"), {}).toUtf8();
        // The result holds views, which own no bytes, so the text is kept in a named variable that
        // outlives them.
        const std::optional<QList<QByteArrayView>> texts = listElementTexts(stored);
        QVERIFY(texts);
        QCOMPARE(texts->size(), PlaylistStore::maxPlaylists);
        QCOMPARE(texts->at(deepAt).toByteArray(), deep.toUtf8());
        QCOMPARE(PlaylistStore(reopened, clock).active()->name, QStringLiteral("Good"));
        QVERIFY(!PlaylistStore(reopened, clock).load().first().enabled);
    }

    void parseXtreamLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("server"); // empty: no configuration
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        // The host comes out in lower case, port 80 is dropped because http implies it, and the
        // extra "type" parameter is ignored.
        QTest::newRow("default http port dropped") << "http://Host.Example:80/get.php?username=u&password=p&type=m3u"
                                                   << "http://host.example"
                                                   << "u"
                                                   << "p";
        QTest::newRow("other port kept") << "http://host.example:8080/get.php?username=u&password=p"
                                         << "http://host.example:8080"
                                         << "u"
                                         << "p";
        // The scheme is matched in either case, and 443 is the port that https implies.
        QTest::newRow("https default dropped") << "HTTPS://host.example:443/get.php?username=u&password=p"
                                               << "https://host.example"
                                               << "u"
                                               << "p";
        // "+" is a blank in a query value, as the provider's server reads it; "%2B" is a plus.
        QTest::newRow("encoded credentials") << "http://h/get.php?username=a%26b&password=p%2Bq+r"
                                             << "http://h"
                                             << "a&b"
                                             << "p+q r";
        // One credential without the other yields no configuration at all, not a half-filled one.
        QTest::newRow("password missing") << "http://h/get.php?username=u"
                                          << ""
                                          << ""
                                          << "";
        // Credentials are taken from the query only, so a stream address that carries them in its
        // path is refused.
        QTest::newRow("credentials in the path") << "http://h/live/u/p/1.ts"
                                                 << ""
                                                 << ""
                                                 << "";
        QTest::newRow("not an address") << "get.php?username=u&password=p"
                                        << ""
                                        << ""
                                        << "";
    }

    void parseXtreamLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, server);
        QFETCH(QString, username);
        QFETCH(QString, password);
        // The leading colons are needed: inside the class the plain name means this test method,
        // which hides the free function.
        const std::optional<PlaylistConfig> config = ::parseXtreamLink(link);
        if (server.isEmpty()) {
            QVERIFY(!config);
            return;
        }
        QVERIFY(config);
        QCOMPARE(config->server, server);
        QCOMPARE(config->username, username);
        QCOMPARE(config->password, password);
        QCOMPARE(config->name, QUrl(server).host());
        // The add-playlist screen's reader takes the same credentials from the same link.
        const std::optional<PlaylistConfig> pasted = parsePlaylistCredentials(link);
        QVERIFY(pasted);
        QCOMPARE(pasted->username, username);
        QCOMPARE(pasted->password, password);
    }

    // Runs three migrations over one store: the single old configuration first, then the removal
    // of blocked servers, then the conversion of links. Each works on the list the previous one
    // left.
    void startUpMigrations()
    {
        TempAppFolders temp;
        PreferenceStore preferences;
        FakeClock clock;
        // The entry also covers hosts below it and ignores case, so "tv.BLOCKED.example" further
        // down counts as blocked.
        PlaylistStore store(preferences, clock, { QStringLiteral("blocked.example") });
        preferences.setString(QStringLiteral("xtream_config"),
            QStringLiteral("{\"name\":\"\",\"server\":\"http://x.example\",\"username\":\"u\",\"password\":\"p\"}"));
        QVERIFY(store.migrateLegacyConfig());
        // The old key goes once its content is in the list. The new playlist takes its id from the
        // clock and is active and enabled.
        QVERIFY(!preferences.contains(QStringLiteral("xtream_config")));
        const Playlist legacy = store.load().first();
        QCOMPARE(legacy.name, QStringLiteral("My IPTV"));
        QCOMPARE(legacy.id, QStringLiteral("pl_%1").arg(clock.nowMs()));
        QVERIFY(legacy.isActive && legacy.enabled);

        // Ignored once playlists exist.
        preferences.setString(QStringLiteral("xtream_config"), QStringLiteral("{\"name\":\"Again\"}"));
        QVERIFY(!store.migrateLegacyConfig());

        // The whole link sits in the server field and the user name holds the marker, which is the
        // form the conversion picks up. The playlist is disabled so that a conversion that
        // switched it on would show.
        Playlist m3u = xtream("m3u", QStringLiteral("http://Prov.example:8080/get.php?username=u2&password=p2"));
        m3u.config.username = PlaylistConfig::m3uMarker;
        m3u.enabled = false;
        store.add(m3u);
        store.add(xtream("blocked", QStringLiteral("http://tv.BLOCKED.example/")));

        CatalogDatabase db(temp.folders().support);
        // One catalog row is put in first, so that the check after the removal can tell that the
        // catalog was emptied.
        waitForTask(db.execute(QStringLiteral("INSERT INTO live (stream_id, name, clean_name) VALUES (1, 'a', 'a')")));
        waitForTask(store.removeBlockedPlaylists(db));
        QCOMPARE(waitForTask(db.countRows()), false);
        store.convertM3uXtreamLinks();
        const QList<Playlist> playlists = store.load();
        QCOMPARE(ids(playlists), QStringList({ legacy.id + "*", "m3u" }));
        QCOMPARE(playlists.at(1).name, QStringLiteral("Name m3u"));
        QVERIFY(!playlists.at(1).enabled);
        // The credentials now come from the link and the server is cut down to scheme, host and
        // port. The configuration is named after the host, while the playlist keeps its own name
        // and stays disabled.
        QCOMPARE(playlists.at(1).config, PlaylistConfig({ "prov.example", "http://prov.example:8080", "u2", "p2" }));
    }

    // A value that cannot be parsed is neither migrated nor deleted, so its text is not lost, and
    // no half-made playlist appears.
    void anUndecodableLegacyValueStays()
    {
        PreferenceStore preferences;
        FakeClock clock;
        PlaylistStore store(preferences, clock);
        preferences.setString(QStringLiteral("xtream_config"), QStringLiteral("[not json"));
        QVERIFY(!store.migrateLegacyConfig());
        QVERIFY(preferences.contains(QStringLiteral("xtream_config")));
        QVERIFY(store.load().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlaylistStore)
#include "tst_PlaylistStore.moc"
