/*
 * Drives DlnaController through a whole cast against a separate renderer process and checks what
 * that renderer reports. The controller sends it actions, the renderer then fetches the media from
 * CastRelayServer, and the relay fetches it from FileProvider, so the test passes only if all
 * three links work. The MP4 is generated once in initTestCase and shared through m_mp4, while the
 * renderer, provider and controller are built anew for each row. States and positions are polled
 * with time limits because the renderer changes them in its own time.
 */
#include "casting/dlna/DlnaController.h"
#include "casting/dlna/DlnaMediaRelay.h"
#include "casting/relay/CastRelayServer.h"
#include "core/log/AppLog.h"
#include "platform/Clock.h"
#include "platform/http/HttpClient.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cmath>

using namespace std::chrono_literals;

// Casts to Debian's gmediarender, a real DLNA renderer, started on loopback for the test: finding it, playing an
// MP4 and a transport stream, pausing, seeking and stopping.
namespace {

// Upper limit for one awaited controller call, applied by run(); the QTRY limits further down come
// on top of it.
constexpr int actionTimeoutMs = 30000;
// How far from the target a renderer may land on a seek (the resume seek's tolerance for short targets).
constexpr double seekToleranceSeconds = 30;

// The renderer, bound to 127.0.0.1 only.
class Gmediarender
{
public:
    explicit Gmediarender(const QString& friendlyName)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set only in the child's environment, so the library is loaded into the renderer and not
        // into this test. The rest of the system environment is kept.
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KELVORA_LOOPBACK_INTERFACE_SHIM));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // The port follows from the process id, which keeps test processes running side by side
        // apart: id 123456 gives 49152 + 3456 = 52608, and the result stays between 49152 and
        // 59151. A fresh UUID makes each start a new device.
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("gmediarender")),
            { QStringLiteral("--friendly-name"), friendlyName, QStringLiteral("--interface-name"), QStringLiteral("lo"),
                QStringLiteral("--port"), QString::number(49152 + QCoreApplication::applicationPid() % 10000),
                QStringLiteral("--uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces),
                // Discarded output at the stream's own pace (an unsynchronised sink plays a film in a second).
                QStringLiteral("--gstout-videopipe"), QStringLiteral("fakesink sync=true"),
                QStringLiteral("--gstout-audiopipe"), QStringLiteral("fakesink sync=true"), QStringLiteral("--logfile"),
                QStringLiteral("stdout") });
    }
    ~Gmediarender()
    {
        // Asks the process to end first and kills it only after five seconds. The second wait
        // reaps it, so that m_process is not destroyed while its program still runs.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool started() { return m_process.waitForStarted(10000); }
    // Reading drains the buffer, so a second call returns only what was written since. The last
    // 4000 bytes are kept to hold a failure message to a readable size.
    QByteArray output() { return m_process.readAll().right(4000); }

private:
    QProcess m_process;
};

// Serves a file the way a provider does (ranges honoured).
struct FileProvider
{
    ScriptedHttpServer server;
    QByteArray bytes;

    explicit FileProvider(const QString& path)
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
        }
        // The handler captures this, so a FileProvider must stay where it was built and must not
        // be copied or moved.
        server.setHandler(QStringLiteral("/media/*"), [this](const RecordedRequest&) { return answer(); });
    }
    ScriptedAnswer answer() const
    {
        ScriptedAnswer answer;
        answer.body = bytes;
        answer.honourRange = true;
        answer.keepAlive = true;
        // Announced for the transport stream as well. The relay takes the type it tells the TV
        // from the extension in the URL, which is why url() keeps the file's name.
        answer.contentType = "video/mp4";
        return answer;
    }
    QString url(const QString& name) const { return server.url(QStringLiteral("/media/") + name).toString(); }
};

// Makes 90 seconds of test picture and tone. With 25 frames a second and a keyframe every 25
// frames there is one each second, so a seek to 30 s has a keyframe near. faststart puts the index
// at the front, which lets playback begin before the whole file is read. The path is returned even
// if ffmpeg failed; the caller checks that the file exists.
QString makeMp4(const QString& folder)
{
    const QString path = folder + QStringLiteral("/film.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=90",
            "-f", "lavfi", "-i", "sine=frequency=440:duration=90", "-c:v", "libx264", "-preset", "ultrafast", "-g",
            "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart", path });
    ffmpeg.waitForFinished(120000);
    return path;
}

template <typename T> T run(QCoro::Task<T> task)
{
    return waitForTask(std::move(task), actionTimeoutMs);
}

} // namespace

