// Two copies of the real program on one machine, each with its own folders: one shows its pairing code, the other
// plays the phone, pairs from that code and drives the first by keyboard from its remote screen. After both start
// again the phone reconnects by itself. Everything stays on 127.0.0.1.
#define ZX_USE_UTF8 1

#include "core/input/PairingLink.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <ZXing/ReadBarcode.h>

#include <memory>

namespace {

constexpr int startTimeoutMs = 60000;
constexpr int stepTimeoutMs = 30000;

// One run of the program in a folder of its own, driven through its automation channel.
class AppProcess
{
public:
    AppProcess(QString name, QString root, QSize screen)
        : m_name(std::move(name))
        , m_root(std::move(root))
        , m_screen(screen)
    {
        for (const char* folder : { "home", "data", "cache", "config", "runtime" })
            QDir(m_root).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(QDir(m_root).filePath(QStringLiteral("runtime")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The window fills a screen of this size, as on a TV or a phone.
        QJsonObject screenEntry { { QStringLiteral("name"), m_name }, { QStringLiteral("x"), 0 },
            { QStringLiteral("y"), 0 }, { QStringLiteral("width"), screen.width() },
            { QStringLiteral("height"), screen.height() }, { QStringLiteral("logicalDpi"), 96 },
            { QStringLiteral("logicalBaseDpi"), 96 }, { QStringLiteral("dpr"), 1 } };
        QSaveFile config(screenConfigPath());
        config.open(QIODevice::WriteOnly);
        config.write(QJsonDocument(QJsonObject { { QStringLiteral("screens"), QJsonArray { screenEntry } } }).toJson());
        config.commit();
    }

    ~AppProcess() { stop(); }

    bool start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QDir root(m_root);
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("KELVORA_AUTOMATION_SOCKET"), socketPath());
        environment.insert(
            QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screenConfigPath());
        // Nothing but the two programs on loopback: no enrichment service is configured.
        environment.remove(QStringLiteral("KELVORA_ENRICHMENT_ENDPOINT"));
        environment.remove(QStringLiteral("KELVORA_ENRICHMENT_KEY"));
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(environment);
        // Its log lines, kept beside its folders.
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(QDir(m_root).filePath(QStringLiteral("output.log")), QIODevice::Append);
        m_process->start(QStringLiteral(KELVORA_APP_PATH), {});
        if (!m_process->waitForStarted(startTimeoutMs))
            return false;
        m_channel = std::make_unique<QLocalSocket>();
        return QTest::qWaitFor(
            [this] {
                if (m_process->state() != QProcess::Running)
                    return false;
                m_channel->connectToServer(socketPath());
                return m_channel->waitForConnected(200);
            },
            startTimeoutMs);
    }

    // Ends the program as closing its window does (it writes what it holds, then leaves).
    bool stop()
    {
        m_channel.reset();
        if (!m_process)
            return true;
        bool ended = true;
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            ended = m_process->waitForFinished(stepTimeoutMs);
            if (!ended) {
                m_process->kill();
                m_process->waitForFinished(stepTimeoutMs);
            }
        }
        ended = ended && m_process->exitStatus() == QProcess::NormalExit;
        m_process.reset();
        return ended;
    }

    QString ask(const QString& line)
    {
        if (!m_channel || m_channel->state() != QLocalSocket::ConnectedState)
            return QStringLiteral("error not connected");
        m_channel->write(line.toUtf8() + '\n');
        m_channel->flush();
        QByteArray answer;
        while (!answer.endsWith('\n')) {
            if (!m_channel->bytesAvailable() && !m_channel->waitForReadyRead(stepTimeoutMs))
                return QStringLiteral("error no answer");
            answer += m_channel->readLine();
        }
        return QString::fromUtf8(answer).chopped(1);
    }

