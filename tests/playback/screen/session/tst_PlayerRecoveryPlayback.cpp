/*
 * Plays real files through a PlaybackSession with the video and sound outputs set to null, and
 * checks what the session does when the provider fails, stalls or reaches the end of a file. Each
 * test builds a RealPlayerFixture, passes its services to a session and starts it. The tests then
 * wait on the session's status, the requests the loopback server recorded and the stored history.
 * Watchdogs and timestamps read the fixture's scaled clock, while the QTRY timeouts run in real
 * time.
 */
#include "core/log/AppLog.h"
#include "core/stores/WatchHistoryStore.h"
#include "platform/PreferenceStore.h"
#include "playback/screen/session/BufferingWatchdogs.h"
#include "playback/screen/session/PlaybackRecovery.h"
#include "playback/screen/session/PlaybackSession.h"
#include "settings/ProfileStore.h"
#include "support/ScaledClock.h"
#include "support/ScriptedHttpServer.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

// The recovery against the real libmpv and a loopback provider. Time runs four times as fast, so the watchdogs'
// waits pass quickly while the media still plays in real time.
namespace {

const QString liveMedia = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts");
const QString movieMedia = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");

QByteArray readMedia(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct RealPlayerFixture
{
    PreferenceStore preferences; // in memory
    // Declaration order matters here: profiles is built from preferences, and history from all
    // three members above it.
    ProfileStore profiles { preferences };
    ScaledClock clock { 4.0 };
    WatchHistoryStore history { preferences, profiles, clock };

    // The pointers lead into this fixture, so it has to outlive the session. The tests declare it
    // before the session for that reason.
    PlayerServices services()
    {
        PlayerServices services;
        services.preferences = &preferences;
        services.clock = &clock;
        services.history = &history;
        services.playerOptions = { { "vo", "null" }, { "ao", "null" }, { "hwdec", "no" } };
        return services;
    }

    // Loads the whole history again on each call, so a polling test sees entries written since the
    // last look. Gives nullopt while the address has no entry.
    std::optional<WatchHistoryEntry> entry(const QString& url) const
    {
        for (const WatchHistoryEntry& entry : history.loadAll()) {
            if (entry.url == url)
                return entry;
        }
        return std::nullopt;
    }
};

} // namespace

class TestPlayerRecoveryPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The log is shared by the whole process; without the reset, a line from an earlier test could
    // satisfy a search in a later one.
    void init() { AppLog::reset(); }
    void cleanupTestCase() { AppLog::reset(); }

    void aFailingLiveChannelWalksTheLadder()
    {
        ScriptedHttpServer server;
        server.setDefaultAnswer(ScriptedAnswer::withStatus(503, "unavailable"));
        RealPlayerFixture fixture;
        PlayerScreenArgs args;
        args.title = QStringLiteral("News");
        args.url = server.url("/live/u/p/9.ts").toString();
        args.liveStreamId = 9;
        PlaybackSession session(args, fixture.services());
        session.start();

        QTRY_VERIFY_WITH_TIMEOUT(session.status().hasError, 30000);
        QStringList paths;
        for (const RecordedRequest& request : server.requests())
            paths << request.path;
        const QString ts = QStringLiteral("/live/u/p/9.ts");
        const QString m3u8 = QStringLiteral("/live/u/p/9.m3u8");
        // Six opens: the .ts address twice, its .m3u8 form once, then .ts three times more.
        QCOMPARE(paths, (QStringList { ts, ts, m3u8, ts, ts, ts }));
        QVERIFY(!session.status().loading);
        QCOMPARE(session.status().errorMessage, PlaybackRecovery::finalMessage(QStringLiteral("Failed to open.")));
        // Nothing follows the final message.
        QTest::qWait(1000);
        QCOMPARE(server.requestCount(), 6);
    }

