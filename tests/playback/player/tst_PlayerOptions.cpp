/*
 * Pins down the libmpv options for live and on-demand playback, the addresses that may be opened,
 * and which channel is remembered as the last live one. The profile tests compare plain lists of
 * names and values. Two more tests hand the lists to a real MpvPlayer, look for refusals in the
 * log held in memory and read the values in force back as properties. That log is shared by the
 * whole process, so they empty it before creating the player.
 */
#include "core/log/AppLog.h"
#include "platform/PreferenceStore.h"
#include "playback/player/MpvPlayer.h"
#include "playback/player/PlayerOptions.h"
#include "playback/screen/LastLiveChannel.h"

#include <QTest>

class TestPlayerOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void profiles_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QStringList>("expected");
        // The expected lists are put together in the order of the profile: shared options, buffer
        // sizes, network, seeking.
        const QStringList shared
            = { "audio-device=auto", "audio-fallback-to-null=yes", "framedrop=vo", "hwdec=auto-safe", "cache=yes" };
        const QStringList network
            = { "network-timeout=30", "stream-lavf-o=reconnect=1,reconnect_streamed=1,reconnect_delay_max=5",
                  "user-agent=TiviMate/5.0.0 (Linux; Android 13) ExoPlayerLib/2.18.1", "force-seekable=yes" };
        QTest::newRow("live") << true
                              << shared
                + QStringList { "demuxer-max-bytes=80000000", "demuxer-max-back-bytes=20000000",
                      "demuxer-readahead-secs=20", "cache-secs=45" }
                + network + QStringList { "hr-seek=no" };
        // The row for a setting of 32: 32 * 1024 * 1024 = 33554432 bytes forward. The live row
        // above has fixed decimal sizes instead.
        QTest::newRow("on demand") << false
                                   << shared
                + QStringList { "demuxer-max-bytes=33554432", "demuxer-max-back-bytes=134217728",
                      "demuxer-readahead-secs=90", "cache-secs=180" }
                + network + QStringList { "hr-seek=yes", "demuxer-seekable-cache=yes" };
    }

    void profiles()
    {
        QFETCH(bool, live);
        QFETCH(QStringList, expected);
        QStringList actual;
        for (const auto& option : PlayerOptions::optionProfile(live, 32))
            actual << option.name + "=" + option.value;
        // Compares the whole list, so an added, missing or reordered option fails as well as a
        // changed value.
        QCOMPARE(actual, expected);
    }

    void creationBuffer_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<int>("settingMb");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("on demand default") << false << 32 << "33554432";
        QTest::newRow("on demand 64") << false << 64 << "67108864";
        // Live keeps 32 * 1024 * 1024 = 33554432 although 64 is set; on demand the same setting
        // gives 67108864.
        QTest::newRow("live ignores the setting") << true << 64 << "33554432";
    }

    void creationBuffer()
    {
        QFETCH(bool, live);
        QFETCH(int, settingMb);
        QFETCH(QString, bytes);
        const QList<MpvOption> options = PlayerOptions::creationOptions(live, settingMb);
        // The buffer size is expected to come first. On an empty list value(0) yields a default
        // option, so the test fails here without an out-of-range access.
        QCOMPARE(options.value(0), (MpvOption { "demuxer-max-bytes", bytes }));
        QVERIFY(options.contains(MpvOption { "ytdl", "no" }));
        QVERIFY(options.contains(MpvOption { "load-unsafe-playlists", "no" }));
        // Commas separate the entries of this option. The square brackets keep the protocol list
        // together as one value; without them it would be split at its first comma.
        QVERIFY(options.contains(
            MpvOption { "demuxer-lavf-o", "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]" }));
    }

    void libmpvAcceptsEveryOption_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("live") << true;
        QTest::newRow("on demand") << false;
    }

    void libmpvAcceptsEveryOption()
    {
        QFETCH(bool, live);
        AppLog::reset();
        // A buffer-size setting of 64 MiB.
        QList<MpvOption> options = PlayerOptions::screenOptions(live, 64);
        options << MpvOption { "vo", "null" } << MpvOption { "ao", "null" };
        MpvPlayer player(options);
        // A refused option shows up as a log line and not as an exception, so the log has to be
        // searched. The text is printed if the check fails.
        QVERIFY2(!AppLog::memoryText().contains("refused"), qPrintable(AppLog::memoryText()));
        QCOMPARE(player.propertyString("user-agent"), std::optional<QString>(PlayerOptions::userAgent()));
        QCOMPARE(player.propertyString("ytdl"), std::optional<QString>("no"));
        // The limit in force: on demand the setting's, live the live profile's own.
        QCOMPARE(player.propertyString("demuxer-max-bytes"), std::optional<QString>(live ? "80000000" : "67108864"));
        QCOMPARE(player.propertyString("hr-seek"), std::optional<QString>(live ? "no" : "yes"));
    }

    void subtitlesAreWhiteOnABlackBand()
    {
        AppLog::reset();
        // The style comes after the screen options, in the same list the player is created with.
        QList<MpvOption> options = PlayerOptions::screenOptions(false, 32) + PlayerOptions::subtitleStyle();
        options << MpvOption { "vo", "null" } << MpvOption { "ao", "null" };
        MpvPlayer player(options);
        QVERIFY2(!AppLog::memoryText().contains("refused"), qPrintable(AppLog::memoryText()));
        // Values in the form libmpv returns them: floating-point numbers with six decimals,
        // colours as alpha, red, green, blue. #AA000000 is therefore black with an alpha of 170
        // out of 255, about two thirds opaque.
        const QList<std::pair<QString, QString>> expected {
            { "sub-font-size", "32.000000" },
            { "sub-scale", "1.000000" },
            { "sub-bold", "no" },
            { "sub-color", "#FFFFFFFF" },
            { "sub-back-color", "#AA000000" },
            { "sub-margin-x", "16" },
            { "sub-margin-y", "24" },
            { "sub-align-x", "center" },
        };
        for (const auto& [name, value] : expected) {
            // A property that cannot be read turns into a visible text, so the failure message
            // tells it apart from a wrong value.
            const QString actual = player.propertyString(name).value_or(QStringLiteral("(none)"));
            QVERIFY2(actual == value, qPrintable(name + QStringLiteral(": ") + actual));
        }
    }

    void allowedAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http") << "http://h/live/u/p/1.ts" << true;
        // The scheme is matched without regard to case.
        QTest::newRow("https in capitals") << "HTTPS://h/movie/u/p/1.mp4" << true;
        QTest::newRow("local path") << "/home/u/Videos/a.mkv" << true;
        QTest::newRow("file url") << "file:///home/u/a.mkv" << true;
        // The drive letter and its colon must not be taken for a scheme named "C".
        QTest::newRow("windows path") << "C:\\Videos\\a.mkv" << true;
        QTest::newRow("udp") << "udp://239.0.0.1:1234" << true;
        QTest::newRow("file descriptor") << "fd://3" << false;
        QTest::newRow("edit list") << "edl://a" << false;
        QTest::newRow("samba") << "smb://h/share/a.mkv" << false;
        QTest::newRow("standard input") << "-" << false;
        // Consists of two spaces, so blank text is refused too, not just text of length zero.
        QTest::newRow("empty") << "  " << false;
    }

    void allowedAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(PlayerOptions::isAllowedUrl(url), allowed);
    }

    void remembersOnlyLiveChannels()
    {
        PreferenceStore preferences;
        // The test relies on a store that starts without a channel; a leftover entry would fail
        // here.
        QVERIFY(!LastLiveChannel::read(preferences));
        LastLiveChannel::remember(preferences, "http://h/live/u/p/7.ts", "News 24");
        // Differs from the call above in its path, /movie/ in place of /live/. The call must leave
        // the stored channel alone: had it been written, the address read back would end in 8.mp4.
        LastLiveChannel::remember(preferences, "http://h/movie/u/p/8.mp4", "A Movie");
        const auto channel = LastLiveChannel::read(preferences);
        // Leaves the test if there is no channel, before the result is dereferenced.
        QVERIFY(channel);
        QCOMPARE(channel->url, QStringLiteral("http://h/live/u/p/7.ts"));
        QCOMPARE(channel->name, QStringLiteral("News 24"));
        // Fixes the key itself. Under another name, a channel stored earlier would no longer be
        // found.
        QCOMPARE(preferences.getString("last_live_channel_name"), std::optional<QString>("News 24"));
    }
};

QTEST_GUILESS_MAIN(TestPlayerOptions)
#include "tst_PlayerOptions.moc"
