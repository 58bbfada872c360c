#include "platform/PreferenceStore.h"
#include "settings/ProfileStore.h"

#include <QTest>

namespace {
Profile kid(const QString& id)
{
    return Profile { id, QStringLiteral("Kid ") + id, QStringLiteral("🐱"), true };
}
} // namespace

class TestProfileStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingStoredGivesTheDefaultProfileWithoutWriting_data()
    {
        QTest::addColumn<bool>("storeEmptyList");
        QTest::newRow("missing") << false;
        QTest::newRow("empty list") << true;
    }

    void nothingStoredGivesTheDefaultProfileWithoutWriting()
    {
        QFETCH(bool, storeEmptyList);
        PreferenceStore preferences;
        if (storeEmptyList)
            preferences.setStringList(QStringLiteral("profiles_list"), {});
        ProfileStore store(preferences);
        const QList<Profile> profiles = store.load();
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.first(), Profile({ "default", "Default", "👤", false }));
        QCOMPARE(preferences.contains(QStringLiteral("profiles_list")), storeEmptyList);
    }

    void theFirstAddStoresTheDefaultFirstAndFiveIsTheLimit()
    {
        PreferenceStore preferences;
        ProfileStore store(preferences);
        QVERIFY(store.add(kid("profile_1")));
        const QStringList stored = preferences.stringListOr(QStringLiteral("profiles_list"));
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.first(),
            QStringLiteral("{\"id\":\"default\",\"name\":\"Default\",\"avatar\":\"👤\",\"isKid\":false}"));
        for (int i = 2; i <= 4; ++i)
            QVERIFY(store.add(kid(QStringLiteral("profile_%1").arg(i))));
        const QStringList five = preferences.stringListOr(QStringLiteral("profiles_list"));
        QCOMPARE(five.size(), 5);
        QVERIFY(!store.add(kid(QStringLiteral("profile_6"))));
        QCOMPARE(preferences.stringListOr(QStringLiteral("profiles_list")), five);
    }

    void removeKeepsOneAndMovesTheProfileInForce()
    {
        PreferenceStore preferences;
        ProfileStore store(preferences);
        QVERIFY(!store.remove(QStringLiteral("default")));
        QVERIFY(store.add(kid("profile_1")));
        QVERIFY(store.add(kid("profile_2")));
        store.setActive(QStringLiteral("profile_1"));
        QCOMPARE(store.profileKey(QStringLiteral("watch_history")), QStringLiteral("profile_1_watch_history"));

        QVERIFY(store.remove(QStringLiteral("profile_2")));
        QCOMPARE(store.activeProfileId(), QStringLiteral("profile_1"));
        QVERIFY(store.remove(QStringLiteral("profile_1")));
        QCOMPARE(store.activeProfileId(), QStringLiteral("default"));
        QCOMPARE(preferences.getString(QStringLiteral("active_profile_id")), QStringLiteral("default"));
        // Unknown ids still count as a removal.
        QVERIFY(!store.remove(QStringLiteral("nobody")));
    }

    void theProfileInForceSurvivesARestart()
    {
        PreferenceStore preferences;
        ProfileStore before(preferences);
        QCOMPARE(before.profileKey(QStringLiteral("favorites")), QStringLiteral("default_favorites"));
        QVERIFY(before.add(kid("profile_9")));
        before.setActive(QStringLiteral("profile_9"));

        ProfileStore after(preferences);
        QCOMPARE(after.activeProfileId(), QStringLiteral("default"));
        after.restoreActiveProfile();
        QCOMPARE(after.activeProfileId(), QStringLiteral("profile_9"));
        QVERIFY(after.activeProfile().isKid);
    }

    // A profiles value of another type reads as no profiles, and is kept aside before the first add replaces it.
    void aStoredValueOfTheWrongTypeIsKeptAside()
    {
        PreferenceStore preferences;
        preferences.setString(QStringLiteral("profiles_list"), QStringLiteral("[\"{}\"]"));
        ProfileStore store(preferences);
        QCOMPARE(store.load(), QList<Profile>({ Profile::defaultProfile() }));
        QCOMPARE(store.activeProfile(), Profile::defaultProfile());
        QVERIFY(store.add(kid("x")));
        QCOMPARE(store.load(), QList<Profile>({ Profile::defaultProfile(), kid("x") }));
        QCOMPARE(preferences.getString(QStringLiteral("profiles_list.unreadable")), QStringLiteral("[\"{}\"]"));
    }

    // One element that does not read hides none of the others, stays where it was through every save, and counts
    // toward the five.
    void anUnreadableElementIsKeptInItsPlace()
    {
        PreferenceStore preferences;
        const QString broken = QStringLiteral("not json at all");
        preferences.setStringList(
            QStringLiteral("profiles_list"), { kid("profile_1").encode(), broken, kid("profile_2").encode() });
        ProfileStore store(preferences);
        QCOMPARE(store.load(), QList<Profile>({ kid("profile_1"), kid("profile_2") }));
        store.setActive(QStringLiteral("profile_2"));
        QCOMPARE(store.activeProfile(), kid("profile_2"));

        QVERIFY(store.add(kid("profile_3")));
        QVERIFY(store.remove(QStringLiteral("profile_1")));
        QCOMPARE(preferences.stringListOr(QStringLiteral("profiles_list")),
            QStringList({ kid("profile_2").encode(), broken, kid("profile_3").encode() }));
        QVERIFY(store.add(kid("profile_4")));
        QVERIFY(store.add(kid("profile_5")));
        // Four that read and the one that does not make five.
        QVERIFY(!store.add(kid("profile_6")));
        QCOMPARE(preferences.stringListOr(QStringLiteral("profiles_list")).size(), 5);
    }

    // When no element reads, the default profile stands in, so that one is always in force.
    void nothingReadableGivesTheDefaultProfile()
    {
        PreferenceStore preferences;
        preferences.setStringList(QStringLiteral("profiles_list"), { QStringLiteral("not json at all") });
        ProfileStore store(preferences);
        QCOMPARE(store.load(), QList<Profile>({ Profile::defaultProfile() }));
        QCOMPARE(store.activeProfile(), Profile::defaultProfile());
        QVERIFY(!store.remove(QStringLiteral("default")));
        QVERIFY(store.add(kid("profile_1")));
        QCOMPARE(preferences.stringListOr(QStringLiteral("profiles_list")),
            QStringList(
                { QStringLiteral("not json at all"), Profile::defaultProfile().encode(), kid("profile_1").encode() }));
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<bool>("isKid");
        QTest::newRow("missing avatar and isKid") << "{\"id\":\"p\",\"name\":\"A\"}" << false << "👤" << false;
        QTest::newRow("nulls take defaults")
            << "{\"id\":\"p\",\"avatar\":null,\"isKid\":null}" << false << "👤" << false;
        QTest::newRow("kids") << "{\"id\":\"p\",\"avatar\":\"🦊\",\"isKid\":true}" << false << "🦊" << true;
        QTest::newRow("text as isKid") << "{\"id\":\"p\",\"isKid\":\"yes\"}" << true << "" << false;
        QTest::newRow("number as name") << "{\"id\":\"p\",\"name\":3}" << true << "" << false;
        QTest::newRow("not an object") << "[1]" << true << "" << false;
    }

    void decoding()
    {
        QFETCH(QString, text);
        QFETCH(bool, fails);
        QFETCH(QString, avatar);
        QFETCH(bool, isKid);
        PreferenceStore preferences;
        preferences.setStringList(QStringLiteral("profiles_list"), { text });
        ProfileStore store(preferences);
        QCOMPARE(ProfileStore::readsWhole({ text }), !fails);
        if (fails) {
            QCOMPARE(store.load(), QList<Profile>({ Profile::defaultProfile() }));
            QCOMPARE(preferences.stringListOr(QStringLiteral("profiles_list")), QStringList({ text }));
            return;
        }
        const Profile profile = store.load().first();
        QCOMPARE(profile.avatar, avatar);
        QCOMPARE(profile.isKid, isKid);
    }
};

QTEST_GUILESS_MAIN(TestProfileStore)
#include "tst_ProfileStore.moc"