    void aStalledMovieReconnectsAndResumes()
    {
        const QByteArray media = readMedia(liveMedia);
        QVERIFY(!media.isEmpty());
        ScriptedHttpServer server;
        const QString path = QStringLiteral("/movie/u/p/5.ts");
        // About six seconds of the picture, then nothing on an open connection; then the whole file.
        server.enqueue(path,
            QList<ScriptedAnswer> {
                ScriptedAnswer { .body = media, .contentType = "video/mp2t", .stallAfterBytes = media.size() / 10 },
                ScriptedAnswer { .body = media, .contentType = "video/mp2t", .honourRange = true },
            });
        RealPlayerFixture fixture;
        PlayerScreenArgs args;
        args.title = QStringLiteral("The Movie");
        args.url = server.url(path).toString();
        PlaybackSession session(args, fixture.services());

        qint64 shownAtMs = 0;
        // Loading is also on before the first picture, so a position past one second is required.
        // The first match is kept as the moment the stall became visible.
        connect(&session, &PlaybackSession::changed, this, [&] {
            if (session.status().loading && session.position() > 1s && shownAtMs == 0)
                shownAtMs = fixture.clock.nowMs();
        });
        qint64 reconnectedAtMs = 0;
        // The second request for the path is the reconnect. Connected before start() so that the
        // count and the time come from the same run.
        connect(&server, &ScriptedHttpServer::requestReceived, this, [&](const RecordedRequest&) {
            if (server.requestCount(path) >= 2 && reconnectedAtMs == 0)
                reconnectedAtMs = fixture.clock.nowMs();
        });
        session.start();

        QTRY_VERIFY_WITH_TIMEOUT(shownAtMs > 0, 30000);
        const qint64 stuckAtMs = session.player()->position().count();
        QVERIFY2(stuckAtMs > 2000, qPrintable(QString::number(stuckAtMs)));
        QVERIFY(session.watchdogs().isStallWatchdogArmed());

        QTRY_VERIFY_WITH_TIMEOUT(reconnectedAtMs > 0, 30000);
        const qint64 waited = reconnectedAtMs - shownAtMs;
        // These are scaled milliseconds: 24 to 40 seconds here are 6 to 10 seconds of real
        // waiting.
        QVERIFY2(waited >= 24'000 && waited < 40'000, qPrintable(QString::number(waited)));
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("stall watchdog: reconnect #1 (vod)")));

        // The new stream goes on near where the old one stood.
        QTRY_VERIFY_WITH_TIMEOUT(session.player()->isPlaying(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(session.player()->position().count() > stuckAtMs - 2000, 20000);
        // A restart from zero would also play its way into this range after a few seconds, so the
        // resume itself is checked as well.
        QVERIFY(session.recovery().state().resumeDone);
        QVERIFY2(session.player()->position().count() < stuckAtMs + 8000,
            qPrintable(QString::number(session.player()->position().count())));
    }

    void theEndMarksWatchedAndStartsTheNextItem()
    {
        RealPlayerFixture fixture;
        PlayerScreenArgs args;
        args.title = QStringLiteral("Part 1");
        args.url = liveMedia;
        args.queue = QList<PlayQueueItem> { { "Part 1", liveMedia, "", 0 }, { "Part 2", movieMedia, "", 0 } };
        // Ten seconds before the end of the 60-second file.
        args.resumePositionMs = 50'000;
        PlaybackSession session(args, fixture.services());
        session.start();

        QTRY_VERIFY_WITH_TIMEOUT(fixture.entry(liveMedia).has_value(), 20000);
        // About ten seconds of media are left and play in real time, so 40 seconds leave room for
        // opening and seeking.
        QTRY_COMPARE_WITH_TIMEOUT(session.queueIndex(), 1, 40000);
        QVERIFY(fixture.entry(liveMedia)->completed);
        QTRY_VERIFY_WITH_TIMEOUT(session.player()->isPlaying(), 20000);
        // The index alone does not show that the second file opened; a decoded picture width has
        // to arrive too.
        QTRY_VERIFY_WITH_TIMEOUT(session.player()->videoWidth() == std::optional<int>(320), 20000);
        QCOMPARE(session.currentItem().title, QStringLiteral("Part 2"));
        // Whether Part 2 already has an entry depends on timing, so both cases pass as long as it
        // is not marked completed.
        QVERIFY(!fixture.entry(movieMedia).has_value() || !fixture.entry(movieMedia)->completed);
    }
};

QTEST_GUILESS_MAIN(TestPlayerRecoveryPlayback)
#include "tst_PlayerRecoveryPlayback.moc"
