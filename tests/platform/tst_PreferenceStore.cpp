/*
 * Exercises PreferenceStore against real files in temporary folders: what is set must come back
 * after reopening with its type and place in the order, and whatever the store cannot use must not
 * be lost. Files that do not parse are moved aside, unreadable files are left alone, and
 * wrong-typed lists are kept under a second key. The last tests make writes fail and compare
 * memory with the file. Most tests write through one store and then open another on the same path,
 * since only the second one shows what reached the disk.
 */
#include "platform/AppException.h"
#include "platform/PreferenceStore.h"
#include "support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

class TestPreferenceStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTypeSurvivesARestart()
    {
        TempAppFolders temp;
        {
            // The inner block destroys this store before the next one opens the file, as a restart
            // would.
            auto store = temp.openPreferences();
            store->setString(QStringLiteral("name"), QStringLiteral("Salle de séjour"));
            // Larger than 2,147,483,647, so a store or a parser that kept 32 bits would change it.
            store->setInt(QStringLiteral("big"), 5'000'000'123LL);
            store->setBool(QStringLiteral("flag"), true);
            store->setDouble(QStringLiteral("volume"), 100.0);
            // An item that is itself JSON text must come back as text, not as an object. The null
            // string comes back as an empty one, which QString counts as equal.
            store->setStringList(QStringLiteral("list"), { QStringLiteral("{\"a\":1}"), QString() });
            store->setStringList(QStringLiteral("empty"), {});
        }
        auto store = temp.openPreferences();
        QCOMPARE(store->getString(QStringLiteral("name")), QStringLiteral("Salle de séjour"));
        QCOMPARE(store->getInt(QStringLiteral("big")), 5'000'000'123LL);
        QCOMPARE(store->getBool(QStringLiteral("flag")), true);
        // 100.0 stays a double and is not folded into the integer 100.
        QCOMPARE(store->getDouble(QStringLiteral("volume")), 100.0);
        // The getters do not convert between number types; a double read as an integer gives
        // nothing.
        QCOMPARE(store->getInt(QStringLiteral("volume")), std::nullopt);
        QCOMPARE(store->getStringList(QStringLiteral("list")), QStringList({ QStringLiteral("{\"a\":1}"), QString() }));
        // An empty list is a stored value and must differ from a missing key, which would give
        // nullopt.
        QCOMPARE(store->getStringList(QStringLiteral("empty")), QStringList());
        // Keys come back in the order they were first set, not sorted.
        QCOMPARE(store->keys(),
            QStringList({ QStringLiteral("name"), QStringLiteral("big"), QStringLiteral("flag"),
                QStringLiteral("volume"), QStringLiteral("list"), QStringLiteral("empty") }));
    }

    void keysAreOpaque()
    {
        TempAppFolders temp;
        // Slashes, dots, backslashes and quotes are plain characters of a key: "a/b" makes no
        // group, and the quotes must survive JSON escaping.
        const QStringList keys = { QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a.b"),
            QStringLiteral("profile_1_watch_history"), QStringLiteral("\"quoted\"") };
        {
            auto store = temp.openPreferences();
            for (const QString& key : keys)
                store->setString(key, key + QStringLiteral("!"));
        }
        auto store = temp.openPreferences();
        QCOMPARE(store->keys(), keys);
        for (const QString& key : keys)
            QCOMPARE(store->getString(key), key + QStringLiteral("!"));
    }

    void wrongTypedReadGivesNothing()
    {
        // Made without a path, so the test touches no file.
        PreferenceStore store;
        store.setString(QStringLiteral("s"), QStringLiteral("1"));
        store.setInt(QStringLiteral("i"), 1);
        store.setBool(QStringLiteral("b"), true);
        QCOMPARE(store.getInt(QStringLiteral("s")), std::nullopt);
        QCOMPARE(store.getBool(QStringLiteral("i")), std::nullopt);
        QCOMPARE(store.getString(QStringLiteral("b")), std::nullopt);
        QCOMPARE(store.getStringList(QStringLiteral("s")), std::nullopt);
        QCOMPARE(store.getDouble(QStringLiteral("i")), std::nullopt);
        // The fallback covers a value of the wrong type as well as a missing key: "1" is text, so
        // the result is 7 and not 1.
        QCOMPARE(store.intOr(QStringLiteral("s"), 7), 7);
        QCOMPARE(store.typeOf(QStringLiteral("b")), PreferenceStore::ValueType::boolean);
    }

    void overwriteKeepsPositionAndRemoveForgets()
    {
        PreferenceStore store;
        store.setInt(QStringLiteral("a"), 1);
        store.setInt(QStringLiteral("b"), 2);
        // Setting a key again may change its type, here from integer to text; it keeps its place
        // ahead of "b".
        store.setString(QStringLiteral("a"), QStringLiteral("now text"));
        QCOMPARE(store.keys(), QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
        store.remove(QStringLiteral("a"));
        QVERIFY(!store.contains(QStringLiteral("a")));
        QCOMPARE(store.keys(), QStringList({ QStringLiteral("b") }));
    }

    // Text that does not parse, and valid JSON nested past any sane depth (copying or writing it would overflow
    // the stack on every start), are moved aside; a second damaged file never replaces the first copy.
    void damagedFilesAreMovedAsideEachUnderItsOwnName()
    {
        TempAppFolders temp;
        // Brackets that balance, 100,000 levels deep: the syntax is right, so a check for parse
        // errors alone would let it through.
        const QByteArray deep = "{\"profiles_list\":" + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}";
        const QList<QByteArray> damaged = { "{\"playlists_list\": [\"trunc", deep };
        for (const QByteArray& text : damaged) {
            // Opening for writing empties the file, so in the second round the damaged text
            // replaces the good file the first round left.
            QFile file(temp.preferencesPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            file.close();
            auto store = temp.openPreferences();
            QVERIFY(store->keys().isEmpty());
            store->setBool(QStringLiteral("x"), true);
            // The first store is still alive here, so its value can be seen by a second one only
            // if setBool wrote the file at once. It also shows that a store works normally after
            // moving a damaged file aside.
            QCOMPARE(temp.openPreferences()->getBool(QStringLiteral("x")), true);
        }
        // The second file finds ".corrupt" taken and gets ".corrupt.2". Both copies must hold the
        // damaged text byte for byte.
        for (const auto& [suffix, text] :
            { std::pair { ".corrupt", damaged[0] }, std::pair { ".corrupt.2", damaged[1] } }) {
            QFile aside(temp.preferencesPath() + QLatin1String(suffix));
            QVERIFY2(aside.open(QIODevice::ReadOnly), suffix);
            QCOMPARE(aside.readAll(), text);
        }
    }

    // A file that is there but cannot be read holds the user's playlists and passwords: the store runs from
    // memory and never writes over it. (As root, mode 000 does not stop reading; a folder in the file's place
    // stands in for an unreadable file there.)
    void unreadableFileIsNeverReplaced_data()
    {
        QTest::addColumn<bool>("folderInPlace");
        QTest::newRow("mode 000") << false;
        QTest::newRow("a folder in its place") << true;
    }

    void unreadableFileIsNeverReplaced()
    {
        QFETCH(bool, folderInPlace);
        TempAppFolders temp;
        const QString path = temp.preferencesPath();
        const QByteArray saved = "{\"playlists_list\":\"[{\\\"id\\\":\\\"pl_1\\\"}]\"}";
        if (folderInPlace) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Skips this row alone; the folder row does not depend on permissions and still runs
            // as root.
            if (::geteuid() == 0)
                QSKIP("root reads files of any mode; the folder row covers this case");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(saved);
            file.close();
            // An empty set of permissions is mode 000: the file exists, but opening it fails.
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        }
        {
            PreferenceStore store(path);
            QVERIFY(store.isFileUnreadable());
            // Setting a value must not throw here, although nothing is written: the store knows it
            // runs from memory, and the value can be read back from it.
            store.setString(QStringLiteral("playlists_list"), QStringLiteral("[]"));
            QCOMPARE(store.getString(QStringLiteral("playlists_list")), QStringLiteral("[]"));
        }
        // Unreadable is not the same as damaged: the file must stay in its place, not be moved
        // aside.
        QVERIFY(!QFile::exists(path + QStringLiteral(".corrupt")));
        if (folderInPlace) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            // Reading has to be allowed again before the test can compare the content with what
            // was saved.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), saved);
        }
    }

    void fileIsOwnerOnly()
    {
        TempAppFolders temp;
        PreferenceStore store(temp.preferencesPath());
        store.setString(QStringLiteral("playlists_list"), QStringLiteral("[]"));
        // Qt reports the owner's rights and the current user's separately, so mode 0600 appears as
        // four flags. The mask keeps the group's and others' bits in the comparison, so any right
        // left to them fails it.
        QCOMPARE(QFileInfo(temp.preferencesPath()).permissions() & QFileDevice::Permissions(0x7777),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // An older file readable by others is narrowed at the next write.
        QVERIFY(QFile::setPermissions(temp.preferencesPath(), QFileDevice::Permissions(0x6644)));
        // The 0x6644 set above is mode 0644, readable by group and others. The store was open the
        // whole time, so it is the write that must narrow the file, not the opening.
        store.setBool(QStringLiteral("x"), true);
        QCOMPARE(QFileInfo(temp.preferencesPath()).permissions() & QFileDevice::Permissions(0x7777),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // A list of the wrong type (from an older version, a hand edit, a restored backup) reads as nothing, but the
    // first write of the key keeps it under "<key>.unreadable" instead of losing it.
    void wrongTypedListIsKeptBeforeItIsReplaced()
    {
        TempAppFolders temp;
        {
            // The block closes the file, and so flushes it, before the store reads it.
            QFile file(temp.preferencesPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Two ways of being wrong: an object where a list belongs, and a list with a number
            // among its texts.
            file.write(R"({"default_favorites":{"id":7},"profiles_list":["a",1]})");
        }
        auto store = temp.openPreferences();
        QVERIFY(!store->getStringList(QStringLiteral("default_favorites")));
        store->setStringList(QStringLiteral("default_favorites"), { QStringLiteral("new") });
        // The first write sets the old value aside. The second finds a proper list to replace, so
        // it must make no further copy; the last check of this test looks for one.
        store->setStringList(QStringLiteral("profiles_list"), { QStringLiteral("b") });
        store->setStringList(QStringLiteral("profiles_list"), { QStringLiteral("c") });
        auto reopened = temp.openPreferences();
        QCOMPARE(reopened->getStringList(QStringLiteral("default_favorites")), QStringList { "new" });
        // The copies go to the end in the order the writes made them, while the keys themselves
        // keep their places.
        QCOMPARE(reopened->keys(),
            (QStringList {
                "default_favorites", "profiles_list", "default_favorites.unreadable", "profiles_list.unreadable" }));
        // The kept copy is itself a list of texts, although the original was an object.
        QCOMPARE(
            reopened->typeOf(QStringLiteral("default_favorites.unreadable")), PreferenceStore::ValueType::stringList);
        QVERIFY(!reopened->contains(QStringLiteral("profiles_list.unreadable.2")));
    }

    void unwritableFileReportsFailure()
    {
        TempAppFolders temp;
        // A plain file where the file's folder should be makes every write fail (for root too).
        const QString blocker = QDir(temp.folders().support).filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        PreferenceStore store(blocker + QStringLiteral("/preferences.json"));
        // A path that leads to no file differs from a file that cannot be read: the store does not
        // fall back to memory, so the write below is tried and its failure reported.
        QVERIFY(!store.isFileUnreadable());
        QVERIFY_THROWS_EXCEPTION(AppException, store.setInt(QStringLiteral("k"), 1));
        // A single value stays in memory even though writing it threw. setAll, tested next, undoes
        // its changes instead.
        QCOMPARE(store.getInt(QStringLiteral("k")), 1);
    }

    // A set written at once that cannot reach the file leaves memory as the file still is: the values it replaced,
    // the keys it added and the copy of a wrong-typed list it set aside are all undone, in the store's order.
    void aFailedSetOfValuesLeavesMemoryAsTheFileIs()
    {
        TempAppFolders temp;
        const QString folder = temp.root() + QStringLiteral("/store");
        QVERIFY(QDir().mkpath(folder));
        {
            QFile file(folder + QStringLiteral("/preferences.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each value has a part to play: "name", "history" and "volume" are replaced, and
            // "favorites" is text where the new set brings a list.
            file.write(R"({"name":"kept","history":["a","b"],"favorites":"not a list","volume":80.0})");
        }
        PreferenceStore store(folder + QStringLiteral("/preferences.json"));
        const QStringList keysBefore = store.keys();
        // The store has already loaded the file. Moving its folder away and putting a plain file
        // under the folder's name makes the next write fail, while the saved content stays whole
        // in the moved folder.
        QVERIFY(QDir().rename(folder, folder + QStringLiteral("-moved")));
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // The order differs from the file's on purpose of the checks: the keys must keep the
        // store's order, not take this one. "added" is new, and "volume" changes from a double to
        // an integer.
        const nlohmann::ordered_json values = nlohmann::ordered_json::parse(
            R"({"history":["c"],"added":true,"favorites":["x"],"name":"new","volume":100})");
        QVERIFY_THROWS_EXCEPTION(AppException, store.setAll(values));
        // Neither "added" nor "favorites.unreadable" may remain, and the old keys must stand where
        // they stood.
        QCOMPARE(store.keys(), keysBefore);
        QCOMPARE(store.getString(QStringLiteral("name")), QStringLiteral("kept"));
        QCOMPARE(store.getStringList(QStringLiteral("history")), (QStringList { "a", "b" }));
        QCOMPARE(store.getString(QStringLiteral("favorites")), QStringLiteral("not a list"));
        QCOMPARE(store.getDouble(QStringLiteral("volume")), 80.0);

        // Once the folder is back the same set is written whole, the wrong-typed list kept aside.
        QVERIFY(QFile::remove(folder));
        // With the blocker removed, the folder returns with the file as it was first written. The
        // same store is used again, so this also shows that a failed set does not stop later ones.
        QVERIFY(QDir().rename(folder + QStringLiteral("-moved"), folder));
        store.setAll(values);
        PreferenceStore reopened(folder + QStringLiteral("/preferences.json"));
        // Old keys keep their places and new ones follow as the set reaches them: "added" comes
        // before "favorites" in it, so it lands ahead of the copy.
        QCOMPARE(reopened.keys(),
            (QStringList { "name", "history", "favorites", "volume", "added", "favorites.unreadable" }));
        QCOMPARE(reopened.getStringList(QStringLiteral("favorites")), QStringList { "x" });
        // The new value is the integer 100, so getInt finds it where the old 80.0 was a double.
        QCOMPARE(reopened.getInt(QStringLiteral("volume")), 100);
    }
};

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_PreferenceStore.moc"