    bool press(const QString& key) { return ask(QStringLiteral("key ") + key) == QLatin1String("ok"); }
    bool type(const QString& text) { return ask(QStringLiteral("type ") + text) == QLatin1String("ok"); }

    // The names from the focused control up to its window; the first is the control's own.
    QStringList focusPath() { return ask(QStringLiteral("focus")).split(QLatin1Char('/')); }
    QString focused() { return focusPath().value(0); }
    bool focusIsIn(const QString& objectName) { return focusPath().contains(objectName); }

    bool waitForFocus(const QString& objectName)
    {
        return QTest::qWaitFor([&] { return focused() == objectName; }, stepTimeoutMs);
    }
    bool waitForFocusIn(const QString& objectName)
    {
        return QTest::qWaitFor([&] { return focusIsIn(objectName); }, stepTimeoutMs);
    }

    // Presses key until target has the focus (at most a few times).
    bool moveFocusTo(const QString& target, const QString& key)
    {
        for (int i = 0; i < 12; ++i) {
            if (QTest::qWaitFor([&] { return focused() == target; }, 300))
                return true;
            if (!press(key))
                return false;
        }
        return waitForFocus(target);
    }

    // The first start asks to agree to the disclaimer; later starts go straight on.
    bool agreeWhenAsked(const QString& firstControl)
    {
        if (!QTest::qWaitFor([&] { return focusIsIn(QStringLiteral("disclaimerDialog")) || focused() == firstControl; },
                startTimeoutMs))
            return false;
        if (focusIsIn(QStringLiteral("disclaimerDialog"))) {
            if (!waitForFocus(QStringLiteral("disclaimerAgree")) || !press(QStringLiteral("Return")))
                return false;
        }
        return true;
    }

    // A picture of the window as shown now.
    QImage shot(const QString& name)
    {
        const QString path = QDir(m_root).filePath(name + QStringLiteral(".png"));
        if (ask(QStringLiteral("shot ") + path) != QLatin1String("ok"))
            return {};
        QImage image(path);
        const QString folder = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(QStringLiteral("two-apps-") + name + QStringLiteral(".png")));
        }
        return image;
    }

private:
    QString socketPath() const { return QDir(m_root).filePath(QStringLiteral("automation")); }
    QString screenConfigPath() const { return QDir(m_root).filePath(QStringLiteral("screen.json")); }

    QString m_name;
    QString m_root;
    QSize m_screen;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QLocalSocket> m_channel;
};

