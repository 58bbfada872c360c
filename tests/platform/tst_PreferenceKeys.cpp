/*
 * Pins down the table of preference keys: their spelling, which of them a backup carries, their
 * defaults and how they are looked up. The key texts are what saved files and backups contain, so
 * a change that breaks these tests also cuts users off from stored values. Reads go through a
 * PreferenceStore made without a path; the key object supplies the fallback when the store has
 * nothing of the right type.
 */
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestPreferenceKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyKeyIsDefinedOnceInSnakeCase()
    {
        // Single underscores between lower-case words, with one more allowed at the end:
        // "player_volume" and "track_audio_" match, "playerVolume" and "a__b" do not.
        static const QRegularExpression snake(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)*_?$"));
        QSet<QString> seen;
        for (const PreferenceKey* key : PreferenceKeys::all) {
            QVERIFY2(snake.match(key->key()).hasMatch(), qPrintable(key->key()));
            // Two keys with the same text would read and overwrite each other's value.
            QVERIFY2(!seen.contains(key->key()), qPrintable(key->key()));
            seen.insert(key->key());
            // Only prefixes end in "_", and every prefix does.
            QCOMPARE(key->key().endsWith(QLatin1Char('_')), key->form == PreferenceKeyForm::prefix);
        }
    }

    void backupCarriesTheFixedKeysInOrder()
    {
        // The order counts as well as the content, as QStringList compares item by item.
        QCOMPARE(PreferenceKeys::backupFixedKeys(),
            QStringList({ "playlists_list", "xtream_config", "profiles_list", "active_profile_id",
                "setting_buffer_size", "setting_skip_duration", "setting_autoplay_next", "setting_resume_last_channel",
                "setting_epg_update_interval", "setting_epg_past_days", "setting_confirm_exit", "last_live_channel_url",
                "last_live_channel_name", "autoplay_next_episode", "metadata_language", "player_volume",
                "content_warning_show", "content_warning_mode", "content_warning_custom" }));
        // Pairing tokens stay on the machine that paired: a restored token would let the old phone in.
        QVERIFY(!PreferenceKeys::remotePairedDevices.isBackedUp());
        QVERIFY(!PreferenceKeys::remoteSavedScreens.isBackedUp());
        // Being backed up is wider than being in the fixed list above: these two are carried
        // though the list does not name them.
        QVERIFY(PreferenceKeys::watchHistory.isBackedUp());
        QVERIFY(PreferenceKeys::favorites.isBackedUp());
        QVERIFY(!PreferenceKeys::parentalPin.isBackedUp());
        QVERIFY(!PreferenceKeys::settingLangFilter.isBackedUp());
    }

    void aFreshStoreReadsTheDefaults()
    {
        // Nothing has been set in this store, so each read below must come from the key's own
        // default.
        const PreferenceStore fresh;
        QCOMPARE(PreferenceKeys::activeProfileId.readText(fresh), QStringLiteral("default"));
        QCOMPARE(PreferenceKeys::settingBufferSize.readInt(fresh), 32);
        QCOMPARE(PreferenceKeys::settingSkipDuration.readInt(fresh), 10);
        QCOMPARE(PreferenceKeys::settingAutoplayNext.readBool(fresh), true);
        QCOMPARE(PreferenceKeys::settingEpgUpdateInterval.readInt(fresh), 12);
        QCOMPARE(PreferenceKeys::settingEpgPastDays.readInt(fresh), 3);
        QCOMPARE(PreferenceKeys::metadataLanguage.readText(fresh), QStringLiteral("auto"));
        QCOMPARE(PreferenceKeys::playerVolume.readDouble(fresh), 100.0);
        QCOMPARE(PreferenceKeys::contentWarningMode.readInt(fresh), 0);
        QCOMPARE(PreferenceKeys::settingLangFilter.readText(fresh), QString());
        QCOMPARE(PreferenceKeys::parentalEnabled.readBool(fresh), false);
        QCOMPARE(PreferenceKeys::downloadStorageLimitGb.readDouble(fresh), 10.0);
        QCOMPARE(PreferenceKeys::downloadExpiryHours.readInt(fresh), 48);
        QCOMPARE(PreferenceKeys::updateSkipBuild.readInt(fresh), -1);
        QCOMPARE(PreferenceKeys::parentalLockedCategories.readTextList(fresh), QStringList());
        // These keys declare no default, so code reading them has to deal with a missing value
        // itself.
        QVERIFY(!PreferenceKeys::lastSyncTimestamp.hasDefault());
        QVERIFY(!PreferenceKeys::appUiLocale.hasDefault());
    }

    void storedValuesWinAndWrongTypesFallBack()
    {
        PreferenceStore store;
        store.setInt(QStringLiteral("setting_buffer_size"), 64);
        store.setBool(QStringLiteral("setting_confirm_exit"), false);
        // Text under a key that is read as a number: readDouble must give the default 100.0,
        // neither failing nor turning the text into 0.
        store.setString(QStringLiteral("player_volume"), QStringLiteral("loud"));
        QCOMPARE(PreferenceKeys::settingBufferSize.readInt(store), 64);
        QCOMPARE(PreferenceKeys::settingConfirmExit.readBool(store), false);
        QCOMPARE(PreferenceKeys::playerVolume.readDouble(store), 100.0);
    }

    void prefixKeys()
    {
        // The suffix is appended as it is, because the prefix already ends in the underscore:
        // "track_audio_" + "s42".
        QCOMPARE(PreferenceKeys::trackAudio.key(QStringLiteral("s42")), QStringLiteral("track_audio_s42"));
        QCOMPARE(PreferenceKeys::trackSub.key(QStringLiteral("global")), QStringLiteral("track_sub_global"));
        // The result is compared by address: find returns the table's own object, not a copy.
        QCOMPARE(PreferenceKeys::find(QStringLiteral("setting_lang_filter")), &PreferenceKeys::settingLangFilter);
        // A prefix is not a whole key, so find does not return it even for its exact text.
        QCOMPARE(PreferenceKeys::find(QStringLiteral("track_audio_")), nullptr);
        QCOMPARE(PreferenceKeys::find(QStringLiteral("unknown")), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestPreferenceKeys)
#include "tst_PreferenceKeys.moc"
