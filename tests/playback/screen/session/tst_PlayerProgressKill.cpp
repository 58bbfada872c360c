#include "core/stores/WatchHistoryStore.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "playback/screen/session/PlaybackSession.h"
#include "settings/ProfileStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// A player killed outright (no exit, no dispose) loses at most the last ten seconds of progress: the position is
// written to the history file every ten seconds of playback. The test runs this executable again as a child that
// plays a file and prints each position, kills it with SIGKILL, and reads what the child stored.
namespace {

const QString childFlag = QStringLiteral("--play-and-report");
const QString media = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts");

// The child: plays the file at four times the speed and prints "position <ms>" for every report.
int runChild(const QString& preferencesPath)
{
    PreferenceStore preferences(preferencesPath);
    ProfileStore profiles(preferences);
    WatchHistoryStore history(preferences, profiles, Clock::system());

    PlayerServices services;
    services.preferences = &preferences;
    services.history = &history;
    services.playerOptions = { { "vo", "null" }, { "ao", "null" }, { "hwdec", "no" }, { "speed", "4" } };
    PlayerScreenArgs args;
    args.title = QStringLiteral("Long Film");
    args.url = media;
    PlaybackSession session(args, services);
    session.start();
    QObject::connect(session.player(), &PlayerBackend::positionChanged, [](std::chrono::milliseconds position) {
        std::printf("position %lld\n", static_cast<long long>(position.count()));
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

} // namespace

class TestPlayerProgressKill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aKilledPlayerKeepsItsProgress()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString preferencesPath = folder.filePath(QStringLiteral("preferences.json"));

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), { childFlag, preferencesPath });
        QVERIFY(child.waitForStarted(10000));

        qint64 lastSeenMs = 0;
        QByteArray pending;
        QDeadlineTimer deadline(60000);
        while (lastSeenMs < 35'000 && !deadline.hasExpired() && child.state() == QProcess::Running) {
            child.waitForReadyRead(500);
            pending += child.readAllStandardOutput();
            qsizetype end = 0;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line.startsWith("position "))
                    lastSeenMs = std::max(lastSeenMs, line.mid(9).toLongLong());
            }
        }
        QVERIFY2(lastSeenMs >= 35'000, qPrintable(QString::number(lastSeenMs)));
        child.kill(); // SIGKILL: nothing of the player's own leaving runs
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        PreferenceStore preferences(preferencesPath);
        ProfileStore profiles(preferences);
        WatchHistoryStore history(preferences, profiles, Clock::system());
        const QList<WatchHistoryEntry> entries = history.loadAll();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().url, media);
        QCOMPARE(entries.first().title, QStringLiteral("Long Film"));
        // The child may have played a little further than it printed before the kill, never less.
        QVERIFY2(entries.first().positionMs >= lastSeenMs - 10'000,
            qPrintable(QStringLiteral("%1 stored, %2 seen").arg(entries.first().positionMs).arg(lastSeenMs)));
        QVERIFY(entries.first().positionMs <= 60'000);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == childFlag) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestPlayerProgressKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PlayerProgressKill.moc"
