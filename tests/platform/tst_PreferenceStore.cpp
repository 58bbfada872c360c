#include "platform/AppException.h"
#include "platform/PreferenceStore.h"
#include "support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestPreferenceStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTypeSurvivesARestart()
    {
        TempAppFolders temp;
        {
            auto store = temp.openPreferences();
            store->setString(QStringLiteral("name"), QStringLiteral("Salle de séjour"));
            store->setInt(QStringLiteral("big"), 5'000'000'123LL);
            store->setBool(QStringLiteral("flag"), true);
            store->setDouble(QStringLiteral("volume"), 100.0);
            store->setStringList(QStringLiteral("list"), {QStringLiteral("{\"a\":1}"), QString()});
            store->setStringList(QStringLiteral("empty"), {});
        }
        auto store = temp.openPreferences();
        QCOMPARE(store->getString(QStringLiteral("name")), QStringLiteral("Salle de séjour"));
        QCOMPARE(store->getInt(QStringLiteral("big")), 5'000'000'123LL);
        QCOMPARE(store->getBool(QStringLiteral("flag")), true);
        // 100.0 stays a double and is not folded into the integer 100.
        QCOMPARE(store->getDouble(QStringLiteral("volume")), 100.0);
        QCOMPARE(store->getInt(QStringLiteral("volume")), std::nullopt);
        QCOMPARE(store->getStringList(QStringLiteral("list")), QStringList({QStringLiteral("{\"a\":1}"), QString()}));
        QCOMPARE(store->getStringList(QStringLiteral("empty")), QStringList());
        QCOMPARE(store->keys(), QStringList({QStringLiteral("name"), QStringLiteral("big"), QStringLiteral("flag"),
                                             QStringLiteral("volume"), QStringLiteral("list"),
                                             QStringLiteral("empty")}));
    }

    void keysAreOpaque()
    {
        TempAppFolders temp;
        const QStringList keys = {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a.b"),
                                  QStringLiteral("profile_1_watch_history"), QStringLiteral("\"quoted\"")};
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
        PreferenceStore store;
        store.setString(QStringLiteral("s"), QStringLiteral("1"));
        store.setInt(QStringLiteral("i"), 1);
        store.setBool(QStringLiteral("b"), true);
        QCOMPARE(store.getInt(QStringLiteral("s")), std::nullopt);
        QCOMPARE(store.getBool(QStringLiteral("i")), std::nullopt);
        QCOMPARE(store.getString(QStringLiteral("b")), std::nullopt);
        QCOMPARE(store.getStringList(QStringLiteral("s")), std::nullopt);
        QCOMPARE(store.getDouble(QStringLiteral("i")), std::nullopt);
        QCOMPARE(store.intOr(QStringLiteral("s"), 7), 7);
        QCOMPARE(store.typeOf(QStringLiteral("b")), PreferenceStore::ValueType::boolean);
    }

    void overwriteKeepsPositionAndRemoveForgets()
    {
        PreferenceStore store;
        store.setInt(QStringLiteral("a"), 1);
        store.setInt(QStringLiteral("b"), 2);
        store.setString(QStringLiteral("a"), QStringLiteral("now text"));
        QCOMPARE(store.keys(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        store.remove(QStringLiteral("a"));
        QVERIFY(!store.contains(QStringLiteral("a")));
        QCOMPARE(store.keys(), QStringList({QStringLiteral("b")}));
    }

    void damagedFileIsSetAsideNotOverwritten()
    {
        TempAppFolders temp;
        {
            QFile file(temp.preferencesPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"playlists_list\": [\"trunc");
        }
        auto store = temp.openPreferences();
        QVERIFY(store->keys().isEmpty());
        QVERIFY(QFile::exists(temp.preferencesPath() + QStringLiteral(".corrupt")));
        store->setBool(QStringLiteral("x"), true);
        QCOMPARE(temp.openPreferences()->getBool(QStringLiteral("x")), true);
    }

    void unwritableFileReportsFailure()
    {
        TempAppFolders temp;
        // A folder where the file should be makes every atomic write fail.
        QDir().mkpath(temp.preferencesPath());
        PreferenceStore store(temp.preferencesPath());
        QVERIFY_THROWS_EXCEPTION(AppException, store.setInt(QStringLiteral("k"), 1));
        QCOMPARE(store.getInt(QStringLiteral("k")), 1);
    }
};

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_PreferenceStore.moc"
