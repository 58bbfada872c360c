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
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int startTimeoutMs = 60000;
constexpr int stepTimeoutMs = 30000;

// A loopback Xtream Codes provider with one live channel, which streams the test channel's file.
void scriptProvider(ScriptedHttpServer& server, const QByteArray& channel)
{
    server.setHandler(QStringLiteral("/player_api.php"), [](const RecordedRequest& request) {
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        if (action.isEmpty())
            return ScriptedAnswer::json(R"({"user_info":{"username":"alice","status":"Active","exp_date":null,)"
                                        R"("max_connections":"1","active_cons":"0"},"server_info":{}})");
        if (action == QLatin1String("get_live_streams"))
            return ScriptedAnswer::json(R"([{"stream_id":101,"name":"News One","stream_icon":"","category_id":"1"}])");
        return ScriptedAnswer::json("[]");
    });
    server.setHandler(QStringLiteral("/live/alice/s3cret/101.ts"),
        [channel](const RecordedRequest&) { return ScriptedAnswer::text(channel, "video/mp2t"); });
}

// One run of the program in folders of its own, driven through its automation channel.
class Program
{
public:
    explicit Program(const QString& root)
        : m_root(root)
    {
        for (const char* folder : { "home", "data", "cache", "config", "runtime" })
            QDir(m_root).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(QDir(m_root).filePath(QStringLiteral("runtime")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(stepTimeoutMs);
        }
    }

    // Where the program keeps its preferences (it makes the folder itself on its first start).
    QString preferencesPath() const
    {
        return QDir(m_root).filePath(QStringLiteral("data/Kelvora/Kelvora/preferences.json"));
    }

    bool start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QDir root(m_root);
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("KELVORA_AUTOMATION_SOCKET"), root.filePath(QStringLiteral("automation")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("KELVORA_ENRICHMENT_ENDPOINT"));
        environment.remove(QStringLiteral("KELVORA_ENRICHMENT_KEY"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(root.filePath(QStringLiteral("output.log")), QIODevice::Append);
        m_process.start(QStringLiteral(KELVORA_APP_PATH), {});
        if (!m_process.waitForStarted(startTimeoutMs))
            return false;
        return QTest::qWaitFor(
            [&] {
                if (m_process.state() != QProcess::Running)
                    return false;
                m_channel.connectToServer(root.filePath(QStringLiteral("automation")));
                return m_channel.waitForConnected(200);
            },
            startTimeoutMs);
    }

    QString ask(const QString& line)
    {
        if (m_channel.state() != QLocalSocket::ConnectedState)
            return QStringLiteral("error not connected");
        m_channel.write(line.toUtf8() + '\n');
        m_channel.flush();
        QByteArray answer;
        while (!answer.endsWith('\n')) {
            if (!m_channel.bytesAvailable() && !m_channel.waitForReadyRead(stepTimeoutMs))
                return QStringLiteral("error no answer");
            answer += m_channel.readLine();
        }
        return QString::fromUtf8(answer).chopped(1);
    }

    bool press(const QString& key) { return ask(QStringLiteral("key ") + key) == QLatin1String("ok"); }
    QStringList focusPath() { return ask(QStringLiteral("focus")).split(QLatin1Char('/')); }

    // Presses key until the focus is inside the named object (at most a few times).
    bool moveFocusInto(const QString& objectName, const QString& key)
    {
        for (int i = 0; i < 12; ++i) {
            if (QTest::qWaitFor([&] { return focusPath().contains(objectName); }, 500))
                return true;
            if (!press(key))
                return false;
        }
        return QTest::qWaitFor([&] { return focusPath().contains(objectName); }, stepTimeoutMs);
    }

    // Waits for the program to end on its own; true when it ended normally with code 0.
    bool endsNormally()
    {
        if (!m_process.waitForFinished(stepTimeoutMs))
            return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    QProcess& process() { return m_process; }

private:
    QString m_root;
    QProcess m_process;
    QLocalSocket m_channel;
};

QList<WatchHistoryEntry> storedHistory(const QString& preferencesPath)
{
    PreferenceStore preferences(preferencesPath);
    ProfileStore profiles(preferences);
    WatchHistoryStore history(preferences, profiles, Clock::system());
    return history.loadAll();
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
        Program program(root.path());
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
