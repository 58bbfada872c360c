#include "core/sources/MergedPlaylistClient.h"
#include "core/stores/PlaylistStore.h"
#include "platform/PreferenceStore.h"
#include "settings/ParentalControls.h"
#include "settings/PinHash.h"
#include "support/FakeClock.h"

#include <QTest>

namespace {

const QString pinKey = QStringLiteral("parental_pin");
const QString lockedKey = QStringLiteral("parental_locked_categories");

Playlist playlist(const QString& id, const QString& host, bool active)
{
    Playlist p;
    p.id = id;
    p.name = host;
    p.config = PlaylistConfig { host, QStringLiteral("http://") + host, QStringLiteral("u"), QStringLiteral("p") };
    p.isActive = active;
    p.enabled = true;
    return p;
}

} // namespace

class TestParentalControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aPinIsStoredOnlyAsASaltedHash()
    {
        PreferenceStore preferences;
        ParentalControls parental(preferences);
        QVERIFY(!parental.hasPin());
        QVERIFY(!parental.verifyPin(QStringLiteral("1234")));
        parental.setPin(QStringLiteral("1234"));
        QVERIFY(parental.isEnabled());
        const QString record = preferences.stringOr(pinKey, QString());
        QVERIFY(!record.contains(QStringLiteral("1234")));
        QVERIFY(record.size() != 4);
        QVERIFY(record.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(parental.verifyPin(QStringLiteral("1234")));
        QVERIFY(!parental.verifyPin(QStringLiteral("1235")));
        QVERIFY(!parental.verifyPin(QStringLiteral("123")));
        // A fresh salt each time: the same PIN never gives the same record.
        parental.setPin(QStringLiteral("1234"));
        QVERIFY(preferences.stringOr(pinKey, QString()) != record);
        QVERIFY(parental.verifyPin(QStringLiteral("1234")));
    }

    void damagedRecordsAreRefused_data()
    {
        QTest::addColumn<QString>("record");
        const QString good = PinHash::hash(QStringLiteral("1234"));
        const QStringList parts = good.split(QLatin1Char('$'));
        QTest::newRow("other scheme") << QStringLiteral("md5$1$c2FsdA==$ZGln");
        QTest::newRow("no rounds") << parts[0] + "$0$" + parts[2] + "$" + parts[3];
        QTest::newRow("huge rounds") << parts[0] + "$999999999$" + parts[2] + "$" + parts[3];
        QTest::newRow("bad salt") << parts[0] + "$" + parts[1] + "$***$" + parts[3];
        QTest::newRow("short digest") << parts[0] + "$" + parts[1] + "$" + parts[2] + "$AAAA";
        QTest::newRow("five characters") << QStringLiteral("12345");
    }

    void damagedRecordsAreRefused()
    {
        QFETCH(QString, record);
        PreferenceStore preferences;
        preferences.setString(pinKey, record);
        ParentalControls parental(preferences);
        QVERIFY(!parental.verifyPin(QStringLiteral("1234")));
        QVERIFY(!parental.verifyPin(QStringLiteral("12345")));
    }

    // An earlier version kept the PIN in the clear: it still opens, and from then on only its hash is stored.
    void aLegacyPinIsStoredAgainAsAHashAfterItsFirstUse()
    {
        PreferenceStore preferences;
        preferences.setString(pinKey, QStringLiteral("4321"));
        preferences.setBool(QStringLiteral("parental_enabled"), true);
        ParentalControls parental(preferences);
        QVERIFY(!parental.verifyPin(QStringLiteral("1234")));
        QCOMPARE(preferences.stringOr(pinKey, QString()), QStringLiteral("4321"));
        QVERIFY(parental.verifyPin(QStringLiteral("4321")));
        const QString record = preferences.stringOr(pinKey, QString());
        QVERIFY(record.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(parental.verifyPin(QStringLiteral("4321")));
        // A new PIN replaces it; the old one no longer opens.
        parental.setPin(QStringLiteral("0000"));
        QVERIFY(!parental.verifyPin(QStringLiteral("4321")));
        QVERIFY(parental.verifyPin(QStringLiteral("0000")));
    }

    void removingThePinTurnsTheLockOffButKeepsTheList()
    {
        PreferenceStore preferences;
        ParentalControls parental(preferences);
        parental.setPin(QStringLiteral("1111"));
        parental.lockCategory(QStringLiteral("7"));
        QVERIFY(parental.isCategoryLocked(QStringLiteral("7")));
        parental.removePin();
        QVERIFY(!parental.hasPin());
        QVERIFY(!parental.isEnabled());
        QVERIFY(!parental.isCategoryLocked(QStringLiteral("7")));
        QCOMPARE(parental.lockedCategories(), QStringList { QStringLiteral("7") });
    }

    void lockingTwiceWritesOnceAndUnlockingRewrites()
    {
        PreferenceStore preferences;
        ParentalControls parental(preferences);
        int writes = 0;
        connect(&preferences, &PreferenceStore::changed, this, [&](const QString& key) {
            if (key == lockedKey)
                ++writes;
        });
        parental.lockCategory(QStringLiteral("7"));
        parental.lockCategory(QStringLiteral("7"));
        QCOMPARE(writes, 1);
        parental.unlockCategory(QStringLiteral("9"));
        QCOMPARE(writes, 2);
        QCOMPARE(parental.lockedCategories(), QStringList { QStringLiteral("7") });
    }

    // Locks name categories by the playlists' positions and by which one is active: every change of either,
    // made through the playlist store, keeps each lock on its own playlist's category.
    void locksFollowTheirPlaylistThroughRemovalSwitchAndEnable()
    {
        PreferenceStore preferences;
        FakeClock clock;
        ParentalControls parental(preferences);
        PlaylistStore store(preferences, clock);
        store.setLockRemapper(&parental);
        QVERIFY(store.add(playlist(QStringLiteral("pl_a"), QStringLiteral("a.test"), true)));
        QVERIFY(store.add(playlist(QStringLiteral("pl_b"), QStringLiteral("b.test"), false)));
        QVERIFY(store.add(playlist(QStringLiteral("pl_c"), QStringLiteral("c.test"), false)));
        // Locked while A is active: A's category 5, B's (position 1) category 7 and C's (position 2) category 9.
        parental.saveLockedCategories(
            { QStringLiteral("5"), MergedPlaylistClient::mergedCategoryId(1, QStringLiteral("7")),
                MergedPlaylistClient::mergedCategoryId(2, QStringLiteral("9")) });

        // Removing the first playlist moves B to position 0 and makes it active.
        store.remove(QStringLiteral("pl_a"));
        QCOMPARE(parental.lockedCategories(),
            (QStringList { QStringLiteral("7"), MergedPlaylistClient::mergedCategoryId(1, QStringLiteral("9")) }));

        // Switching to C: its categories lose their prefix, B's gain one.
        store.setActive(QStringLiteral("pl_c"));
        QCOMPARE(parental.lockedCategories(),
            (QStringList { MergedPlaylistClient::mergedCategoryId(0, QStringLiteral("7")), QStringLiteral("9") }));

        // Enabling or disabling changes no position: the locks stay as they are.
        store.setEnabled(QStringLiteral("pl_b"), false);
        store.setEnabled(QStringLiteral("pl_b"), true);
        QCOMPARE(parental.lockedCategories(),
            (QStringList { MergedPlaylistClient::mergedCategoryId(0, QStringLiteral("7")), QStringLiteral("9") }));
    }

    void pseudoCategoriesAreNeverRenamed()
    {
        PreferenceStore preferences;
        ParentalControls parental(preferences);
        parental.saveLockedCategories({ QStringLiteral("__all__"), QStringLiteral("3") });
        CatalogLayout before { QStringLiteral("pl_a"), { QStringLiteral("pl_a"), QStringLiteral("pl_b") } };
        CatalogLayout after { QStringLiteral("pl_b"), { QStringLiteral("pl_a"), QStringLiteral("pl_b") } };
        parental.remapLockedCategories(before, after);
        QCOMPARE(parental.lockedCategories(),
            (QStringList {
                QStringLiteral("__all__"), MergedPlaylistClient::mergedCategoryId(0, QStringLiteral("3")) }));
    }
};

QTEST_GUILESS_MAIN(TestParentalControls)
#include "tst_ParentalControls.moc"
