#include "core/log/AppLog.h"
#include "core/stores/WatchHistoryStore.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "playback/screen/session/PlaybackSession.h"
#include "settings/ProfileStore.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;

// Progress saving against the real libmpv, whose reports of the item left keep coming for a moment after the
// queue stepped.
namespace {

const QString liveMedia = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts");
const QString movieMedia = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");

// Keeps the event loop busy, as a heavy rebuild does, while libmpv goes on reporting.
void busyLoop(std::chrono::milliseconds length)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < length.count()) { }
}

} // namespace

class TestPlaybackProgressPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { AppLog::reset(); }
    void cleanupTestCase() { AppLog::reset(); }

    void aStepSavesNothingOfTheItemLeftUnderTheNewOne_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("next") << QStringLiteral("next");
        QTest::newRow("previous") << QStringLiteral("previous");
        QTest::newRow("an Episodes choice") << QStringLiteral("episode");
    }

    void aStepSavesNothingOfTheItemLeftUnderTheNewOne()
    {
        QFETCH(QString, step);

        PreferenceStore preferences; // in memory
        ProfileStore profiles(preferences);
        WatchHistoryStore history(preferences, profiles, Clock::system());
        PlayerServices services;
        services.preferences = &preferences;
        services.history = &history;
        services.playerOptions = { { "vo", "null" }, { "ao", "null" }, { "hwdec", "no" }, { "speed", "8" } };

        // The long item plays in the middle, so that previous and next both have somewhere to go.
        PlayerScreenArgs args;
        args.queue = QList<PlayQueueItem> { { QStringLiteral("First"), movieMedia, {}, 0 },
            { QStringLiteral("Long"), liveMedia, {}, 0 }, { QStringLiteral("Last"), movieMedia, {}, 0 } };
        args.startIndex = 1;
        args.title = QStringLiteral("Long");
        args.url = liveMedia;
        PlaybackSession session(args, services);
        session.start();
        QTRY_VERIFY_WITH_TIMEOUT(session.position() >= 14s, 30000);

        // libmpv queues a few more reports of the long item while the loop is busy, then the queue steps.
        busyLoop(20ms);
        if (step == QLatin1String("next"))
            session.playNext();
        else if (step == QLatin1String("previous"))
            session.playPrevious();
        else
            session.playQueueIndex(0);
        QVERIFY(session.queueIndex() != 1);

        // The new item is the 10-second movie: its first reports are far from the 10 s of a save, and the late
        // reports of the item left came before them.
        QTRY_VERIFY_WITH_TIMEOUT(session.duration() > 0ms && session.position() > 0ms, 20000);
        QCoreApplication::processEvents();
        for (const WatchHistoryEntry& entry : history.loadAll())
            QVERIFY2(entry.url == liveMedia, qPrintable(QString::number(entry.positionMs)));
    }
};

QTEST_GUILESS_MAIN(TestPlaybackProgressPlayback)
#include "tst_PlaybackProgressPlayback.moc"