class TestGmediarenderCast : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gmediarender")).isEmpty()) {
            // A skip in initTestCase skips the test functions too, so a machine without the
            // renderer reports no failure.
            QSKIP("gmediarender is not installed (scripts/setup installs it)");
        }
        QVERIFY(m_media.isValid());
        m_mp4 = makeMp4(m_media.path());
        QVERIFY(QFile::exists(m_mp4));
    }

    void init() { AppLog::reset(); }

    void castsFindsAndControls_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        // "mp4" is a marker, not a path: the test function puts the generated file in its place.
        QTest::newRow("MP4") << QStringLiteral("mp4") << QStringLiteral("film.mp4");
        QTest::newRow("MPEG-TS") << QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts") << QStringLiteral("live.ts");
    }
    void castsFindsAndControls()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        // The process id in the name lets the search below tell this renderer from another one
        // answering on the same machine.
        const QString friendlyName = QStringLiteral("Kelvora Test TV %1").arg(QCoreApplication::applicationPid());
        Gmediarender tv(friendlyName);
        QVERIFY(tv.started());

        FileProvider provider(file == QLatin1String("mp4") ? m_mp4 : file);
        QVERIFY(!provider.bytes.isEmpty());
        // From here on each object is handed to ones declared after it. Destruction runs the other
        // way, so the controller goes before the relay, and the relay before the client and the
        // provider it uses.
        HttpClient http;
        // The renderer fetches through the app's own relay, offered on loopback.
        CastRelayServer relayServer(http);
        relayServer.setLanAddressSource([] { return std::optional<QString>(QStringLiteral("127.0.0.1")); });
        CastRelayMediaRelay relay(http, relayServer);
        DlnaController controller(http, relay, Clock::system());
        // Multicast does not reach loopback here: the search goes to the renderer's SSDP port directly.
        SsdpOptions search;
        search.target = QHostAddress::LocalHost;
        controller.setSsdpOptions(search);

        std::optional<DlnaRenderer> renderer;
        // The process may have started without answering searches yet, so the search is repeated
        // up to five times until the name turns up.
        for (int attempt = 0; attempt < 5 && !renderer; ++attempt) {
            for (const DlnaRenderer& found : run(controller.discover())) {
                if (found.name == friendlyName) {
                    renderer = found;
                }
            }
        }
        QVERIFY2(renderer, tv.output().constData());
        QVERIFY(QUrl(renderer->controlUrl).host() == QLatin1String("127.0.0.1"));

        run(controller.cast(*renderer, QStringLiteral("Test & Film"), provider.url(name), 0, 0));
        QCOMPARE(controller.currentRenderer(), renderer);
        // The QTRY macros evaluate their expression again on each try, so every try sends the
        // renderer a new query.
        QTRY_COMPARE_WITH_TIMEOUT(run(controller.transportState(*renderer)), QStringLiteral("PLAYING"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(run(controller.positionInfo(*renderer)).value_or(0) >= 1, 20000);
        // A position of at least 1 could be a fixed value; a later one above this sample shows
        // that playback moves on.
        const qint64 early = run(controller.positionInfo(*renderer)).value_or(0);
        QTRY_VERIFY_WITH_TIMEOUT(run(controller.positionInfo(*renderer)).value_or(0) > early, 20000);

        run(controller.pause());
        QTRY_COMPARE_WITH_TIMEOUT(run(controller.transportState(*renderer)), QStringLiteral("PAUSED_PLAYBACK"), 20000);

        // A transport stream is cast again from the byte of the new time; an MP4 is moved with Seek.
        run(controller.seek(30));
        run(controller.play());
        QTRY_COMPARE_WITH_TIMEOUT(run(controller.transportState(*renderer)), QStringLiteral("PLAYING"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(run(controller.positionInfo(*renderer)).has_value(), 20000);
        // The position checked next is the one the controller keeps, so it is polled once more
        // before it is read.
        run(controller.poll());
        const double position = controller.lastPositionSeconds();
        // With a target of 30 and a tolerance of 30, a position strictly between 0 and 60 passes.
        QVERIFY2(std::abs(position - 30) < seekToleranceSeconds, qPrintable(QString::number(position)));

        run(controller.stop());
        QVERIFY(!controller.currentRenderer());
        // stop() has cleared the controller's current renderer; the local copy still gives an
        // address to ask.
        QTRY_COMPARE_WITH_TIMEOUT(run(controller.transportState(*renderer)), QStringLiteral("STOPPED"), 20000);
    }

private:
    QTemporaryDir m_media;
    QString m_mp4;
};

QTEST_GUILESS_MAIN(TestGmediarenderCast)
#include "tst_GmediarenderCast.moc"
