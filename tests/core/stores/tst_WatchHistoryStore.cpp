/*
 * Checks the lists kept for each profile, watch history and favorites, as they are seen through
 * the stores and as they are stored. Both stores share one PreferenceStore and take the key of
 * their list from the profile in force. The history tests record entries under a clock they move
 * themselves, then remove or clear some and hand the returned object back to undo it. Comparing
 * the raw stored strings shows that an undo changes nothing, where loadAll() would hide the
 * entries that do not decode.
 */
#include "core/stores/FavoritesStore.h"
#include "core/stores/WatchHistoryStore.h"
#include "platform/PreferenceStore.h"
#include "settings/ProfileStore.h"
#include "support/FakeClock.h"

#include <QTest>

// The per-profile lists: watch history and favorites.
class TestWatchHistoryStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Records A, then B, then A again, a minute apart. The second record of A replaces the first
    // and moves to the front, so two entries remain, with A ahead of B.
    void recordingKeepsOneEntryPerUrlNewestFirst()
    {
        PreferenceStore preferences;
        ProfileStore profiles(preferences);
        FakeClock clock;
        WatchHistoryStore history(preferences, profiles, clock);
        history.record("A", "http://h/a.mp4", "media", "", 1000, 10000);
        clock.advance(std::chrono::minutes(1));
        history.record("B", "http://h/b.mp4", "media", "", 0, 0, 77);
        clock.advance(std::chrono::minutes(1));
        history.record("A", "http://h/a.mp4", "media", "", 5000, 10000);
        const QList<WatchHistoryEntry> entries = history.loadAll();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).url, QStringLiteral("http://h/a.mp4"));
        QCOMPARE(entries.at(0).positionMs, 5000);
        // The time is that of the second record, two minutes after the first, so it is renewed
        // together with the position.
        QCOMPARE(entries.at(0).watchedAt.toMSecsSinceEpoch(), clock.nowMs());
        QCOMPARE(entries.at(1).seriesId, 77);
        // The key starts with the id of the profile in force, here "default".
        QCOMPARE(history.storageKey(), QStringLiteral("default_watch_history"));
    }

    void theHistoryKeepsTheNewestFifty()
    {
        PreferenceStore preferences;
        ProfileStore profiles(preferences);
        FakeClock clock;
        WatchHistoryStore history(preferences, profiles, clock);
        // The clock does not move, so all 51 entries carry the same time and their order can come
        // only from the order of the calls. The limit of fifty pushes out "u1".
        for (int i = 1; i <= 51; ++i)
            history.record("T", QStringLiteral("u%1").arg(i), "media", "", i, 100);
        const QList<WatchHistoryEntry> entries = history.loadAll();
        QCOMPARE(entries.size(), 50);
        QCOMPARE(entries.first().url, QStringLiteral("u51"));
        QCOMPARE(entries.last().url, QStringLiteral("u2"));
    }

    void completedIsSticky()
    {
        PreferenceStore preferences;
        ProfileStore profiles(preferences);
        FakeClock clock;
        WatchHistoryStore history(preferences, profiles, clock);
        history.record("A", "u", "media", "", 9500, 10000);
        history.markCompleted("u");
        // Watching again from 1 % replaces the entry but must not take back the completed flag.
        history.record("A", "u", "media", "", 100, 10000);
        QVERIFY(history.loadAll().first().completed);

        const QStringList before = preferences.stringListOr(history.storageKey());
        // Marking a url that has no entry adds nothing and leaves the stored strings as they were.
        history.markCompleted("not-there");
        QCOMPARE(preferences.stringListOr(history.storageKey()), before);
    }

    // Without a stored flag an entry counts as completed from 92 % on, the limit included: 92 of
    // 100 is completed, 90 of 100 is not.
    void entriesWithoutCompletedReadTheirProgress_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("completed");
        QTest::newRow("95 %") << "{\"url\":\"u\",\"positionMs\":95,\"durationMs\":100}" << true;
        QTest::newRow("92 % exactly") << "{\"url\":\"u\",\"positionMs\":92,\"durationMs\":100}" << true;
        QTest::newRow("90 %") << "{\"url\":\"u\",\"positionMs\":90,\"durationMs\":100}" << false;
        // With a duration of 0 there is no share to work out, so the entry is not completed,
        // whatever its position.
        QTest::newRow("no duration") << "{\"url\":\"u\",\"positionMs\":95,\"durationMs\":0}" << false;
        // A stored flag goes before the progress: 99 of 100 would count as completed if the flag
        // were absent.
        QTest::newRow("stored false wins")
            << "{\"url\":\"u\",\"positionMs\":99,\"durationMs\":100,\"completed\":false}" << false;
        // A number in the place of the flag is not taken as true.
        QTest::newRow("1 is not true") << "{\"url\":\"u\",\"positionMs\":1,\"durationMs\":100,\"completed\":1}"
                                       << false;
    }

    void entriesWithoutCompletedReadTheirProgress()
    {
        QFETCH(QString, json);
        QFETCH(bool, completed);
        QCOMPARE(WatchHistoryEntry::decode(json, QDateTime::currentDateTime()).completed, completed);
    }

    void anUndecodableEntryIsSkippedAndKept()
    {
        PreferenceStore preferences;
        ProfileStore profiles(preferences);
        FakeClock clock;
        WatchHistoryStore history(preferences, profiles, clock);
        // The position is text, not a number. It is not converted, so the whole entry fails to
        // decode although its url is readable.
        const QString broken = QStringLiteral("{\"url\":\"x\",\"positionMs\":\"12\"}");
        preferences.setStringList(history.storageKey(), { broken, QStringLiteral("not json") });
        history.record("A", "u", "media", "", 1, 2);
        const QList<WatchHistoryEntry> entries = history.loadAll();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().url, QStringLiteral("u"));
        const QStringList stored = preferences.stringListOr(history.storageKey());
        // The new entry went to the front, and the two unreadable strings follow it unchanged and
        // in their old order.
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.at(1), broken);
        QCOMPARE(stored.at(2), QStringLiteral("not json"));
    }

    void aClearedHistoryComesBackWhole()
    {
        PreferenceStore preferences;
        ProfileStore profiles(preferences);
        FakeClock clock;
        WatchHistoryStore history(preferences, profiles, clock);
        // The two entries differ in series, picture, length and completed flag, so a field lost on
        // the way back would show in the comparison.
        history.record("Old", "http://h/old.mp4", "media", "", 1000, 10000);
        clock.advance(std::chrono::minutes(1));
        history.record("Pilot", "http://h/series/7.mp4", "series", "http://i/p.png", 125000, 2600000, 7);
        history.markCompleted("http://h/old.mp4");
        QStringList before = preferences.stringListOr(history.storageKey());
        // A string that does not decode is added by hand, because the undo has to bring back what
        // loadAll() never shows.
        before.append(QStringLiteral("not json"));
        preferences.setStringList(history.storageKey(), before);

        // The returned object is the only copy of the entries once the list is empty. It also
        // names the key they came from.
        const WatchHistoryStore::Cleared cleared = history.clear();
        QVERIFY(history.loadAll().isEmpty());
        QCOMPARE(cleared.key, QStringLiteral("default_watch_history"));
        // Time passes before the undo, so entries stamped anew on the way back would no longer
        // match.
        clock.advance(std::chrono::minutes(5));
        history.restore(cleared);
        // Every entry as it was: position, duration, series, picture, completed flag and time watched.
        QCOMPARE(preferences.stringListOr(history.storageKey()), before);
    }

    void whatWasRecordedSinceAClearStaysAhead_data()
    {
        // "recordedSince" lists the urls watched between the clear and the undo, and "restored"
        // the order expected afterwards, newest first.
        QTest::addColumn<QString>("profileAtRestore");
        QTest::addColumn<QStringList>("recordedSince");
        QTest::addColumn<QStringList>("restored");
        QTest::newRow("nothing since") << "default" << QStringList() << QStringList { "u2", "u1", "u0" };
        QTest::newRow("a new url") << "default" << QStringList { "new" } << QStringList { "new", "u2", "u1", "u0" };
        // The newer record of a url wins; the cleared one is not put back beside it.
        QTest::newRow("a cleared url again") << "default" << QStringList { "u1" } << QStringList { "u1", "u2", "u0" };
        // Another profile in force: the entries go back where they came from.
        QTest::newRow("another profile") << "profile_2" << QStringList() << QStringList { "u2", "u1", "u0" };
    }
    void whatWasRecordedSinceAClearStaysAhead()
    {
        QFETCH(QString, profileAtRestore);
        QFETCH(QStringList, recordedSince);
        QFETCH(QStringList, restored);
        PreferenceStore preferences;
        ProfileStore profiles(preferences);
        FakeClock clock;
        WatchHistoryStore history(preferences, profiles, clock);
        for (int i = 0; i < 3; ++i)
            history.record("T", QStringLiteral("u%1").arg(i), "media", "", i, 100);
        const WatchHistoryStore::Cleared cleared = history.clear();
        // These are recorded while the default profile is still in force, so they land in the list
        // that was cleared.
        for (const QString& url : recordedSince)
            history.record("T", url, "media", "", 50, 100);
        // The switch comes just before the undo, so restore() has to go by the key inside the
        // cleared object and not by the profile in force.
        profiles.setActive(profileAtRestore);
        history.restore(cleared);
        // loadAll() reads the list of the profile in force, so the switch back is needed to see
        // the restored entries.
        profiles.setActive(QStringLiteral("default"));
        QStringList urls;
        for (const WatchHistoryEntry& entry : history.loadAll())
            urls << entry.url;
        QCOMPARE(urls, restored);
        // Nothing may have leaked into the list of the second profile, even in the row where it
        // was in force during the undo.
        QVERIFY(preferences.stringListOr(QStringLiteral("profile_2_watch_history")).isEmpty());
    }

    void aRemovedEntryGoesBackToItsPlace_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("recordedSince");
        QTest::addColumn<QStringList>("after");
        // The first three rows take an entry from the front, the middle and the end, and in each
        // the list must come back as it was.
        QTest::newRow("the newest") << "u2" << QStringList() << QStringList { "u2", "u1", "u0" };
        QTest::newRow("one between two") << "u1" << QStringList() << QStringList { "u2", "u1", "u0" };
        QTest::newRow("the oldest") << "u0" << QStringList() << QStringList { "u2", "u1", "u0" };
        // Here the old index is not enough: "u1" was at index 1, but with "new" in front the list
        // is new, u2, u0, and it belongs at index 2.
        QTest::newRow("behind what was watched since")
            << "u1" << QStringList { "new" } << QStringList { "new", "u2", "u1", "u0" };
        // The newer record of a url wins; the removed one is not put back beside it.
        QTest::newRow("its url watched again") << "u1" << QStringList { "u1" } << QStringList { "u1", "u2", "u0" };
    }
    void aRemovedEntryGoesBackToItsPlace()
    {
        QFETCH(QString, removed);
        QFETCH(QStringList, recordedSince);
        QFETCH(QStringList, after);
        PreferenceStore preferences;
        ProfileStore profiles(preferences);
        FakeClock clock;
        WatchHistoryStore history(preferences, profiles, clock);
        // Each entry gets its own time, position and series number, so the stored strings differ
        // in more than the url.
        for (int i = 0; i < 3; ++i) {
            clock.advance(std::chrono::minutes(1));
            history.record("T", QStringLiteral("u%1").arg(i), "media", "", 1000 * (i + 1), 10000, i);
        }
        const QStringList before = preferences.stringListOr(history.storageKey());

        // The result carries the entry taken out, which putBack() needs later, since the store no
        // longer lists it.
        const WatchHistoryStore::Removed taken = history.removeByUrl(removed);
        QCOMPARE(history.loadAll().size(), 2);
        for (const QString& url : recordedSince) {
            clock.advance(std::chrono::minutes(1));
            history.record("T", url, "media", "", 50, 100);
        }
        // The clock moves once more, so an entry put back with the current time instead of its own
        // would differ from the stored string.
        clock.advance(std::chrono::minutes(1));
        history.putBack(taken);
        QStringList urls;
        for (const WatchHistoryEntry& entry : history.loadAll())
            urls << entry.url;
        QCOMPARE(urls, after);
        // Put back as it was stored: position, duration, series and time watched.
        if (recordedSince.isEmpty())
            QCOMPARE(preferences.stringListOr(history.storageKey()), before);
    }

    void aRestoredHistoryKeepsTheLimit()
    {
        PreferenceStore preferences;
        ProfileStore profiles(preferences);
        FakeClock clock;
        WatchHistoryStore history(preferences, profiles, clock);
        // Fills the list exactly to its limit, so that nothing has been dropped before the clear.
        for (int i = 1; i <= WatchHistoryStore::maxEntries; ++i)
            history.record("T", QStringLiteral("u%1").arg(i), "media", "", i, 100);
        const WatchHistoryStore::Cleared cleared = history.clear();
        // One new entry and fifty cleared ones make 51, one too many. The new one keeps the front
        // and "u1", the oldest, falls out.
        history.record("T", "new", "media", "", 1, 100);
        history.restore(cleared);
        const QList<WatchHistoryEntry> entries = history.loadAll();
        QCOMPARE(entries.size(), WatchHistoryStore::maxEntries);
        QCOMPARE(entries.first().url, QStringLiteral("new"));
        // The oldest cleared entry makes room.
        QCOMPARE(entries.last().url, QStringLiteral("u2"));
    }

    // Both stores are built once and go on working across the profile switches, so they must look
    // up the active profile on each call and not keep the key from their construction.
    void profilesKeepTheirOwnLists()
    {
        PreferenceStore preferences;
        ProfileStore profiles(preferences);
        FakeClock clock;
        WatchHistoryStore history(preferences, profiles, clock);
        FavoritesStore favorites(preferences, profiles);
        history.record("A", "a", "media", "", 1, 2);
        favorites.add(FavoriteItem { 5, "News", "", "live", "", "1" });
        profiles.setActive(QStringLiteral("profile_2"));
        // The new profile starts with empty lists, although the default one already holds an entry
        // and a favorite.
        QVERIFY(history.loadAll().isEmpty());
        QVERIFY(favorites.load().isEmpty());
        history.record("B", "b", "media", "", 1, 2);
        QCOMPARE(preferences.stringListOr(QStringLiteral("profile_2_watch_history")).size(), 1);
        profiles.setActive(QStringLiteral("default"));
        // Coming back finds "a" in front, so the record of "b" made in between did not touch this
        // list.
        QCOMPARE(history.loadAll().first().url, QStringLiteral("a"));
        QCOMPARE(favorites.load().size(), 1);
    }

    void favoritesToggleByIdAndType()
    {
        PreferenceStore preferences;
        ProfileStore profiles(preferences);
        FavoritesStore favorites(preferences, profiles);
        // Both items have the id 5 and differ in type, so a lookup by id alone would mix them up.
        const FavoriteItem news { 5, "News", "", "live", "http://h/5.ts", "1" };
        const FavoriteItem movie { 5, "Film", "", "movie", "", "" };
        // toggle() returns whether the item is a favorite afterwards: true when it was added,
        // false when it was taken out.
        QVERIFY(favorites.toggle(news));
        QVERIFY(favorites.toggle(movie));
        QCOMPARE(favorites.load(), QList<FavoriteItem>({ movie, news }));
        // Adding an item that is already there makes no second copy.
        favorites.add(news);
        QCOMPARE(favorites.load().size(), 2);
        QVERIFY(!favorites.toggle(news));
        QVERIFY(!favorites.contains(5, "live"));
        QVERIFY(favorites.contains(5, "movie"));
        // An item toggled off and on again goes to the front, not back to its former place.
        QVERIFY(favorites.toggle(news));
        QCOMPARE(favorites.load().first(), news);
        // Pins the stored text to the letter, with its key names and their order, so a change to
        // the format is noticed here.
        QCOMPARE(preferences.stringListOr(QStringLiteral("default_favorites")).first(),
            QStringLiteral("{\"id\":5,\"name\":\"News\",\"icon\":\"\",\"type\":\"live\",\"url\":\"http://h/5.ts\","
                           "\"categoryId\":\"1\"}"));
    }
};

QTEST_GUILESS_MAIN(TestWatchHistoryStore)
#include "tst_WatchHistoryStore.moc"
