// The stream language probe: the stored form, a real libmpv opening a generated file with three audio and two
// subtitle tracks, the memory and preference caches, and a probe cut short by the player screen.
#include "library/probe/StreamLanguageProbe.h"
#include "platform/PreferenceStore.h"
#include "playback/player/MpvPlayer.h"
#include "support/FakePlayerBackend.h"
#include "support/TaskWait.h"

#include <QtTest>

namespace {
const QString mediaFile = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");
}

class StreamLanguageProbeTest : public QObject
{
    Q_OBJECT

private slots:
    void storedForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("audio");
        QTest::addColumn<QStringList>("subtitles");
        QTest::newRow("subtitles only") << "a:|s:en" << true << QStringList {} << QStringList { "en" };
        QTest::newRow("empty pieces dropped") << "a:en,,fr|s:" << true << QStringList { "en", "fr" } << QStringList {};
        QTest::newRow("no subtitle part") << "a:en,fr" << false << QStringList {} << QStringList {};
        QTest::newRow("upper-case marks") << "A:en|S:fr" << false << QStringList {} << QStringList {};
    }
    void storedForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QStringList, audio);
        QFETCH(QStringList, subtitles);
        const std::optional<StreamLanguages> parsed = StreamLanguages::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(parsed->audio, audio);
            QCOMPARE(parsed->subtitles, subtitles);
        }
        QCOMPARE((StreamLanguages { { "en", "fr" }, {} }).encode(), QStringLiteral("a:en,fr|s:"));
    }

    void trackCodes()
    {
        QCOMPARE(StreamLanguageProbe::trackLanguageCode({ "1", QStringLiteral("VFF"), QStringLiteral("FRE") }),
            QStringLiteral("fre"));
        QCOMPARE(StreamLanguageProbe::trackLanguageCode({ "1", QStringLiteral("Director Commentary"), std::nullopt }),
            QStringLiteral("director commentary"));
        QCOMPARE(StreamLanguageProbe::trackLanguageCode({ "1", std::nullopt, std::nullopt }), QStringLiteral("?"));
    }

    void readsTheLanguagesOfARealFileOnce()
    {
        PreferenceStore preferences;
        int made = 0;
        StreamLanguageProbe probe(preferences, [&made](const QList<MpvOption>& options) {
            ++made;
            return std::make_shared<MpvPlayer>(options, QStringLiteral("error"));
        });
        const std::optional<StreamLanguages> found = waitForTask(probe.probeStreamLanguages(mediaFile), 20000);
        QVERIFY(found);
        // Three audio tracks (English twice) give two codes; the subtitles English and French.
        QCOMPARE(found->audio, QStringList({ "eng", "fre" }));
        QCOMPARE(found->subtitles, QStringList({ "eng", "fre" }));
        const QString key = QStringLiteral("lang_probe_") + StreamLanguageProbe::keyFor(mediaFile);
        QCOMPARE(preferences.getString(key), QStringLiteral("a:eng,fre|s:eng,fre"));
        QCOMPARE(waitForTask(probe.probeStreamLanguages(mediaFile)), found);
        QCOMPARE(made, 1);
        // After a restart the preference answers without a player.
        StreamLanguageProbe restarted(preferences, [&made](const QList<MpvOption>&) -> std::shared_ptr<PlayerBackend> {
            ++made;
            return std::make_shared<FakePlayerBackend>();
        });
        QCOMPARE(waitForTask(restarted.probeStreamLanguages(mediaFile)), found);
        QCOMPARE(made, 1);
    }

    void waitsForRealTracksAndEndsWhenDisposed()
    {
        PreferenceStore preferences;
        std::shared_ptr<FakePlayerBackend> player;
        StreamLanguageProbe probe(preferences, [&player](const QList<MpvOption>& options) {
            // The hidden player never shows a picture nor plays a sound, and starts paused.
            Q_ASSERT(options.contains(MpvOption { QStringLiteral("vo"), QStringLiteral("null") }));
            Q_ASSERT(options.contains(MpvOption { QStringLiteral("pause"), QStringLiteral("yes") }));
            player = std::make_shared<FakePlayerBackend>();
            return player;
        });
        QCoro::Task<std::optional<StreamLanguages>> first
            = probe.probeStreamLanguages(QStringLiteral("http://a/1.mkv"));
        QTRY_VERIFY(player);
        player->reportTracks(TrackLists {}); // only "auto" and "no": the probe waits on
        TrackLists real;
        real.audio.append({ QStringLiteral("1"), std::nullopt, QStringLiteral("en") });
        real.audio.append({ QStringLiteral("2"), std::nullopt, QStringLiteral("en") });
        player->reportTracks(real);
        const std::optional<StreamLanguages> found = waitForTask(std::move(first));
        QCOMPARE(found->audio, QStringList({ "en" }));

        // A probe cut short by the player screen answers none and stores nothing.
        player.reset();
        QCoro::Task<std::optional<StreamLanguages>> second
            = probe.probeStreamLanguages(QStringLiteral("http://a/2.mkv"));
        QTRY_VERIFY(player);
        waitForTask(probe.disposeLanguageProbePlayer());
        player->reportTracks(real);
        QCOMPARE(waitForTask(std::move(second), 3000), std::nullopt);
        QVERIFY(!preferences.getString(
            QStringLiteral("lang_probe_") + StreamLanguageProbe::keyFor(QStringLiteral("http://a/2.mkv"))));
    }

    // The program closing while a probe waits for its tracks: the probe ends with none at its next step (not at
    // the time-out) and touches nothing of the prober that is gone.
    void endsWithNoneWhenTheProberGoes()
    {
        PreferenceStore preferences;
        std::shared_ptr<FakePlayerBackend> player;
        auto probe = std::make_unique<StreamLanguageProbe>(preferences, [&player](const QList<MpvOption>&) {
            player = std::make_shared<FakePlayerBackend>();
            return player;
        });
        QCoro::Task<std::optional<StreamLanguages>> waiting
            = probe->probeStreamLanguages(QStringLiteral("http://a/3.mkv"));
        QTRY_VERIFY(player);
        probe.reset();
        TrackLists real;
        real.audio.append({ QStringLiteral("1"), std::nullopt, QStringLiteral("de") });
        player->reportTracks(real);
        QCOMPARE(waitForTask(std::move(waiting), 3000), std::nullopt);
        QVERIFY(!preferences.getString(
            QStringLiteral("lang_probe_") + StreamLanguageProbe::keyFor(QStringLiteral("http://a/3.mkv"))));
    }
};

QTEST_GUILESS_MAIN(StreamLanguageProbeTest)
#include "tst_StreamLanguageProbe.moc"
