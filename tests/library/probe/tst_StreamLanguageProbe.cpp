// The stream language probe: the stored form, a real libmpv opening a generated file with three audio and two
// subtitle tracks, the memory and preference caches, and a probe cut short by the player screen.
#include "core/log/AppLog.h"
#include "library/probe/StreamLanguageProbe.h"
#include "platform/AppException.h"
#include "platform/PreferenceStore.h"
#include "playback/player/MpvPlayer.h"
#include "support/FakePlayerBackend.h"
#include "support/TaskWait.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
const QString mediaFile = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");

// Makes real players and remembers each, so a test can see how many exist at once and that all are gone.
struct PlayerCensus
{
    std::vector<std::weak_ptr<PlayerBackend>> made;
    int mostAtOnce = 0;
    QList<MpvOption> lastOptions;

    int alive() const
    {
        int count = 0;
        for (const auto& player : made)
            count += player.expired() ? 0 : 1;
        return count;
    }

    StreamLanguageProbe::PlayerFactory factory()
    {
        return [this](const QList<MpvOption>& options) -> std::shared_ptr<PlayerBackend> {
            auto player = std::make_shared<MpvPlayer>(options, QStringLiteral("error"));
            made.push_back(player);
            mostAtOnce = std::max(mostAtOnce, alive());
            lastOptions = options;
            return player;
        };
    }
};

// The value libmpv ends with for an option: the last one given.
QString lastValue(const QList<MpvOption>& options, const QString& name)
{
    QString value;
    for (const MpvOption& option : options) {
        if (option.name == name)
            value = option.value;
    }
    return value;
}
} // namespace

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
        const std::optional<StreamLanguages> found = waitForTask(probe.probeStreamLanguages(mediaFile));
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

    // The hidden player buffers 2 MiB forward and back, whatever the player screen's profile keeps.
    void theProbePlayerBuffersTwoMebibytesEachWay()
    {
        const QList<MpvOption> options = StreamLanguageProbe::playerOptions();
        QCOMPARE(lastValue(options, QStringLiteral("demuxer-max-bytes")), QStringLiteral("2097152"));
        QCOMPARE(lastValue(options, QStringLiteral("demuxer-max-back-bytes")), QStringLiteral("2097152"));
    }

    // Probes that start one after another, as when details dialogs open in quick succession: never two
    // players at once, the older probes answer none, the newest finds the languages, and no player is left.
    void aNewerProbeWaitsForTheOlderPlayerToGo_data()
    {
        QTest::addColumn<int>("probes");
        QTest::addColumn<int>("spacingMs");
        QTest::newRow("two at once") << 2 << 0;
        QTest::newRow("the second while the first opens") << 2 << 20;
        QTest::newRow("three in a row") << 3 << 5;
    }
    void aNewerProbeWaitsForTheOlderPlayerToGo()
    {
        QFETCH(int, probes);
        QFETCH(int, spacingMs);
        QTemporaryDir folder;
        PreferenceStore preferences;
        PlayerCensus census;
        StreamLanguageProbe probe(preferences, census.factory());
        // Each probe asks for its own address (one file under several names), so none is answered from memory.
        std::vector<std::optional<std::optional<StreamLanguages>>> results(probes);
        std::vector<QCoro::Task<>> running;
        for (int i = 0; i < probes; ++i) {
            const QString link = folder.filePath(QStringLiteral("copy%1.mkv").arg(i));
            QVERIFY(QFile::link(mediaFile, link));
            auto probing = [](StreamLanguageProbe* prober, QString url,
                               std::optional<std::optional<StreamLanguages>>* result) -> QCoro::Task<> {
                auto task = prober->probeStreamLanguages(url);
                *result = co_await std::move(task);
            };
            running.push_back(probing(&probe, link, &results[i]));
            // The next probe starts once this one's player exists, while it still opens: a fixed pause could
            // outlast a quick open on an idle machine, and then there would be nothing to wait for.
            QElapsedTimer spacing;
            spacing.start();
            while (spacingMs > 0 && int(census.made.size()) <= i && !results[i].has_value()
                && spacing.elapsed() < spacingMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        for (int i = 0; i < probes; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(results[i].has_value(), 20000);
        for (int i = 0; i + 1 < probes; ++i)
            QCOMPARE(*results[i], std::nullopt);
        QVERIFY(*results.back());
        QCOMPARE((*results.back())->audio, QStringList({ "eng", "fre" }));
        QCOMPARE(census.mostAtOnce, 1);
        QTRY_COMPARE(census.alive(), 0);
    }

    // A preference that cannot be written is logged; the probe still answers, keeps the result for the run,
    // and closes its player.
    void aFailedPreferenceWriteStillAnswers()
    {
        QTemporaryDir folder;
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PreferenceStore preferences(folder.filePath(QStringLiteral("blocker/preferences.json")));
        QVERIFY_THROWS_EXCEPTION(std::exception, preferences.setString(QStringLiteral("x"), QStringLiteral("y")));
        PlayerCensus census;
        StreamLanguageProbe probe(preferences, census.factory());
        AppLog::logLines().clear();
        const std::optional<StreamLanguages> found = waitForTask(probe.probeStreamLanguages(mediaFile));
        QVERIFY(found);
        QCOMPARE(found->subtitles, QStringList({ "eng", "fre" }));
        QVERIFY(AppLog::logLines().join(u'\n').contains(QStringLiteral("languages not stored")));
        QTRY_COMPARE(census.alive(), 0);
        QCOMPARE(waitForTask(probe.probeStreamLanguages(mediaFile)), found);
        QCOMPARE(int(census.made.size()), 1);
    }

    // A player that cannot be made: none, and the next probe tries again.
    void aPlayerThatCannotBeMadeGivesNone()
    {
        PreferenceStore preferences;
        int asked = 0;
        StreamLanguageProbe probe(preferences, [&asked](const QList<MpvOption>&) -> std::shared_ptr<PlayerBackend> {
            ++asked;
            throw AppException(QStringLiteral("no player"));
        });
        QCOMPARE(waitForTask(probe.probeStreamLanguages(mediaFile)), std::nullopt);
        QCOMPARE(waitForTask(probe.probeStreamLanguages(mediaFile)), std::nullopt);
        QCOMPARE(asked, 2);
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
