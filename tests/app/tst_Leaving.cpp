// The program itself leaves while a live channel plays over its home, once by a termination signal and once by its
// window being closed. A live channel enters the watch history only when its player is left after ten seconds, so
// the entry is there only if leaving the program saved what leaving the player saves. Everything stays on
// 127.0.0.1.
#include "core/records/playlists/Playlist.h"
#include "core/stores/PlaylistStore.h"
#include "core/stores/WatchHistoryStore.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "settings/ProfileStore.h"
#include "support/AppWalk.h"
#include "support/ProgramProcess.h"
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using AppWalk::storedHistory;

constexpr int startTimeoutMs = 60000;
constexpr int stepTimeoutMs = 30000;

// Alice's one-channel provider on loopback, which streams the test channel's file.
void scriptProvider(ScriptedHttpServer& server, const QByteArray& channel)
{
    AppWalk::answerOneChannelAccount(server);
    server.setHandler(QStringLiteral("/live/alice/s3cret/101.ts"),
        [channel](const RecordedRequest&) { return ScriptedAnswer::text(channel, "video/mp2t"); });
}

} // namespace

class TestLeaving : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aLiveChannelWatchedWhenTheProgramLeavesEntersTheHistory_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("termination signal") << "terminate";
        QTest::newRow("window closed") << "close";
    }
    void aLiveChannelWatchedWhenTheProgramLeavesEntersTheHistory()
    {
        QFETCH(QString, how);
        QFile channelFile(QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts"));
        QVERIFY(channelFile.open(QIODevice::ReadOnly));
        ScriptedHttpServer provider;
        scriptProvider(provider, channelFile.readAll());
        QTemporaryDir root;
        QVERIFY(root.isValid());
        ProgramProcess program(QStringLiteral(KELVORA_APP_PATH), root.path());
        {
            // A user who agreed to the disclaimer and added the provider's account.
            QDir().mkpath(QFileInfo(program.preferencesPath()).path());
            PreferenceStore preferences(program.preferencesPath());
            preferences.setBool(QStringLiteral("disclaimer_accepted"), true);
            Playlist playlist;
            playlist.id = QStringLiteral("pl_1");
            playlist.name = QStringLiteral("Living Room");
            playlist.config = PlaylistConfig { QStringLiteral("Living Room"),
                QStringLiteral("http://127.0.0.1:%1").arg(provider.port()), QStringLiteral("alice"),
                QStringLiteral("s3cret") };
            playlist.addedAt = QDateTime::currentDateTime();
            PlaylistStore(preferences, Clock::system()).add(playlist);
        }
        QVERIFY(program.start());

        // From the home's first tile down to the Live Now row, and Enter on its channel.
        QVERIFY(QTest::qWaitFor(
            [&] { return program.focusPath().value(0) == QLatin1String("quick_Live TV"); }, startTimeoutMs));
        QVERIFY(program.moveFocusInto(QStringLiteral("row_Live Now"), QStringLiteral("Down")));
        QVERIFY(program.press(QStringLiteral("Return")));
        QVERIFY(QTest::qWaitFor(
            [&] { return program.focusPath().contains(QStringLiteral("PlayerScreen")); }, stepTimeoutMs));
        // Watched for more than ten seconds: nothing of it is in the history yet, a live channel's position being
        // written only when its player is left.
        QTest::qWait(15000);
        QVERIFY(storedHistory(program.preferencesPath()).isEmpty());

        if (how == QLatin1String("terminate"))
            program.process().terminate();
        else
            QCOMPARE(program.ask(QStringLiteral("close")), QStringLiteral("ok"));
        QVERIFY(program.endsNormally());

        const QList<WatchHistoryEntry> entries = storedHistory(program.preferencesPath());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().title, QStringLiteral("News One"));
        QVERIFY2(entries.first().positionMs >= 10'000, qPrintable(QString::number(entries.first().positionMs)));
    }
};

QTEST_GUILESS_MAIN(TestLeaving)
#include "tst_Leaving.moc"