// What a phone's camera would read off a picture of the screen.
QString readQrCode(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(image.constBits(), image.width(), image.height(),
                                                        ZXing::ImageFormat::Lum, int(image.bytesPerLine())),
        ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

bool answersOnLoopback(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

} // namespace

class TestPhoneRemoteBetweenApps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aPhonePairsFromTheCodeDrivesTheScreenAndReconnectsAfterRestarts()
    {
        QTemporaryDir folders;
        QVERIFY(folders.isValid());
        const QDir root(folders.path());
        // The big screen is wide; the phone is narrow, where the add-playlist screen offers to be a remote.
        AppProcess screen(QStringLiteral("tv"), root.filePath(QStringLiteral("tv")), QSize(1280, 720));
        AppProcess phone(QStringLiteral("phone"), root.filePath(QStringLiteral("phone")), QSize(800, 600));

        // The big screen shows its pairing code.
        QVERIFY(screen.start());
        QVERIFY(screen.agreeWhenAsked(QStringLiteral("addFromPhone")));
        QVERIFY(screen.waitForFocus(QStringLiteral("addFromPhone")));
        QVERIFY(screen.press(QStringLiteral("Return")));
        QVERIFY(screen.waitForFocusIn(QStringLiteral("phonePairingScreen")));

        // The code on screen is a link the phone accepts, to this machine's loopback address.
        QString link;
        QVERIFY(QTest::qWaitFor(
            [&] {
                link = readQrCode(screen.shot(QStringLiteral("screen-code")));
                return !link.isEmpty();
            },
            stepTimeoutMs));
        QCOMPARE(classifyPairingLink(link), PairingScanResult::valid);
        const auto offer = parsePairingLink(link);
        QVERIFY(offer);
        QCOMPARE(offer->host, QStringLiteral("127.0.0.1"));
        QCOMPARE(offer->name, QStringLiteral("Kelvora"));
        const auto port = quint16(offer->port);
        QVERIFY(answersOnLoopback(port));

        // The phone opens its remote screen and pairs from that link, typed into its code field.
        QVERIFY(phone.start());
        QVERIFY(phone.agreeWhenAsked(QStringLiteral("tab0")));
        // Tab: the narrow form's link field keeps the arrows for its own lines.
        QVERIFY(phone.moveFocusTo(QStringLiteral("useAsRemote"), QStringLiteral("Tab")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(phone.waitForFocusIn(QStringLiteral("remoteControlScreen")));
        QVERIFY(phone.moveFocusTo(QStringLiteral("remoteCodeField"), QStringLiteral("Down")));
        QVERIFY(phone.type(link));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(phone.waitForFocus(QStringLiteral("remoteOk")));
        QVERIFY(phone.focusIsIn(QStringLiteral("remotePad")));
        phone.shot(QStringLiteral("phone-pad"));
        // The big screen says so and keeps its focus on its back button.
        QVERIFY(screen.waitForFocus(QStringLiteral("pairingBack")));
        screen.shot(QStringLiteral("screen-paired"));

        // The phone's own keys reach its pad's down arrow, and Select sends it: on the big screen the focus moves
        // down from the back button to the button under the message.
        QVERIFY(phone.moveFocusTo(QStringLiteral("remoteDown"), QStringLiteral("Down")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(screen.waitForFocus(QStringLiteral("pairingAgain")));
        // The phone's Back key closes the big screen's pairing screen.
        QVERIFY(phone.moveFocusTo(QStringLiteral("remoteHome"), QStringLiteral("Down")));
        QVERIFY(phone.moveFocusTo(QStringLiteral("remoteKeyBack"), QStringLiteral("Left")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(screen.waitForFocus(QStringLiteral("addFromPhone")));
        QVERIFY(!screen.focusIsIn(QStringLiteral("phonePairingScreen")));

        // Both start again. The big screen comes back on the same port; the phone, opening its remote screen,
        // reconnects to it by itself, and its keys drive it again.
        QVERIFY(phone.stop());
        QVERIFY(screen.stop());
        QVERIFY(screen.start());
        QVERIFY(screen.agreeWhenAsked(QStringLiteral("addFromPhone")));
        QVERIFY(screen.waitForFocus(QStringLiteral("addFromPhone")));
        QVERIFY(QTest::qWaitFor([&] { return answersOnLoopback(port); }, stepTimeoutMs));
        QVERIFY(phone.start());
        QVERIFY(phone.agreeWhenAsked(QStringLiteral("tab0")));
        // Tab: the narrow form's link field keeps the arrows for its own lines.
        QVERIFY(phone.moveFocusTo(QStringLiteral("useAsRemote"), QStringLiteral("Tab")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(phone.waitForFocus(QStringLiteral("remoteOk")));
        phone.shot(QStringLiteral("phone-reconnected"));
        QVERIFY(phone.moveFocusTo(QStringLiteral("remoteDown"), QStringLiteral("Down")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QString now = screen.focused();
                return !now.isEmpty() && now != QLatin1String("addFromPhone")
                    && !now.startsWith(QLatin1String("error"));
            },
            stepTimeoutMs));
        screen.shot(QStringLiteral("screen-driven-after-restart"));

        QVERIFY(phone.stop());
        QVERIFY(screen.stop());
    }
};

QTEST_MAIN(TestPhoneRemoteBetweenApps)
#include "tst_PhoneRemoteBetweenApps.moc"
